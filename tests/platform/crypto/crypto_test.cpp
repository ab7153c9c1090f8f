/*
 * Checks hex and Base64 coding, AES-256-ECB, PBKDF2, random bytes and constant-time comparison
 * against standard vectors, the openssl command-line tool and each codec's own inverse. Calls that
 * can fail return an object holding Ok(), value and error, so a test looks at Ok() before it
 * relies on value, and prints error when that check fails. Keys, salts and blocks are written as
 * hex and decoded by Hex(), which means that a broken DecodeHex shows up as failures in the AES
 * and PBKDF2 tests too.
 */
#include "platform/crypto/crypto.h"
#include "support/case_name.h"
#include "support/openssl_tool.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace crypto = engine::crypto;
using crypto::Bytes;

namespace {

// Uses EXPECT, not ASSERT, because ASSERT can only be used in a function returning void. A bad
// literal is therefore recorded as a failure while the caller carries on with whatever value
// holds.
Bytes Hex(std::string_view hex) {
    auto r = crypto::DecodeHex(hex);
    EXPECT_TRUE(r.Ok()) << r.error;
    return r.value;
}

// 64 hex digits give the 32 bytes 00 to 1f that AES-256 needs. It is const because the AES tests
// share it; a test that wants another key copies it first.
const Bytes kFipsKey = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

}  // namespace

// The stream operator lets gtest print the text of a failing case instead of the raw bytes of the
// struct. As plain is a C string, no case can hold a zero byte; the round trip over byte values
// covers that.
struct Base64Case {
    const char* plain;
    const char* encoded;
    friend std::ostream& operator<<(std::ostream& os, const Base64Case& c) { return os << '"' << c.plain << '"'; }
};

class Base64Vectors : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Vectors, EncodesAndDecodesTheStandardVectors) {
    const auto& c = GetParam();
    EXPECT_EQ(crypto::EncodeBase64(crypto::ToBytes(c.plain)), c.encoded);
    auto back = crypto::DecodeBase64(c.encoded);
    ASSERT_TRUE(back.Ok()) << back.error;
    EXPECT_EQ(crypto::ToText(back.value), c.plain);
}

// Lengths 0 to 6 visit each tail twice: "foob" is one byte past a group of three and ends in "==",
// "fooba" is two past and ends in "=".
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                                           Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"}),
                         [](const auto& info) { return havoc_test::CaseName("plain", info.param.plain); });

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    // Cutting 0, 1 or 2 bytes leaves 256, 255 or 254, whose remainders by 3 are 1, 0 and 2, so
    // each form of padding is met.
    for (size_t cut = 0; cut < 3; ++cut) {
        Bytes part(all.begin(), all.end() - static_cast<std::ptrdiff_t>(cut));
        auto back = crypto::DecodeBase64(crypto::EncodeBase64(part));
        ASSERT_TRUE(back.Ok()) << back.error;
        EXPECT_EQ(back.value, part);
    }
    // The 16 bits split into 62, 63 and a last group of 1111 filled up with 00, which is 60. That
    // reaches '+' and '/', the two symbols the text vectors above never produce.
    EXPECT_EQ(crypto::EncodeBase64(Bytes{0xFB, 0xFF}), "+/8=");
}

// text is a std::string since one case carries a zero byte. why is both the printed label and the
// source of the test name, so it must differ between cases.
struct BadBase64 {
    std::string text;
    const char* why;
    friend std::ostream& operator<<(std::ostream& os, const BadBase64& c) { return os << c.why; }
};

class Base64Rejects : public ::testing::TestWithParam<BadBase64> {};

// A failed decode must also leave value empty, so that a caller never sees the part decoded before
// the bad character.
TEST_P(Base64Rejects, WithAMessageAndNoValue) {
    auto r = crypto::DecodeBase64(GetParam().text);
    EXPECT_FALSE(r.Ok()) << GetParam().why;
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.value.empty());
}

// "Zh==" carries 12 bits, 8 for the byte 'f' and 4 left over; 'h' is 33, so the leftover is 0001,
// where the proper "Zg==" has 0000. Accepting both would give one byte two spellings. The embedded
// NUL case passes its length, or the string would end at "Zm".
INSTANTIATE_TEST_SUITE_P(
    Malformed, Base64Rejects,
    ::testing::Values(BadBase64{"Zg=", "length not a multiple of 4"}, BadBase64{"Z", "single character"},
                      BadBase64{"Zm9vY", "five characters"}, BadBase64{"Zg=a", "padding in the middle"},
                      BadBase64{"Z===", "three padding characters"}, BadBase64{"====", "padding only"},
                      BadBase64{"Zh==", "non-zero bits before padding"}, BadBase64{"Zm9=", "non-zero bits, one pad"},
                      BadBase64{"Zm9v\n", "line break"}, BadBase64{"Zm 9", "space"}, BadBase64{"Zm9!", "symbol"},
                      BadBase64{"Zm-_", "URL-safe alphabet"}, BadBase64{"\xffm9v", "non-ASCII byte"},
                      BadBase64{std::string("Zm\0v", 4), "embedded NUL"}),
    [](const auto& info) { return havoc_test::CaseName(info.param.why); });

