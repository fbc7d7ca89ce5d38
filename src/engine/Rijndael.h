#pragma once
// The Rijndael block cipher with every block and key size of its design (128, 192 or 256 bits each),
// and CBC chaining with PKCS#7 padding on top. The save file is enciphered with a 256-bit block, which
// the 128-bit-block standard subset cannot read, so the cipher is ours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {

// Thrown by decipherment when the input cannot be a message of this key: a length that is not a whole
// number of blocks, or padding that does not check out (a wrong key, damaged data).
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Rijndael {
public:
    // blockBytes and key.size() are each 16, 24 or 32; anything else throws std::invalid_argument.
    Rijndael(size_t blockBytes, std::span<const uint8_t> key);

    size_t BlockBytes() const { return size_t(_columns) * 4; }
    int Rounds() const { return _rounds; }

    // One block in place (block.size() == BlockBytes()).
    void EncryptBlock(std::span<uint8_t> block) const;
    void DecryptBlock(std::span<uint8_t> block) const;

    // CBC with an initialisation vector of one block; the plain text is padded to whole blocks with
    // PKCS#7 (always at least one byte of padding).
    std::vector<uint8_t> EncryptCbc(std::span<const uint8_t> plain, std::span<const uint8_t> iv) const;
    // The reverse; throws CipherError for a length that is not a positive whole number of blocks or for
    // bad padding.
    std::vector<uint8_t> DecryptCbc(std::span<const uint8_t> cipher, std::span<const uint8_t> iv) const;

private:
    static constexpr int MaxColumns = 8;
    static constexpr int MaxRounds = 14;

    void AddRoundKey(uint8_t* state, int round) const;

    int _columns;  // block words
    int _rounds;
    // Round key words as bytes, column by column: (rounds + 1) * columns * 4 of them.
    std::array<uint8_t, (MaxRounds + 1) * MaxColumns * 4> _roundKeys{};
};

}  // namespace engine
