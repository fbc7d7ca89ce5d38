/*
 * Enciphers and deciphers data with the Rijndael block cipher, for blocks and keys of 16, 24 or 32
 * bytes each. The constructor expands the key once into _roundKeys, and the const block methods
 * then work in place on one block, running the byte, row and column steps with one slice of that
 * schedule per round. The CBC methods build on them: they chain the blocks, starting from the
 * initialisation vector, and add or check and strip the padding. Substitution tables are computed
 * at compile time and shared by the key schedule and the rounds.
 */
#include "engine/Rijndael.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t Times2(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

// Shift-and-add multiplication in which adding is XOR: each set bit of b adds a doubled that many
// times. For 0x57 times 3, the product becomes 0x57, then 0x57 ^ 0xae = 0xf9.
constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

struct Tables {
    std::array<uint8_t, 256> sbox{};
    std::array<uint8_t, 256> inverse{};
};

// The S-box from its definition: the multiplicative inverse followed by the affine map.
constexpr Tables MakeTables() {
    Tables t;
    for (int x = 0; x < 256; ++x) {
        // Zero has no multiplicative inverse and is mapped to itself, so sbox[0] comes out as the
        // bare constant 0x63.
        uint8_t inv = 0;
        if (x != 0) {
            for (int y = 1; y < 256; ++y) {
                if (Multiply(uint8_t(x), uint8_t(y)) == 1) {
                    inv = uint8_t(y);
                    break;
                }
            }
        }
        uint8_t s = inv;
        uint8_t rotated = inv;
        // The affine map is the inverse XORed with its four left rotations, then with 0x63. For x
        // = 1 the inverse is 1, the XOR of 1, 2, 4, 8 and 16 is 0x1f, and the entry is 0x7c.
        for (int i = 0; i < 4; ++i) {
            rotated = uint8_t((rotated << 1) | (rotated >> 7));
            s ^= rotated;
        }
        s ^= 0x63;
        t.sbox[size_t(x)] = s;
        // The S-box is one-to-one, so filling the inverse table by output value sets every entry
        // exactly once.
        t.inverse[s] = uint8_t(x);
    }
    return t;
}

constexpr Tables tables = MakeTables();
static_assert(tables.sbox[0x00] == 0x63 && tables.sbox[0x53] == 0xed && tables.inverse[0x63] == 0x00);

// How far row r moves left, by block width (4, 6 or 8 columns).
int Shift(int columns, int row) {
    if (row == 0) return 0;
    if (columns == 8 && row >= 2) return row + 1;  // 0, 1, 3, 4
    return row;                                     // 0, 1, 2, 3
}

void SubBytes(uint8_t* state, int bytes) {
    for (int i = 0; i < bytes; ++i) state[i] = tables.sbox[state[i]];
}

void InvSubBytes(uint8_t* state, int bytes) {
    for (int i = 0; i < bytes; ++i) state[i] = tables.inverse[state[i]];
}

// The state is column-major: byte r of column c is state[4 * c + r].
void ShiftRows(uint8_t* state, int columns, bool inverse) {
    // Holds one moved row, up to the widest block of 8 columns, because writing straight into the
    // state would overwrite bytes still to be read.
    uint8_t row[8];
    for (int r = 1; r < 4; ++r) {
        const int shift = Shift(columns, r);
        for (int c = 0; c < columns; ++c) {
            // Adding columns keeps the left operand of % from going negative: with 4 columns and a
            // shift of 1, the inverse fills column 0 from (0 - 1 + 4) % 4 = 3.
            const int from = inverse ? (c - shift + columns) % columns : (c + shift) % columns;
            row[c] = state[4 * from + r];
        }
        for (int c = 0; c < columns; ++c) state[4 * c + r] = row[c];
    }
}

