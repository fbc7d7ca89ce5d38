#include "engine/Rijndael.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/Mcrypt.h"

namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> Counting(size_t n, uint8_t step = 1) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * step);
    return bytes;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = uint8_t(rng());
    return bytes;
}

// The published vectors of the 128-bit block with each key size: the block and key schedule code is
// shared by every width, so these pin the S-box, the rounds and the schedule.
TEST(RijndaelTest, PublishedVectorsOf128BitBlocks) {
    struct Case {
        std::string key, plain, cipher;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        const engine::Rijndael cipher(16, Hex(c.key));
        std::vector<uint8_t> block = Hex(c.plain);
        cipher.EncryptBlock(block);
        EXPECT_EQ(block, Hex(c.cipher)) << "key " << c.key;
        cipher.DecryptBlock(block);
        EXPECT_EQ(block, Hex(c.plain)) << "key " << c.key;
    }
}

// Known answers for the wider blocks, as the independent implementation gives them for counting keys
// and blocks; they hold the wide ShiftRows offsets and the 256-bit key schedule to one fixed answer.
TEST(RijndaelTest, KnownAnswersOfWideBlocks) {
    struct Case {
        size_t block, key;
        std::string cipher;
    };
    const Case cases[] = {
        {32, 32, "288fa9d23d00d9dc0a39b33fa92867c6488b5e0f18a6f74c072078ec815462e6"},
        {32, 16, "98c6f98ba9631b91c34f431e0887c561b6ac44c985cecd38dbc4cb30b9170d2f"},
        {24, 24, "78be2d48f76d71da6966f3a175fb71ad66b70b2076c3cf1d"},
    };
    for (const Case& c : cases) {
        const engine::Rijndael cipher(c.block, Counting(c.key));
        std::vector<uint8_t> block = Counting(c.block, 17);
        cipher.EncryptBlock(block);
        EXPECT_EQ(block, Hex(c.cipher)) << c.block << "-byte block, " << c.key << "-byte key";
        EXPECT_EQ(std::max(c.block, c.key) / 4 + 6, size_t(cipher.Rounds()));
    }
}

// Every block and key size against the independent implementation, block by block and as CBC.
TEST(RijndaelTest, AgreesWithAnIndependentImplementation) {
    std::mt19937 rng(20261224);
    for (size_t block : {16u, 24u, 32u}) {
        for (size_t keyBytes : {16u, 24u, 32u}) {
            for (int trial = 0; trial < 20; ++trial) {
                const auto key = RandomBytes(rng, keyBytes);
                const engine::Rijndael cipher(block, key);
                std::vector<uint8_t> ours = RandomBytes(rng, block);
                const auto theirs = testsupport::McryptRijndael(block, key, ours, true);
                cipher.EncryptBlock(ours);
                ASSERT_EQ(ours, theirs) << block << "-byte block, " << keyBytes << "-byte key";

                // CBC: our output without its last (padding) block is theirs over the same whole blocks.
                const auto iv = RandomBytes(rng, block);
                const auto message = RandomBytes(rng, block * size_t(1 + trial % 4));
                auto chained = cipher.EncryptCbc(message, iv);
                ASSERT_EQ(chained.size(), message.size() + block);
                const auto theirChain = testsupport::McryptRijndael(block, key, message, true, "cbc", iv);
                ASSERT_EQ(std::vector<uint8_t>(chained.begin(), chained.end() - long(block)), theirChain);
                // And they read ours back.
                const auto read = testsupport::McryptRijndael(block, key, chained, false, "cbc", iv);
                ASSERT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + long(message.size())), message);
            }
        }
    }
}

TEST(RijndaelTest, CbcPaddingRoundTripsEveryLength) {
    const engine::Rijndael cipher(32, Counting(32));
    const auto iv = Counting(32, 3);
    for (size_t length = 0; length <= 70; ++length) {
        const auto plain = Counting(length, 7);
        const auto enciphered = cipher.EncryptCbc(plain, iv);
        EXPECT_EQ(enciphered.size() % 32, 0u);
        EXPECT_GT(enciphered.size(), plain.size()) << "there is always some padding";
        EXPECT_EQ(cipher.DecryptCbc(enciphered, iv), plain) << "length " << length;
    }
}

TEST(RijndaelTest, RefusesWhatIsNotItsMessage) {
    const engine::Rijndael cipher(32, Counting(32));
    const auto iv = Counting(32, 3);
    const auto good = cipher.EncryptCbc(Counting(40), iv);

    EXPECT_THROW(cipher.DecryptCbc({}, iv), engine::CipherError);
    EXPECT_THROW(cipher.DecryptCbc(std::vector<uint8_t>(good.begin(), good.end() - 1), iv), engine::CipherError);

    // Another key: the padding does not check out (with overwhelming likelihood for a whole block).
    const engine::Rijndael other(32, Counting(32, 2));
    EXPECT_THROW(other.DecryptCbc(good, iv), engine::CipherError);

    // A changed last block garbles the padding.
    auto damaged = good;
    damaged[damaged.size() - 5] ^= 0x40;
    EXPECT_THROW(cipher.DecryptCbc(damaged, iv), engine::CipherError);

    EXPECT_THROW(engine::Rijndael(20, Counting(32)), std::invalid_argument);
    EXPECT_THROW(engine::Rijndael(32, Counting(31)), std::invalid_argument);
}

}  // namespace
