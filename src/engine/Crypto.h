#pragma once
// Key derivation, cryptographic randomness and Base64 for the save file's cipher.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

// PBKDF2 with HMAC-SHA1: keyBytes bytes derived from password and salt over the given iterations.
std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                                    size_t keyBytes);

// Bytes from the system's cryptographic random source; throws std::runtime_error if it fails.
std::vector<uint8_t> RandomBytes(size_t count);

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// Standard alphabet with '=' padding.
std::string Base64Encode(std::span<const uint8_t> bytes);
// Strict: whitespace, characters outside the alphabet, a length that is not a multiple of four, padding
// anywhere but the end or non-zero bits in the last character's unused part all give nullopt.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine::crypto