TEST(Hex, RoundTripsAndRejectsBadText) {
    EXPECT_EQ(crypto::EncodeHex(Bytes{0x00, 0xAB, 0xFF}), "00abff");
    EXPECT_EQ(Hex("00ABff"), (Bytes{0x00, 0xAB, 0xFF}));
    EXPECT_FALSE(crypto::DecodeHex("abc").Ok());
    EXPECT_FALSE(crypto::DecodeHex("zz").Ok());
}

TEST(Aes256Ecb, MatchesTheFips197Vector) {
    auto r = crypto::EncryptAes256Ecb(kFipsKey, Hex("00112233445566778899aabbccddeeff"));
    ASSERT_TRUE(r.Ok()) << r.error;
    // One block of data plus a whole block of padding.
    ASSERT_EQ(r.value.size(), 32u);
    // The standard vector covers one bare block. ECB encrypts each block on its own, so the first
    // 16 bytes can be compared without regard to the padding block.
    EXPECT_EQ(crypto::EncodeHex(std::span(r.value).first(16)), "8ea2b7ca516745bfeafc49904b496089");
}

TEST(Aes256Ecb, MatchesTheOpenSslTool) {
    if (!havoc_test::HaveOpenSslTool()) GTEST_SKIP() << "openssl tool not installed";
    // Inputs are fixed hex strings, so the command line never carries outside text.
    for (const char* plainHex : {"", "41", "000102030405060708090a0b0c0d0e", "000102030405060708090a0b0c0d0e0f",
                                 "000102030405060708090a0b0c0d0e0f10111213"}) {
        std::string expected = havoc_test::OpenSslEncrypt(kFipsKey, Hex(plainHex));
        // Even an empty plain text encrypts to one block of padding, so empty output can only mean
        // that the tool failed.
        ASSERT_FALSE(expected.empty()) << "plain " << plainHex;
        auto ours = crypto::EncryptAes256Ecb(kFipsKey, Hex(plainHex));
        ASSERT_TRUE(ours.Ok()) << ours.error;
        EXPECT_EQ(crypto::EncodeBase64(ours.value), expected) << "plain " << plainHex;
    }
}

TEST(Aes256Ecb, RoundTripsEveryLengthAroundABlock) {
    auto aes = crypto::Aes256Ecb::Create(kFipsKey);
    ASSERT_TRUE(aes.Ok()) << aes.error;
    for (size_t len = 0; len <= 33; ++len) {
        // Filling with the length makes the 16-byte case sixteen 0x10 bytes, which looks just like
        // a PKCS#7 padding block. Decrypt must strip only the padding that was added.
        Bytes plain(len, static_cast<std::uint8_t>(len));
        auto enc = aes.value->Encrypt(plain);
        ASSERT_TRUE(enc.Ok());
        // Padding is always added: 15 bytes give 16, 16 give 32 and 33 give 48.
        EXPECT_EQ(enc.value.size(), (len / 16 + 1) * 16);
        auto dec = aes.value->Decrypt(enc.value);
        ASSERT_TRUE(dec.Ok()) << dec.error;
        EXPECT_EQ(dec.value, plain);
    }
}

TEST(Aes256Ecb, RejectsKeysThatAreNot32Bytes) {
    // 16 bytes is a proper AES-128 key, yet it must be refused here and not select a smaller
    // cipher.
    for (size_t n : {0u, 16u, 31u, 33u}) {
        Bytes key(n, 1);
        auto r = crypto::Aes256Ecb::Create(key);
        EXPECT_FALSE(r.Ok()) << n;
        EXPECT_EQ(r.value, nullptr);
        EXPECT_FALSE(crypto::EncryptAes256Ecb(key, Bytes{1, 2, 3}).Ok());
    }
}

TEST(Aes256Ecb, RejectsCipherTextThatIsNotWholeBlocks) {
    // Zero is refused as well, since no plain text encrypts to nothing.
    for (size_t n : {0u, 1u, 15u, 17u, 31u}) {
        auto r = crypto::DecryptAes256Ecb(kFipsKey, Bytes(n, 7));
        EXPECT_FALSE(r.Ok()) << n;
        EXPECT_NE(r.error.find("16-byte blocks"), std::string::npos) << r.error;
    }
}

