#pragma once
// The save's cipher: a pass phrase stretched with PBKDF2-HMAC-SHA1 (1000 rounds, a fresh 32-byte salt)
// into a 256-bit key for Rijndael with a 256-bit block in CBC mode (a fresh 32-byte IV, PKCS#7), the
// result written as Base64 of salt | IV | cipher text.
//
// The password the key is derived from is three parts joined: the decimal digits of a 64-bit number,
// the caller's pass phrase and a suffix. The number and the suffix have built-in values; a player or a
// tool that must read saves of a build with other values sets them here (from the settings).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Rijndael.h"

namespace game {

class StringCipher {
public:
    static constexpr int Keysize = 256;  // bits, of the key and of the block
    static constexpr int DerivationIterations = 1000;

    static constexpr uint64_t defaultNumber = 14769034522913870597ull;
    static constexpr std::string_view defaultSuffix = "k7Qz!w";

    // Throws engine::CipherError when cipherText is not Base64, too short, not whole blocks, or does not
    // decipher with this pass phrase (bad padding), and when the plain text is not UTF-8.
    static std::string Encrypt(std::string_view plainText, std::string_view passPhrase);
    static std::string Decrypt(std::string_view cipherText, std::string_view passPhrase);
    static std::vector<uint8_t> Generate256BitsOfRandomEntropy();

    // The parts of the derivation password around the pass phrase; SetDerivation(defaultNumber,
    // defaultSuffix) restores the built-in ones.
    static void SetDerivation(uint64_t number, std::string suffix);
    static std::string DerivationPassword(std::string_view passPhrase);
};

}  // namespace game