void MixColumns(uint8_t* state, int columns) {
    for (int c = 0; c < columns; ++c) {
        uint8_t* col = state + 4 * c;
        // The four inputs are copied first, since each output needs all of them and the column is
        // overwritten in place. Multiplying by 3 is written as Times2(a) ^ a.
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = uint8_t(Times2(a0) ^ (Times2(a1) ^ a1) ^ a2 ^ a3);
        col[1] = uint8_t(a0 ^ Times2(a1) ^ (Times2(a2) ^ a2) ^ a3);
        col[2] = uint8_t(a0 ^ a1 ^ Times2(a2) ^ (Times2(a3) ^ a3));
        col[3] = uint8_t((Times2(a0) ^ a0) ^ a1 ^ a2 ^ Times2(a3));
    }
}

void InvMixColumns(uint8_t* state, int columns) {
    for (int c = 0; c < columns; ++c) {
        uint8_t* col = state + 4 * c;
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        // The factors 14, 11, 13 and 9 form the inverse of the 2, 3, 1, 1 matrix in MixColumns.
        // First row times first column gives 2*14 ^ 3*9 ^ 13 ^ 11 = 0x1c ^ 0x1b ^ 0x0d ^ 0x0b = 1.
        col[0] = uint8_t(Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9));
        col[1] = uint8_t(Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13));
        col[2] = uint8_t(Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11));
        col[3] = uint8_t(Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14));
    }
}

bool ValidSize(size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

}  // namespace

Rijndael::Rijndael(size_t blockBytes, std::span<const uint8_t> key) {
    if (!ValidSize(blockBytes)) throw std::invalid_argument("Rijndael: the block is 16, 24 or 32 bytes");
    if (!ValidSize(key.size())) throw std::invalid_argument("Rijndael: the key is 16, 24 or 32 bytes");
    _columns = int(blockBytes / 4);
    const int keyWords = int(key.size() / 4);
    // The larger of block and key sets the rounds: a 16-byte block with a 32-byte key gives max(4,
    // 8) + 6 = 14 rounds and so 4 * 15 = 60 schedule words. The largest case is 8 * 15 = 120
    // words, 480 bytes, which _roundKeys must have room for.
    _rounds = std::max(_columns, keyWords) + 6;

    // The key schedule: as many words as the rounds need, each the word keyWords back XOR the previous
    // one (rotated, substituted and with the round constant at the start of every key length; only
    // substituted halfway through a 256-bit key).
    const int words = _columns * (_rounds + 1);
    uint8_t* w = _roundKeys.data();
    std::memcpy(w, key.data(), key.size());
    uint8_t roundConstant = 1;
    for (int i = keyWords; i < words; ++i) {
        uint8_t temp[4];
        std::memcpy(temp, w + 4 * (i - 1), 4);
        if (i % keyWords == 0) {
            // Saved because temp[0] is overwritten before the rotation needs it for temp[3].
            const uint8_t first = temp[0];
            temp[0] = uint8_t(tables.sbox[temp[1]] ^ roundConstant);
            temp[1] = tables.sbox[temp[2]];
            temp[2] = tables.sbox[temp[3]];
            temp[3] = tables.sbox[first];
            // Doubling happens in the field, so the constant after 0x80 is 0x1b rather than an
            // overflow to 0.
            roundConstant = Times2(roundConstant);
        } else if (keyWords > 6 && i % keyWords == 4) {
            for (uint8_t& b : temp) b = tables.sbox[b];
        }
        for (int b = 0; b < 4; ++b) w[4 * i + b] = uint8_t(w[4 * (i - keyWords) + b] ^ temp[b]);
    }
}

void Rijndael::AddRoundKey(uint8_t* state, int round) const {
    // Each round takes one block's worth of schedule: with 16-byte blocks, round 1 starts at byte
    // 16. XOR undoes itself, so both directions use this same step.
    const uint8_t* k = _roundKeys.data() + size_t(round) * size_t(_columns) * 4;
    for (int i = 0; i < _columns * 4; ++i) state[i] ^= k[i];
}

