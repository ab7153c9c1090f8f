/*
 * Tests the encryption of strings, ints, floats and bools to Base64 text, and the loading of its
 * key from a settings file. The key is process-wide state, so the fixtures set or clear it around
 * a test. Results are compared with the openssl tool where it is installed, and otherwise by round
 * trips. Bad input is sorted into two errors: FormatException for text or decrypted content of the
 * wrong form, CryptographicException for a missing key or unusable cipher blocks. The settings
 * tests write small JSON files into a temporary directory and check both the resulting key and the
 * logged warning.
 */
#include "kit/SimpleEncryption.h"

#include "support/openssl_tool.h"
#include "platform/base/log.h"
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>

using QUORIX::CryptographicException;
using QUORIX::FormatException;
using QUORIX::SimpleEncryption;
namespace fs = std::filesystem;

namespace {

// 32 ASCII characters, one byte each, which makes the 256 bits that the AES key needs.
constexpr const char* kTestKey = "0123456789abcdefghijklmnopqrstuv";

class SimpleEncryptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        ASSERT_TRUE(SimpleEncryption::SetKey(kTestKey));
    }
    void TearDown() override {
        // Clears the shared key so that a later test cannot pass by relying on this one.
        SimpleEncryption::ClearKey();
        engine::log::SetQuiet(false);
    }
};

// Builds the plain text that the number readers expect to find after decrypting, which lets a test
// choose the raw bytes freely.
std::string Base64Of(std::initializer_list<std::uint8_t> bytes) {
    return engine::crypto::EncodeBase64(std::vector<std::uint8_t>(bytes));
}

}  // namespace

TEST_F(SimpleEncryptionTest, StringsMatchTheOpenSslTool) {
    if (!havoc_test::HaveOpenSslTool()) GTEST_SKIP() << "openssl tool not installed";
    // The empty text and the 16-byte text sit on block boundaries, where padding adds a whole
    // extra block. The others cover multi-byte characters, and quotes and shell symbols that must
    // reach the tool unchanged.
    for (const char* plain : {"", "LevelCounter", "exactly16bytes!!", "Grüße, 世界", "it's \"quoted\" $HOME `x`"}) {
        const std::string expected = havoc_test::OpenSslEncrypt(kTestKey, plain);
        // Even an empty plain text encrypts to a padding block, so an empty result means the tool
        // itself failed.
        ASSERT_FALSE(expected.empty()) << plain;
        EXPECT_EQ(SimpleEncryption::EncryptString(plain), expected) << plain;
        EXPECT_EQ(SimpleEncryption::DecryptString(expected), plain);
    }
}

TEST_F(SimpleEncryptionTest, NumbersAreTheBase64OfTheirLittleEndianBytesEncrypted) {
    if (!havoc_test::HaveOpenSslTool()) GTEST_SKIP() << "openssl tool not installed";
    // 42 = 2a 00 00 00; -2 = fe ff ff ff; 1.5f = 00 00 c0 3f; true = 01.
    EXPECT_EQ(SimpleEncryption::EncryptInt(42), havoc_test::OpenSslEncrypt(kTestKey, "KgAAAA=="));
    EXPECT_EQ(SimpleEncryption::EncryptInt(-2), havoc_test::OpenSslEncrypt(kTestKey, "/v///w=="));
    EXPECT_EQ(SimpleEncryption::EncryptFloat(1.5f), havoc_test::OpenSslEncrypt(kTestKey, "AADAPw=="));
    EXPECT_EQ(SimpleEncryption::EncryptBool(true), havoc_test::OpenSslEncrypt(kTestKey, "AQ=="));
    EXPECT_EQ(SimpleEncryption::EncryptBool(false), havoc_test::OpenSslEncrypt(kTestKey, "AA=="));
}

