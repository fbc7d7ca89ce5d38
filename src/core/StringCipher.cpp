/*
 * Turns text into Base64 of salt, IV and cipher text, and back. Encrypt draws a new salt and IV
 * and derives the key from the password and that salt; Decrypt cuts both from the front of the
 * decoded bytes and derives the same key again. Both take the number and suffix from one
 * process-wide derivation, so SetDerivation has to run before the calls it should affect.
 */
#include "core/StringCipher.h"

#include <span>

#include "engine/Crypto.h"
#include "engine/Utf8.h"

namespace game {

namespace {

// 256 / 8 = 32 bytes: the block, and also the length of the salt and of the IV.
constexpr size_t blockBytes = StringCipher::Keysize / 8;

struct Derivation {
    std::string digits = std::to_string(StringCipher::defaultNumber);
    std::string suffix{StringCipher::defaultSuffix};
};

Derivation& CurrentDerivation() {
    static Derivation derivation;
    return derivation;
}

}  // namespace

void StringCipher::SetDerivation(uint64_t number, std::string suffix) {
    CurrentDerivation() = Derivation{std::to_string(number), std::move(suffix)};
}

std::string StringCipher::DerivationPassword(std::string_view passPhrase) {
    // With the number 12, the suffix "x" and the pass phrase "ab" the password is "12abx".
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
    // 32 bytes of salt, 32 of IV and at least one block: 96 in all. Padding gives even an empty
    // text a whole block.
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
    // A wrong key whose result happens to end in valid padding gets past DecryptCbc and usually
    // fails here.
    if (!engine::utf8::IsValid(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size())))
        throw engine::CipherError("the deciphered text is not UTF-8");
    return std::string(plain.begin(), plain.end());
}

}  // namespace game
