/*
 * Checks the encrypted text format of StringCipher from both sides: by round trips through Encrypt
 * and Decrypt, and by taking the text apart or building it by hand with the engine's primitives.
 * The text is Base64 of a 32-byte salt, a 32-byte IV and the ciphered body, and the key comes from
 * the passphrase wrapped in a number and a suffix. That number and suffix are static state shared
 * by all callers, so a test that changes them affects every later call until they are set back.
 */
#include "core/StringCipher.h"

#include <gtest/gtest.h>

#include "engine/Crypto.h"
#include "support/Mcrypt.h"

namespace {

using game::StringCipher;

class StringCipherTest : public ::testing::Test {
protected:
    // The derivation constants outlive a test, even one that stops halfway through a failed
    // ASSERT, so they are put back here.
    void TearDown() override { StringCipher::SetDerivation(StringCipher::defaultNumber, std::string(StringCipher::defaultSuffix)); }
};

TEST_F(StringCipherTest, RoundTripsAndIsFreshEveryTime) {
    // The accented letter, the tick and the emoji are UTF-8 sequences of two, three and four
    // bytes.
    const std::string texts[] = {"", "{\"level\":12}", std::string(1000, 'x'), "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x9a\x80"};
    for (const std::string& plain : texts) {
        const std::string a = StringCipher::Encrypt(plain, "passPhrase12");
        const std::string b = StringCipher::Encrypt(plain, "passPhrase12");
        EXPECT_NE(a, b) << "a fresh salt and IV each time";
        EXPECT_EQ(StringCipher::Decrypt(a, "passPhrase12"), plain);
        EXPECT_EQ(StringCipher::Decrypt(b, "passPhrase12"), plain);
        // Base64 of 32 salt + 32 IV + whole 32-byte blocks (at least one).
        const auto raw = engine::crypto::Base64Decode(a);
        ASSERT_TRUE(raw.has_value());
        // Padding adds between 1 and 32 bytes, so a text that fills its last block exactly still
        // gains another one. For 1000 characters, 1000 / 32 + 1 gives 32 blocks, and 64 + 1024
        // makes 1088 bytes.
        EXPECT_EQ(raw->size(), 64 + (plain.size() / 32 + 1) * 32);
    }
}

// The layout, the key derivation and the cipher checked from outside: the salt and IV are taken from
// the text, the key derived from the documented password and the body deciphered by the independent
// Rijndael, so a file we write can be read by anyone who follows the format.
TEST_F(StringCipherTest, FormatReadsWithAnIndependentCipher) {
    const std::string plain = "{\"version\":2,\"data\":\"the quick brown fox jumps over the lazy dog\"}";
    const std::string text = StringCipher::Encrypt(plain, "passPhrase12");
    const auto raw = *engine::crypto::Base64Decode(text);
    const std::vector<uint8_t> salt(raw.begin(), raw.begin() + 32), iv(raw.begin() + 32, raw.begin() + 64),
        body(raw.begin() + 64, raw.end());
    const std::string password = std::to_string(StringCipher::defaultNumber) + "passPhrase12" +
                                 std::string(StringCipher::defaultSuffix);
    EXPECT_EQ(StringCipher::DerivationPassword("passPhrase12"), password);
    const auto key = engine::crypto::Pbkdf2HmacSha1(password, salt, 1000, 32);
    // The block is 32 bytes, not the 16 of AES, so an AES routine cannot read the body even with
    // the right key.
    const auto read = testsupport::McryptRijndael(32, key, body, false, "cbc", iv);
    const size_t padding = read.back();
    // The count is checked before it is used to index backwards and to cut the end off. The plain
    // text here has 66 bytes, so the body has 96 and the padding is 30 bytes, each holding 30.
    ASSERT_GE(padding, 1u);
    ASSERT_LE(padding, 32u);
    for (size_t i = 0; i < padding; ++i) EXPECT_EQ(read[read.size() - 1 - i], padding);
    EXPECT_EQ(std::string(read.begin(), read.end() - long(padding)), plain);
}

TEST_F(StringCipherTest, RefusesWrongKeysAndDamage) {
    const std::string good = StringCipher::Encrypt(std::string(100, 'a'), "passPhrase12");
    EXPECT_THROW(StringCipher::Decrypt(good, "passPhrase13"), engine::CipherError);

    StringCipher::SetDerivation(42, "suffix");
    EXPECT_THROW(StringCipher::Decrypt(good, "passPhrase12"), engine::CipherError) << "another build's constants";
    const std::string other = StringCipher::Encrypt("moved", "passPhrase12");
    EXPECT_EQ(StringCipher::Decrypt(other, "passPhrase12"), "moved");
    StringCipher::SetDerivation(StringCipher::defaultNumber, std::string(StringCipher::defaultSuffix));
    EXPECT_EQ(StringCipher::Decrypt(good, "passPhrase12"), std::string(100, 'a'));

    std::string damaged = good;
    // 100 characters make 192 raw bytes and 256 Base64 characters with no "=" at the end, so this
    // changes a real digit inside the last cipher block. Choosing between A and B makes sure that
    // the character differs.
    damaged[damaged.size() - 10] = damaged[damaged.size() - 10] == 'A' ? 'B' : 'A';
    EXPECT_THROW(StringCipher::Decrypt(damaged, "passPhrase12"), engine::CipherError);

    // 88 characters decode to 66 bytes, which is the salt, the IV and 2 stray bytes. Dropping the
    // last 4 leaves a body of 125 bytes, which is not a whole number of blocks.
    for (const std::string& bad : {std::string(), std::string("not base64!"), good.substr(0, 88),
                                   good.substr(0, good.size() - 4)})
        EXPECT_THROW(StringCipher::Decrypt(bad, "passPhrase12"), engine::CipherError) << bad.size() << " chars";
}

TEST_F(StringCipherTest, RefusesPlainTextThatIsNotUtf8) {
    // Made by hand with the same layout, holding bytes no text has.
    const std::vector<uint8_t> salt(32, 1), iv(32, 2);
    const auto key = engine::crypto::Pbkdf2HmacSha1(StringCipher::DerivationPassword("p"), salt, 1000, 32);
    // In order: a two-byte sequence cut short, an encoded surrogate, an overlong form of "/", and
    // a byte that never occurs in UTF-8.
    for (const std::string& plain : {std::string("\xc3"), std::string("\xed\xa0\x80"), std::string("\xc0\xaf"),
                                     std::string("ok\xff")}) {
        const engine::Rijndael cipher(32, key);
        const auto body = cipher.EncryptCbc(std::vector<uint8_t>(plain.begin(), plain.end()), iv);
        std::vector<uint8_t> all(salt);
        all.insert(all.end(), iv.begin(), iv.end());
        all.insert(all.end(), body.begin(), body.end());
        EXPECT_THROW(StringCipher::Decrypt(engine::crypto::Base64Encode(all), "p"), engine::CipherError);
    }
}

}  // namespace