TEST_F(SimpleEncryptionTest, NumbersRoundTrip) {
    for (std::int32_t v : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        EXPECT_EQ(SimpleEncryption::DecryptInt(SimpleEncryption::EncryptInt(v)), v);
    }
    // The list includes negative zero, a subnormal, infinity and a NaN with extra bits set. They
    // are compared as bits, because a NaN never equals itself and -0.0 equals 0.0.
    for (float v :
         {0.0f, -0.0f, 3.25f, -1e-40f, std::numeric_limits<float>::infinity(), std::bit_cast<float>(0x7FC01234u)}) {
        float back = SimpleEncryption::DecryptFloat(SimpleEncryption::EncryptFloat(v));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v));
    }
    EXPECT_TRUE(SimpleEncryption::DecryptBool(SimpleEncryption::EncryptBool(true)));
    EXPECT_FALSE(SimpleEncryption::DecryptBool(SimpleEncryption::EncryptBool(false)));
}

// Only the first byte decides: FF 00 is true and 00 01 is false, so extra bytes are accepted and
// ignored.
TEST_F(SimpleEncryptionTest, ABooleanIsTrueForAnyNonZeroFirstByte) {
    EXPECT_TRUE(SimpleEncryption::DecryptBool(SimpleEncryption::EncryptString(Base64Of({2}))));
    EXPECT_TRUE(SimpleEncryption::DecryptBool(SimpleEncryption::EncryptString(Base64Of({0xFF, 0}))));
    EXPECT_FALSE(SimpleEncryption::DecryptBool(SimpleEncryption::EncryptString(Base64Of({0, 1}))));
}

// Preferences look up entries by their encrypted name, so a random element in the cipher text
// would make stored entries impossible to find.
TEST_F(SimpleEncryptionTest, TheSameTextAlwaysGivesTheSameCipherText) {
    EXPECT_EQ(SimpleEncryption::EncryptString("LevelManager"), SimpleEncryption::EncryptString("LevelManager"));
    EXPECT_NE(SimpleEncryption::EncryptString("LevelManager"), SimpleEncryption::EncryptString("LevelCounter"));
}

enum class Expect { Format, Crypto };

struct BadCipherText {
    const char* name;
    std::string text;
    Expect expect;
    friend std::ostream& operator<<(std::ostream& os, const BadCipherText& c) { return os << c.name; }
};

class SimpleEncryptionBadInput : public SimpleEncryptionTest, public ::testing::WithParamInterface<BadCipherText> {};

TEST_P(SimpleEncryptionBadInput, FailsWithTheRightErrorForEveryType) {
    const auto& c = GetParam();
    // Each call must throw one of the two known errors, and the matching catch block compares it
    // with the expected kind. Another exception type is not caught here and fails the test.
    auto check = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const FormatException& e) {
            EXPECT_EQ(c.expect, Expect::Format) << c.name << ": " << e.what();
        } catch (const CryptographicException& e) {
            EXPECT_EQ(c.expect, Expect::Crypto) << c.name << ": " << e.what();
        }
    };
    check([&] { SimpleEncryption::DecryptString(c.text); });
    check([&] { SimpleEncryption::DecryptInt(c.text); });
    check([&] { SimpleEncryption::DecryptFloat(c.text); });
    check([&] { SimpleEncryption::DecryptBool(c.text); });
}

// Runs while the parameter list is built, before SetUp has set a key, so it calls the crypto layer
// directly with the key bytes. The eight-character text fills one padded 16-byte block, and
// changing a bit there alters the whole decrypted block.
std::string WithBadPadding() {
    // Flipping a bit of the last block scrambles its padding. Checked here rather than assumed.
    auto bytes = engine::crypto::DecodeBase64(engine::crypto::EncodeBase64(
        engine::crypto::EncryptAes256Ecb(engine::crypto::ToBytes(kTestKey), engine::crypto::ToBytes("KgAAAA=="))
            .value));
    bytes.value.back() ^= 0x40;
    return engine::crypto::EncodeBase64(bytes.value);
}