TEST(Aes256Ecb, RejectsBadPaddingFromDamageOrAWrongKey) {
    auto enc = crypto::EncryptAes256Ecb(kFipsKey, crypto::ToBytes("level 7 money 1200"));
    ASSERT_TRUE(enc.Ok());
    Bytes damaged = enc.value;
    // The 18-byte text fills two blocks, the second ending in 14 padding bytes. Changing the last
    // cipher byte scrambles that whole block. Scrambled bytes can end in valid padding by chance,
    // so the result rests on these fixed inputs; recheck it when changing the text or key.
    damaged.back() ^= 0x01;
    auto r = crypto::DecryptAes256Ecb(kFipsKey, damaged);
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find("padding"), std::string::npos) << r.error;

    Bytes otherKey = kFipsKey;
    otherKey[0] ^= 0x80;
    EXPECT_FALSE(crypto::DecryptAes256Ecb(otherKey, enc.value).Ok());
    // A failure leaves nothing behind for the next call.
    EXPECT_TRUE(crypto::DecryptAes256Ecb(kFipsKey, enc.value).Ok());
}

struct Pbkdf2Case {
    const char* password;
    const char* saltHex;
    int iterations;
    size_t length;
    const char* expectedHex;
    friend std::ostream& operator<<(std::ostream& os, const Pbkdf2Case& c) {
        return os << '"' << c.password << "\" x" << c.iterations;
    }
};

class Pbkdf2Vectors : public ::testing::TestWithParam<Pbkdf2Case> {};

TEST_P(Pbkdf2Vectors, MatchesKnownOutput) {
    const auto& c = GetParam();
    auto r = crypto::DerivePbkdf2Sha256(c.password, Hex(c.saltHex), c.iterations, c.length);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(crypto::EncodeHex(r.value), c.expectedHex);
}

// SHA-256 yields 32 bytes a block, so the 64-byte cases join two blocks, the 32-byte case uses
// exactly one and the 16-byte case cuts one short.
INSTANTIATE_TEST_SUITE_P(
    Sha256, Pbkdf2Vectors,
    ::testing::Values(
        Pbkdf2Case{
            "passwd", "73616c74", 1, 64,
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b"
            "845b1e30bd509112041d3a19783"},
        Pbkdf2Case{
            "Passwd", "4e61436c", 80000, 64,
            "a974d855c239668364708d88fb526b41595b4e4222f38a265ea2fdbeaff65901ad6b189ace671e7d1b82de8d1e03c6662491d"
            "93c9dd2965d410e03565713bc92"},
        Pbkdf2Case{"correct horse", "00ff10", 1000, 32,
                   "58dd6d16b72c6abad1166cf71e462d97a039394abddb7882146462de7f083cc1"},
        Pbkdf2Case{"", "", 1, 16, "f7ce0b653d2d72a4108cf5abe912ffdd"}),
    [](const auto& info) {
        return havoc_test::CaseName(info.param.password, "salt", info.param.saltHex, info.param.iterations, "rounds",
                                    info.param.length, "bytes");
    });

TEST(Pbkdf2, RejectsBadParameters) {
    EXPECT_FALSE(crypto::DerivePbkdf2Sha256("pw", Hex("00"), 0, 32).Ok());
    EXPECT_FALSE(crypto::DerivePbkdf2Sha256("pw", Hex("00"), -5, 32).Ok());
    EXPECT_FALSE(crypto::DerivePbkdf2Sha256("pw", Hex("00"), 1, 0).Ok());
    // Only a bound somewhere above 64 and below 4096 is pinned down, not its exact value.
    EXPECT_FALSE(crypto::DerivePbkdf2Sha256("pw", Hex("00"), 1, 4096).Ok());
}

TEST(RandomBytes, GivesTheCountAskedForAndFreshBytes) {
    auto a = crypto::RandomBytes(32);
    auto b = crypto::RandomBytes(32);
    ASSERT_TRUE(a.Ok() && b.Ok());
    EXPECT_EQ(a.value.size(), 32u);
    EXPECT_NE(a.value, b.value);
    EXPECT_TRUE(crypto::RandomBytes(0).Ok());
    // One byte over 1 MiB is refused, while a request for zero bytes succeeds.
    EXPECT_FALSE(crypto::RandomBytes((1u << 20) + 1).Ok());
}

TEST(ConstantTimeEquals, ComparesWholeContentsAndLength) {
    // c differs from a in the last byte only, which a comparison that stops early would miss.
    // Results are checked here, not timing.
    Bytes a = Hex("0011223344"), b = Hex("0011223344"), c = Hex("0011223345");
    EXPECT_TRUE(crypto::ConstantTimeEquals(a, b));
    EXPECT_FALSE(crypto::ConstantTimeEquals(a, c));
    EXPECT_FALSE(crypto::ConstantTimeEquals(a, Hex("00112233")));
    EXPECT_TRUE(crypto::ConstantTimeEquals(Bytes{}, Bytes{}));
}
