#include "core/StringCipher.h"

#include <span>

#include "engine/Crypto.h"

namespace game {

namespace {

constexpr size_t blockBytes = StringCipher::Keysize / 8;

struct Derivation {
    std::string digits = std::to_string(StringCipher::defaultNumber);
    std::string suffix{StringCipher::defaultSuffix};
};

Derivation& CurrentDerivation() {
    static Derivation derivation;
    return derivation;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = bytes[i];
        size_t extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xe0) == 0xc0) {
            extra = 1;
            cp = b & 0x1f;
        } else if ((b & 0xf0) == 0xe0) {
            extra = 2;
            cp = b & 0x0f;
        } else if ((b & 0xf8) == 0xf0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;  // cut short
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80) return false;
            cp = cp << 6 | (bytes[i + k] & 0x3f);
        }
        static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

void StringCipher::SetDerivation(uint64_t number, std::string suffix) {
    CurrentDerivation() = Derivation{std::to_string(number), std::move(suffix)};
}

std::string StringCipher::DerivationPassword(std::string_view passPhrase) {
    const Derivation& d = CurrentDerivation();
    std::string password = d.digits;
    password += passPhrase;
    password += d.suffix;
    return password;
}

std::vector<uint8_t> StringCipher::Generate256BitsOfRandomEntropy() { return engine::crypto::RandomBytes(32); }

std::string StringCipher::Encrypt(std::string_view plainText, std::string_view passPhrase) {
    const std::vector<uint8_t> salt = Generate256BitsOfRandomEntropy();
    const std::vector<uint8_t> iv = Generate256BitsOfRandomEntropy();
    const std::vector<uint8_t> key =
        engine::crypto::Pbkdf2HmacSha1(DerivationPassword(passPhrase), salt, DerivationIterations, Keysize / 8);
    const engine::Rijndael cipher(blockBytes, key);
    const auto* plain = reinterpret_cast<const uint8_t*>(plainText.data());
    const std::vector<uint8_t> body = cipher.EncryptCbc(std::span<const uint8_t>(plain, plainText.size()), iv);
    std::vector<uint8_t> all;
    all.reserve(salt.size() + iv.size() + body.size());
    all.insert(all.end(), salt.begin(), salt.end());
    all.insert(all.end(), iv.begin(), iv.end());
    all.insert(all.end(), body.begin(), body.end());
    return engine::crypto::Base64Encode(all);
}

std::string StringCipher::Decrypt(std::string_view cipherText, std::string_view passPhrase) {
    const auto bytes = engine::crypto::Base64Decode(cipherText);
    if (!bytes) throw engine::CipherError("the enciphered text is not Base64");
    if (bytes->size() < 2 * blockBytes + blockBytes)
        throw engine::CipherError("the enciphered text is too short (" + std::to_string(bytes->size()) + " bytes)");
    const std::span<const uint8_t> all(*bytes);
    const auto salt = all.subspan(0, blockBytes);
    const auto iv = all.subspan(blockBytes, blockBytes);
    const auto body = all.subspan(2 * blockBytes);
    const std::vector<uint8_t> key =
        engine::crypto::Pbkdf2HmacSha1(DerivationPassword(passPhrase), salt, DerivationIterations, Keysize / 8);
    const engine::Rijndael cipher(blockBytes, key);
    const std::vector<uint8_t> plain = cipher.DecryptCbc(body, iv);
    if (!IsUtf8(plain)) throw engine::CipherError("the deciphered text is not UTF-8");
    return std::string(plain.begin(), plain.end());
}

}  // namespace game