// Whitespace is refused even between valid groups, and seven characters are not a multiple of
// four. Empty text is valid Base64 but yields no block. Twenty characters decode to 15 bytes, and
// 24 with one "=" decode to 17, so neither is a multiple of the 16-byte block.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SimpleEncryptionBadInput,
    ::testing::Values(BadCipherText{"NotBase64", "this is not base64!", Expect::Format},
                      BadCipherText{"Base64WithWhitespace", "AAAA AAAA", Expect::Format},
                      BadCipherText{"TruncatedBase64", "AAAAAAA", Expect::Format},
                      BadCipherText{"Empty", "", Expect::Crypto},
                      BadCipherText{"FifteenBytes", std::string("AAAAAAAAAAAAAAAAAAAA"), Expect::Crypto},
                      BadCipherText{"SeventeenBytes", std::string("AAAAAAAAAAAAAAAAAAAAAAA="), Expect::Crypto},
                      BadCipherText{"WrongPadding", WithBadPadding(), Expect::Crypto}),
    [](const auto& info) { return std::string(info.param.name); });

// Ints and floats need exactly four bytes, so three and five are refused. A bool needs at least
// one byte, and "hello!" is not Base64 at all.
TEST_F(SimpleEncryptionTest, ADecryptedValueOfTheWrongShapeIsAFormatError) {
    // Valid cipher texts whose plain text is not what the number readers expect.
    EXPECT_THROW(SimpleEncryption::DecryptInt(SimpleEncryption::EncryptString("hello!")), FormatException);
    EXPECT_THROW(SimpleEncryption::DecryptInt(SimpleEncryption::EncryptString(Base64Of({1, 2, 3}))), FormatException);
    EXPECT_THROW(SimpleEncryption::DecryptFloat(SimpleEncryption::EncryptString(Base64Of({1, 2, 3, 4, 5}))),
                 FormatException);
    EXPECT_THROW(SimpleEncryption::DecryptBool(SimpleEncryption::EncryptString("")), FormatException);
}

TEST_F(SimpleEncryptionTest, AWrongKeyIsNotSilentlyAccepted) {
    const std::string cipher = SimpleEncryption::EncryptInt(1234);
    // The replacement has a valid length, so the failure below comes from the mismatch and not
    // from a rejected key.
    ASSERT_TRUE(SimpleEncryption::SetKey("vutsrqponmlkjihgfedcba9876543210"));
    // Accepts any exception type, since a wrong key may show up as bad padding or, if the padding
    // happens to fit, as content that is not a valid number.
    EXPECT_ANY_THROW(SimpleEncryption::DecryptInt(cipher));
}

TEST_F(SimpleEncryptionTest, WithoutAKeyEveryOperationFailsClearly) {
    SimpleEncryption::ClearKey();
    EXPECT_FALSE(SimpleEncryption::HasKey());
    try {
        SimpleEncryption::EncryptString("x");
        FAIL() << "nothing thrown";
    } catch (const CryptographicException& e) {
        // The message has to name the cause, so that a missing key is not mistaken for damaged
        // data.
        EXPECT_NE(std::string(e.what()).find("no cipher key"), std::string::npos) << e.what();
    }
    EXPECT_THROW(SimpleEncryption::DecryptInt("AAAA"), CryptographicException);
}

// The last case has 32 bytes but ends in 0xC3, which is outside ASCII, so length alone is not
// enough.
TEST_F(SimpleEncryptionTest, SetKeyRejectsKeysThatAreNot32AsciiCharacters) {
    const std::string before = SimpleEncryption::EncryptString("probe");
    for (const std::string& bad :
         {std::string(31, 'k'), std::string(33, 'k'), std::string(), std::string(31, 'k') + "\xC3"}) {
        // Created anew for each key, so the count of one error applies to that key alone.
        engine::LogCapture capture;
        EXPECT_FALSE(SimpleEncryption::SetKey(bad)) << bad.size();
        EXPECT_EQ(capture.Count(engine::LogLevel::Error, "cipher key"), 1);
    }
    // A rejected key leaves the earlier one in force: the same text still encrypts to the same
    // result.
    EXPECT_EQ(SimpleEncryption::EncryptString("probe"), before);
}

class EncryptionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        // Starts without a key, so a key found later can only come from the settings file or the
        // test itself.
        SimpleEncryption::ClearKey();
        std::string tmpl = (fs::temp_directory_path() / "havoc-enc-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the string must be writable, and it holds
        // the final name only after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        SimpleEncryption::ClearKey();
        std::error_code ec;
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(dir_, ec);
        engine::log::SetQuiet(false);
    }
    void WriteSettings(const std::string& text) {
        // The stream does not create directories, so the folder must exist first. The temporary
        // stream closes at the end of its statement, which puts the text on disk before the loader
        // reads it.
        fs::create_directories(dir_ / "settings");
        std::ofstream(dir_ / QUORIX::kEncryptionSettingsFile) << text;
    }
    fs::path dir_;
};