void Rijndael::EncryptBlock(std::span<uint8_t> block) const {
    if (block.size() != BlockBytes()) throw std::invalid_argument("Rijndael: wrong block size");
    uint8_t* s = block.data();
    const int bytes = _columns * 4;
    AddRoundKey(s, 0);
    for (int round = 1; round < _rounds; ++round) {
        SubBytes(s, bytes);
        ShiftRows(s, _columns, false);
        MixColumns(s, _columns);
        AddRoundKey(s, round);
    }
    // The last round leaves out MixColumns, which is why it stands outside the loop; DecryptBlock
    // accordingly begins without InvMixColumns.
    SubBytes(s, bytes);
    ShiftRows(s, _columns, false);
    AddRoundKey(s, _rounds);
}

void Rijndael::DecryptBlock(std::span<uint8_t> block) const {
    if (block.size() != BlockBytes()) throw std::invalid_argument("Rijndael: wrong block size");
    uint8_t* s = block.data();
    const int bytes = _columns * 4;
    AddRoundKey(s, _rounds);
    for (int round = _rounds - 1; round >= 1; --round) {
        ShiftRows(s, _columns, true);
        InvSubBytes(s, bytes);
        // The round key must come off before the columns are unmixed, because encryption added it
        // after mixing them. The keys are used in reverse order, from _rounds down to 0.
        AddRoundKey(s, round);
        InvMixColumns(s, _columns);
    }
    ShiftRows(s, _columns, true);
    InvSubBytes(s, bytes);
    AddRoundKey(s, 0);
}

std::vector<uint8_t> Rijndael::EncryptCbc(std::span<const uint8_t> plain, std::span<const uint8_t> iv) const {
    const size_t n = BlockBytes();
    if (iv.size() != n) throw std::invalid_argument("Rijndael: the initialisation vector is one block");
    // Always 1 to n bytes, each holding the count: with 16-byte blocks, 13 bytes get three 3s, and
    // 16 bytes get a whole extra block of 16s. DecryptCbc can therefore always read the count from
    // the last byte.
    const size_t padding = n - plain.size() % n;
    std::vector<uint8_t> out(plain.begin(), plain.end());
    out.insert(out.end(), padding, uint8_t(padding));
    const uint8_t* previous = iv.data();
    for (size_t at = 0; at < out.size(); at += n) {
        for (size_t i = 0; i < n; ++i) out[at + i] ^= previous[i];
        EncryptBlock(std::span<uint8_t>(out.data() + at, n));
        // Points into out, which has its final size by now and no longer reallocates.
        previous = out.data() + at;
    }
    return out;
}

std::vector<uint8_t> Rijndael::DecryptCbc(std::span<const uint8_t> cipher, std::span<const uint8_t> iv) const {
    const size_t n = BlockBytes();
    if (iv.size() != n) throw std::invalid_argument("Rijndael: the initialisation vector is one block");
    // Empty input is refused too, since even an empty plaintext enciphers to one block; it also
    // guarantees that out.back() below exists.
    if (cipher.empty() || cipher.size() % n != 0)
        throw CipherError("the enciphered data is " + std::to_string(cipher.size()) + " bytes, not a whole number of " +
                          std::to_string(n) + "-byte blocks");
    std::vector<uint8_t> out(cipher.begin(), cipher.end());
    uint8_t chain[32];
    std::memcpy(chain, iv.data(), n);
    uint8_t next[32];
    for (size_t at = 0; at < out.size(); at += n) {
        // Decryption works in place, yet the next block has to be XORed with this block's
        // ciphertext, so that is saved before it is overwritten. Both buffers fit the largest
        // block, 32 bytes.
        std::memcpy(next, out.data() + at, n);
        DecryptBlock(std::span<uint8_t>(out.data() + at, n));
        for (size_t i = 0; i < n; ++i) out[at + i] ^= chain[i];
        std::memcpy(chain, next, n);
    }
    const uint8_t padding = out.back();
    bool good = padding >= 1 && padding <= n;
    // Every padding byte is looked at, whatever the first bad one, so the check takes the same time.
    for (size_t i = 0; i < n; ++i) {
        if (i < padding && i < out.size()) good &= out[out.size() - 1 - i] == padding;
    }
    if (!good) throw CipherError("the padding is wrong (a different key, or damaged data)");
    // Runs only once the count is known to be 1 to n, so the subtraction cannot wrap; a lone block
    // made up of padding gives an empty result.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace engine
