/*
 * Checks the crypto helpers against known answers: key derivation and Base64 against standard
 * vectors, and random bytes by looking for repeats.
 */
#include "engine/Crypto.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The high half of the byte goes first. The inner += returns the string, so the second digit
    // is appended to the same one.
    for (uint8_t b : bytes) (hex += digits[b >> 4]) += digits[b & 15];
    return hex;
}

// Taking a string_view keeps zero bytes inside the text, which the Base64 case with "\x00" needs.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The published PBKDF2-HMAC-SHA1 vectors.
TEST(CryptoTest, Pbkdf2HmacSha1PublishedVectors) {
    struct Case {
        std::string password, salt;
        int iterations;
        size_t length;
        std::string key;
    };
    // SHA-1 yields 20 bytes at a time, so the 25-byte key takes a second block cut to 5 bytes,
    // which the 20-byte cases never reach.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(engine::crypto::Pbkdf2HmacSha1(c.password, Bytes(c.salt), c.iterations, c.length)), c.key)
            << c.password << " / " << c.salt << " / " << c.iterations;
}

TEST(CryptoTest, RandomBytesAreFreshEachTime) {
    std::set<std::vector<uint8_t>> seen;
    for (int i = 0; i < 50; ++i) {
        const auto bytes = engine::crypto::RandomBytes(32);
        ASSERT_EQ(bytes.size(), 32u);
        seen.insert(bytes);
    }
    // The set drops duplicates, so a single repeated draw would leave fewer than 50.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(CryptoTest, Base64StandardVectorsBothWays) {
    // The lengths cover endings with two, one and no "=" signs. The last text is given its length
    // explicitly because it contains a zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(engine::crypto::Base64Encode(Bytes(plain)), encoded);
        const auto decoded = engine::crypto::Base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(*decoded, Bytes(plain)) << encoded;
    }
}

TEST(CryptoTest, Base64RefusesMalformedText) {
    // Besides wrong lengths, stray characters and misplaced "=", this holds "Zh==" and "Zm9=",
    // whose last digit has leftover bits that are not zero. Accepting them would let two different
    // texts decode to the same bytes.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9v", "Zm9v====", "Zg==Zm9v", "Zh==", "Zm9=", "Zm-v",
                            "=Zg=", "Z=g="}) {
        EXPECT_FALSE(engine::crypto::Base64Decode(bad).has_value()) << '"' << bad << '"';
    }
}

}  // namespace