TEST_F(EncryptionSettingsTest, TheShippedSettingsHoldAUsableKey) {
    // Reads the project's own content folder instead of the temporary one, so an unusable key in
    // the real settings fails here.
    ASSERT_TRUE(QUORIX::LoadEncryptionSettings(HAVOC_SOURCE_DIR "/content"));
    EXPECT_TRUE(SimpleEncryption::HasKey());
    EXPECT_EQ(SimpleEncryption::DecryptInt(SimpleEncryption::EncryptInt(7)), 7);
}

TEST_F(EncryptionSettingsTest, AValidFileSetsTheKey) {
    WriteSettings(std::string(R"({"cipherKey": ")") + kTestKey + R"("})");
    ASSERT_TRUE(QUORIX::LoadEncryptionSettings(dir_.string()));
    // The test compares cipher texts to identify the key: equal output for "x" shows that the file
    // set the same key as SetKey does.
    const std::string fromFile = SimpleEncryption::EncryptString("x");
    ASSERT_TRUE(SimpleEncryption::SetKey(kTestKey));
    EXPECT_EQ(SimpleEncryption::EncryptString("x"), fromFile);
}

struct BadSettings {
    const char* name;
    const char* text;  // nullptr: no file at all
    // A part of the warning that tells this cause from the others.
    const char* mentions;
    friend std::ostream& operator<<(std::ostream& os, const BadSettings& c) { return os << c.name; }
};

class EncryptionSettingsBad : public EncryptionSettingsTest, public ::testing::WithParamInterface<BadSettings> {};

// A bad file is reported by a false result and a single warning, not an exception. Encryption then
// fails later, when it is first used.
TEST_P(EncryptionSettingsBad, LogsOneClearWarningAndLeavesNoKey) {
    const auto& c = GetParam();
    if (c.text) WriteSettings(c.text);
    // Starts after the file is written, so the captured lines come from loading alone.
    engine::LogCapture capture;
    EXPECT_FALSE(QUORIX::LoadEncryptionSettings(dir_.string()));
    EXPECT_FALSE(SimpleEncryption::HasKey());
    ASSERT_EQ(capture.Lines().size(), 1u);
    ASSERT_EQ(capture.Count(engine::LogLevel::Warning), 1);
    const std::string& line = capture.Lines().back().text;
    EXPECT_NE(line.find("settings/encryption.json"), std::string::npos) << line;
    EXPECT_NE(line.find(c.mentions), std::string::npos) << line;
    EXPECT_THROW(SimpleEncryption::EncryptString("x"), CryptographicException);
}

// An array is refused even though it holds a valid key. The short and long keys have 31 and 33
// characters. The non-ASCII key has 30 ASCII characters plus one that takes two bytes in UTF-8, so
// it is 32 bytes long and only the character check can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptionSettingsBad,
    ::testing::Values(BadSettings{"NoFile", nullptr, "cannot open"},
                      BadSettings{"NotJson", "{cipherKey: nope", "not valid JSON"},
                      BadSettings{"NotAnObject", R"(["0123456789abcdefghijklmnopqrstuv"])", "object"},
                      BadSettings{"NoKey", R"({"password": "x"})", "/cipherKey is missing"},
                      BadSettings{"KeyNotText", R"({"cipherKey": 12345})", "must be a string"},
                      BadSettings{"KeyTooShort", R"({"cipherKey": "0123456789abcdefghijklmnopqrstu"})", "32"},
                      BadSettings{"KeyTooLong", R"({"cipherKey": "0123456789abcdefghijklmnopqrstuvw"})", "32"},
                      BadSettings{"KeyNotAscii", R"({"cipherKey": "0123456789abcdefghijklmnopqrst\u00fc"})",
                                  "ASCII characters only"}),
    [](const auto& info) { return std::string(info.param.name); });
