/*
 * Checks how preferences are written to and read back from an in-memory store: encrypted ints,
 * floats, strings and bools, then plain bools, enums, dates and time spans. The shared fixture
 * installs a cipher key and its own store before a test and detaches both afterwards, so the tests
 * can call the static PreferencesUtility functions and then look at the raw entries in store_.
 * Encrypted entries depend on both pieces of global state, as the name and the value are each
 * encrypted. The parse and format tests for dates and spans touch neither, so they run without
 * that fixture. Parameterised suites cover the malformed input and which kind of error it must
 * raise.
 */
#include "kit/PreferencesUtility.h"

#include "support/openssl_tool.h"
#include "platform/base/log.h"
#include "platform/crypto/crypto.h"
#include "platform/prefs/preferences_store.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <ostream>

using QUORIX::CryptographicException;
using QUORIX::DateTime;
using QUORIX::DateTimeKind;
using QUORIX::FormatException;
using QUORIX::InvalidOperationException;
using QUORIX::PreferencesUtility;
using QUORIX::SimpleEncryption;
using QUORIX::TimeSpan;

enum class Quality { Low, Medium, High };

// GetEnum and SetEnum find the names through this specialisation. A value outside the table, such
// as 7, has no name and is stored as its number.
template <>
struct QUORIX::EnumNames<Quality> {
    static constexpr std::array<std::pair<Quality, std::string_view>, 3> entries{
        {{Quality::Low, "Low"}, {Quality::Medium, "Medium"}, {Quality::High, "High"}}};
};

namespace {

// 32 ASCII characters, the length SetKey requires. The openssl comparisons pass the same text, so
// both sides encrypt under one key.
constexpr const char* kTestKey = "0123456789abcdefghijklmnopqrstuv";
// One message serves both a stored key without the prefix and a value with an unknown type digit,
// so the tests compare against this one constant.
constexpr const char* kNoPrefix = "Could not decrypt item, no match found in known encrypted key prefixes";

class PreferencesUtilityTest : public ::testing::Test {
protected:
    // The key must be accepted before anything encrypted is tried, hence the ASSERT, which stops
    // the test at once. The utility is given a pointer to store_, so the fixture has to outlive
    // its use.
    void SetUp() override {
        engine::log::SetQuiet(true);
        ASSERT_TRUE(SimpleEncryption::SetKey(kTestKey));
        PreferencesUtility::SetStore(&store_);
    }
    // Detaches the store before store_ is destroyed with the fixture. Otherwise the static utility
    // would keep a dangling pointer into the next test.
    void TearDown() override {
        PreferencesUtility::SetStore(nullptr);
        SimpleEncryption::ClearKey();
        engine::log::SetQuiet(false);
    }
    // The one stored key (there must be exactly one).
    std::string OnlyKey() {
        auto keys = store_.Keys();
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // The next line therefore has to cope with an empty list itself.
        EXPECT_EQ(keys.size(), 1u);
        return keys.empty() ? std::string() : keys[0];
    }

    engine::PreferencesStore store_;
};

// Runs fn and turns the expected error into its text, so that a test can compare the message. Only
// InvalidOperationException is caught; another exception type leaves the helper and fails the
// test.
template <typename Fn>
std::string InvalidOperationMessage(Fn fn) {
    try {
        fn();
    } catch (const InvalidOperationException& e) {
        return e.what();
    }
    return "(no invalid-operation error)";
}

}  // namespace

struct KeyCase {
    const char* key;
    bool encrypted;
    // The quotes make the empty key and the one with a leading space visible in failure output.
    friend std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << '"' << c.key << '"'; }
};

class IsEncryptedKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IsEncryptedKey, LooksOnlyAtTheExactPrefix) {
    EXPECT_EQ(PreferencesUtility::IsEncryptedKey(GetParam().key), GetParam().encrypted) << GetParam().key;
}

// The prefix is the four characters "ENC-", case-sensitive and at the very start. "ENC-" alone
// counts although nothing follows it, while "ENC" is one character short.
INSTANTIATE_TEST_SUITE_P(Keys, IsEncryptedKey,
                         ::testing::Values(KeyCase{"ENC-a", true}, KeyCase{"enc-a", false}, KeyCase{"ENC-", true},
                                           KeyCase{"ENC", false}, KeyCase{"", false}, KeyCase{" ENC-a", false},
                                           KeyCase{"LevelCounter", false}),
                         [](const auto& info) { return havoc_test::CaseName(info.param.key); });

TEST_F(PreferencesUtilityTest, AnUnwrittenEncryptedIntGivesTheDefault) {
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("coins", 17), 17);
    // Without an explicit default an absent int reads as 0, and an absent bool as false.
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("coins"), 0);
    EXPECT_EQ(PreferencesUtility::GetEncryptedString("name", "anon"), "anon");
    EXPECT_FALSE(PreferencesUtility::GetEncryptedBool("flag"));
    EXPECT_EQ(PreferencesUtility::GetEncryptedFloat("f", 2.5f), 2.5f);
    // Reading an absent entry must not create it or write the default back.
    EXPECT_TRUE(store_.Keys().empty());
}

// Checks the round trip first, then the raw entry. The stored name is "ENC-" plus the encrypted
// plain name, and the value is a type digit, here 1 for int, plus the encrypted number.
TEST_F(PreferencesUtilityTest, AnEncryptedIntRoundTripsAndIsStoredInTheDefinedForm) {
    PreferencesUtility::SetEncryptedInt("coins", 42);
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("coins"), 42);
    const std::string key = OnlyKey();
    EXPECT_TRUE(PreferencesUtility::IsEncryptedKey(key));
    EXPECT_EQ(PreferencesUtility::DecryptKey(key), "coins");
    const std::string value = store_.GetString(key);
    // Stops here on an empty value, since value[0] below would have no digit to look at.
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(value[0], '1');
    // These comparisons work because encrypting the same text twice gives the same result.
    EXPECT_EQ(key, "ENC-" + SimpleEncryption::EncryptString("coins"));
    EXPECT_EQ(value, "1" + SimpleEncryption::EncryptInt(42));
}

// Compares the stored form with an independent implementation, so a change that still round-trips
// but could no longer read existing entries is caught.
TEST_F(PreferencesUtilityTest, TheStoredFormMatchesTheOpenSslTool) {
    if (!havoc_test::HaveOpenSslTool()) GTEST_SKIP() << "openssl tool not installed";
    PreferencesUtility::SetEncryptedInt("coins", 42);
    PreferencesUtility::SetEncryptedString("name", "Zoë");
    PreferencesUtility::SetEncryptedBool("done", true);
    PreferencesUtility::SetEncryptedFloat("speed", 1.5f);
    // Looks the entry up under a name encrypted by the tool. If the two sides disagree on the
    // name, the lookup gives "(missing)" and the comparison shows it.
    auto stored = [&](const char* plainKey) {
        return store_.GetString("ENC-" + havoc_test::OpenSslEncrypt(kTestKey, plainKey), "(missing)");
    };
    // Numbers are encrypted as the Base64 of their little-endian bytes: 42 is 2a 00 00 00, which
    // gives "KgAAAA==". Strings are encrypted directly as text. The leading digits are 0 for
    // float, 1 for int, 2 for string and 3 for bool.
    EXPECT_EQ(stored("coins"), "1" + havoc_test::OpenSslEncrypt(kTestKey, "KgAAAA=="));
    EXPECT_EQ(stored("name"), "2" + havoc_test::OpenSslEncrypt(kTestKey, "Zoë"));
    EXPECT_EQ(stored("done"), "3" + havoc_test::OpenSslEncrypt(kTestKey, "AQ=="));
    EXPECT_EQ(stored("speed"), "0" + havoc_test::OpenSslEncrypt(kTestKey, "AADAPw=="));
}

// The type is recorded in the value and not in the name, so writing a string over an int replaces
// the entry and leaves one key.
TEST_F(PreferencesUtilityTest, TheSamePlainKeyAlwaysGivesTheSameStoredKey) {
    PreferencesUtility::SetEncryptedInt("coins", 1);
    PreferencesUtility::SetEncryptedInt("coins", 2);
    PreferencesUtility::SetEncryptedString("coins", "three");
    EXPECT_EQ(store_.Keys().size(), 1u);
    EXPECT_EQ(PreferencesUtility::GetEncryptedString("coins"), "three");
}

TEST_F(PreferencesUtilityTest, EveryTypeRoundTrips) {
    PreferencesUtility::SetEncryptedFloat("f", -0.125f);
    PreferencesUtility::SetEncryptedString("s", "");
    PreferencesUtility::SetEncryptedString("t", "Grüße 🎨");
    PreferencesUtility::SetEncryptedBool("b", true);
    PreferencesUtility::SetEncryptedInt("i", INT32_MIN);
    EXPECT_EQ(PreferencesUtility::GetEncryptedFloat("f"), -0.125f);
    // A stored empty string differs from an absent entry: its value still holds the type digit and
    // cipher text, so the default is not used.
    EXPECT_EQ(PreferencesUtility::GetEncryptedString("s", "default"), "");
    EXPECT_EQ(PreferencesUtility::GetEncryptedString("t"), "Grüße 🎨");
    EXPECT_TRUE(PreferencesUtility::GetEncryptedBool("b"));
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("i"), INT32_MIN);
}

TEST_F(PreferencesUtilityTest, AnIntReadAsAFloatGivesTheFloatWithTheIntsBits) {
    // 0x3FC00000 has sign 0, exponent 127 and half the fraction range set, which is 1.5f. The
    // getter reinterprets the four bytes and does not convert the number.
    PreferencesUtility::SetEncryptedInt("n", 0x3FC00000);
    EXPECT_EQ(PreferencesUtility::GetEncryptedFloat("n"), 1.5f);
    PreferencesUtility::SetEncryptedInt("m", 7);
    // The bits of 7 form a tiny subnormal float, so the test compares bits instead of a decimal
    // value.
    EXPECT_EQ(std::bit_cast<std::int32_t>(PreferencesUtility::GetEncryptedFloat("m")), 7);
}

TEST_F(PreferencesUtilityTest, AnEmptyStoredValueReadsAsTheDefault) {
    // Written straight into the store, since the encrypted setters put a type digit in front and
    // so cannot produce an empty value.
    store_.SetString("ENC-" + SimpleEncryption::EncryptString("coins"), "");
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("coins", 5), 5);
}

TEST_F(PreferencesUtilityTest, DecryptKeyWithoutThePrefixFails) {
    // DecryptKey looks at the prefix before it decrypts: both names fail with the prefix message,
    // not with a Base64 or cipher error.
    EXPECT_EQ(InvalidOperationMessage([] { PreferencesUtility::DecryptKey("coins"); }), kNoPrefix);
    EXPECT_EQ(InvalidOperationMessage([] { PreferencesUtility::DecryptKey("enc-abc"); }), kNoPrefix);
}

TEST_F(PreferencesUtilityTest, GetEncryptedValueChoosesTheTypeByThePrefix) {
    PreferencesUtility::SetEncryptedFloat("f", 0.5f);
    PreferencesUtility::SetEncryptedInt("i", -9);
    PreferencesUtility::SetEncryptedString("s", "text");
    PreferencesUtility::SetEncryptedBool("b", true);
    // As a caller listing the store would: every stored key with its stored value.
    std::map<std::string, QUORIX::EncryptedValue> found;
    // The stored names are cipher text, so they are decrypted to index the map by plain name.
    // GetEncryptedValue takes the stored key and value as they are and picks the type from the
    // digit.
    for (const std::string& key : store_.Keys()) {
        found[PreferencesUtility::DecryptKey(key)] = PreferencesUtility::GetEncryptedValue(key, store_.GetString(key));
    }
    // at() throws for a name that was not found, so a lost entry fails the test rather than
    // comparing a default value.
    EXPECT_EQ(found.at("f"), QUORIX::EncryptedValue(0.5f));
    EXPECT_EQ(found.at("i"), QUORIX::EncryptedValue(std::int32_t{-9}));
    EXPECT_EQ(found.at("s"), QUORIX::EncryptedValue(std::string("text")));
    EXPECT_EQ(found.at("b"), QUORIX::EncryptedValue(true));
}

struct BadEntry {
    const char* name;
    // An empty key stands for the properly encrypted name "coins", which the test body fills in.
    std::string key;
    std::string value;
    friend std::ostream& operator<<(std::ostream& os, const BadEntry& c) { return os << c.name; }
};

class GetEncryptedValueRejects : public PreferencesUtilityTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(GetEncryptedValueRejects, UnknownPrefixesWithTheInvalidOperationError) {
    const auto& c = GetParam();
    // The encrypted name is built here because the cipher key exists only once SetUp has run,
    // while the parameter list is built before that.
    const std::string key = c.key.empty() ? "ENC-" + SimpleEncryption::EncryptString("coins") : c.key;
    EXPECT_EQ(InvalidOperationMessage([&] { PreferencesUtility::GetEncryptedValue(key, c.value); }), kNoPrefix)
        << c.name;
}

// The first three cases have a good key and a bad type digit, or none at all. The last two have
// the valid digit 1 and a bad key; "EN" is shorter than the prefix, so the check must cope with
// short names. An empty value is an error here, although GetEncryptedInt reads it as the default.
INSTANTIATE_TEST_SUITE_P(Cases, GetEncryptedValueRejects,
                         ::testing::Values(BadEntry{"TypeNine", "", "9abc"}, BadEntry{"TypeLetter", "", "Xabc"},
                                           BadEntry{"EmptyValue", "", ""},
                                           BadEntry{"KeyWithoutPrefix", "coins", "1abc"},
                                           BadEntry{"KeyShorterThanPrefix", "EN", "1abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Malformed {
    const char* name;
    std::string storedValue;
    bool formatError;  // else a cryptographic error
    friend std::ostream& operator<<(std::ostream& os, const Malformed& c) { return os << c.name; }
};

class MalformedStoredValue : public PreferencesUtilityTest, public ::testing::WithParamInterface<Malformed> {};

// A damaged entry must raise an error and not quietly fall back to the default. Each case is read
// as two types, to show that the error comes from decoding and not from the type asked for.
TEST_P(MalformedStoredValue, ReachesTheCallerAsAnError) {
    const auto& c = GetParam();
    store_.SetString("ENC-" + SimpleEncryption::EncryptString("coins"), c.storedValue);
    if (c.formatError) {
        EXPECT_THROW(PreferencesUtility::GetEncryptedInt("coins"), FormatException);
        EXPECT_THROW(PreferencesUtility::GetEncryptedString("coins"), FormatException);
    } else {
        EXPECT_THROW(PreferencesUtility::GetEncryptedInt("coins"), CryptographicException);
        EXPECT_THROW(PreferencesUtility::GetEncryptedBool("coins"), CryptographicException);
    }
}

// The leading 1 is the type digit, and the rest is what gets decoded. "AAAAA" is five characters,
// not a multiple of four, so it fails as Base64. With nothing after the digit, the text decodes to
// zero bytes, which is valid Base64 but holds no cipher block. Sixteen bytes of 0x33 make one
// whole block whose decrypted padding is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedStoredValue,
    ::testing::Values(Malformed{"NotBase64", "1%%%not base64%%%", true}, Malformed{"CutShort", "1AAAAA", true},
                      Malformed{"OnlyThePrefix", "1", false},
                      Malformed{"NotWholeBlocks", "1AAAAAAAAAAAAAAAAAAAA", false},
                      Malformed{"WrongPadding", "1" + engine::crypto::EncodeBase64(std::vector<std::uint8_t>(16, 0x33)),
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesUtilityTest, WithoutACipherKeyEncryptedEntriesFailClearly) {
    // Undoes the key from SetUp. Even a read with a default must then throw, because the stored
    // name cannot be computed without the key.
    SimpleEncryption::ClearKey();
    EXPECT_THROW(PreferencesUtility::SetEncryptedInt("coins", 1), CryptographicException);
    EXPECT_THROW(PreferencesUtility::GetEncryptedInt("coins"), CryptographicException);
    // The failed write leaves no partial entry behind.
    EXPECT_TRUE(store_.Keys().empty());
}

TEST_F(PreferencesUtilityTest, BoolsArePlainIntegers) {
    PreferencesUtility::SetBool("IsVibration", true);
    EXPECT_EQ(store_.GetInt("IsVibration"), 1);
    PreferencesUtility::SetBool("IsVibration", false);
    // The default 9 shows that 0 was really stored: a removed entry would read as 9.
    EXPECT_EQ(store_.GetInt("IsVibration", 9), 0);
    EXPECT_FALSE(PreferencesUtility::GetBool("IsVibration", true));
    // Any non-zero int would be expected to count as true; 2 stands in for a value that SetBool
    // does not write.
    store_.SetInt("two", 2);
    EXPECT_TRUE(PreferencesUtility::GetBool("two"));
    EXPECT_TRUE(PreferencesUtility::GetBool("absent", true));
    EXPECT_FALSE(PreferencesUtility::GetBool("absent"));
}

TEST_F(PreferencesUtilityTest, EnumsAreStoredByName) {
    PreferencesUtility::SetEnum("quality", Quality::High);
    EXPECT_EQ(store_.GetString("quality"), "High");
    EXPECT_EQ(PreferencesUtility::GetEnum("quality", Quality::Low), Quality::High);
    EXPECT_EQ(PreferencesUtility::GetEnum("absent", Quality::Medium), Quality::Medium);
    // An empty stored text counts as absent and gives the default.
    store_.SetString("quality", "");
    EXPECT_EQ(PreferencesUtility::GetEnum("quality", Quality::Medium), Quality::Medium);
    // A value without a name survives the round trip as the text "7".
    PreferencesUtility::SetEnum("odd", static_cast<Quality>(7));
    EXPECT_EQ(store_.GetString("odd"), "7");
    EXPECT_EQ(PreferencesUtility::GetEnum("odd", Quality::Low), static_cast<Quality>(7));
    // Names match by exact case. Unknown text throws instead of giving the default, so a damaged
    // setting is noticed.
    store_.SetString("quality", "high");
    EXPECT_THROW(PreferencesUtility::GetEnum("quality", Quality::Low), std::invalid_argument);
}

// Pins the process time zone, because the offset written for local times depends on it and the
// expected texts contain fixed offsets.
class DateTimeTest : public PreferencesUtilityTest {
protected:
    void SetUp() override {
        PreferencesUtilityTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Copied into a string, since the pointer from getenv may become invalid when setenv
        // changes the variable. An empty optional means TZ was not set, which differs from being
        // set to "".
        oldTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        // Two hours east of UTC in winter, three in summer (a fixed rule, no time-zone files needed).
        setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
        // Makes the C library pick up the new TZ value; the same call is needed after restoring
        // it.
        tzset();
    }
    void TearDown() override {
        if (oldTz_) {
            setenv("TZ", oldTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        PreferencesUtilityTest::TearDown();
    }
    std::optional<std::string> oldTz_;
};

struct DateCase {
    DateTime value;
    const char* text;
};

TEST_F(DateTimeTest, WritesTheRoundTripFormAndKeepsTheKind) {
    // The last number counts ten-millionths of a second, so 5 becomes ".0000005". Utc ends in Z,
    // Unspecified has no suffix, and Local carries the offset in force on that date: +03:00 in
    // July, +02:00 in January. The last two cases are the ends of the year range.
    const DateCase cases[] = {
        {DateTime::FromParts(2024, 5, 1, 12, 30, 45, 1234567, DateTimeKind::Utc), "2024-05-01T12:30:45.1234567Z"},
        {DateTime::FromParts(2024, 5, 1, 12, 30, 45, 0, DateTimeKind::Unspecified), "2024-05-01T12:30:45.0000000"},
        {DateTime::FromParts(2024, 7, 1, 8, 0, 0, 5, DateTimeKind::Local), "2024-07-01T08:00:00.0000005+03:00"},
        {DateTime::FromParts(2024, 1, 15, 23, 59, 59, 9999999, DateTimeKind::Local),
         "2024-01-15T23:59:59.9999999+02:00"},
        {DateTime::FromParts(1, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc), "0001-01-01T00:00:00.0000000Z"},
        {DateTime::FromParts(9999, 12, 31, 23, 59, 59, 9999999, DateTimeKind::Unspecified),
         "9999-12-31T23:59:59.9999999"},
    };
    for (const auto& c : cases) {
        PreferencesUtility::SetDateTime("when", c.value);
        EXPECT_EQ(store_.GetString("when"), c.text);
        const DateTime back = PreferencesUtility::GetDateTime("when", DateTime{});
        // Kind and ticks are compared separately, so a lost kind shows up even when the clock time
        // is right.
        EXPECT_EQ(back.kind, c.value.kind) << c.text;
        EXPECT_EQ(back.ticks, c.value.ticks) << c.text;
    }
}

TEST_F(DateTimeTest, AnOffsetFromElsewhereReadsAsTheSameInstantInLocalTime) {
    store_.SetString("when", "2024-01-15T10:00:00.0000000+05:00");
    const DateTime back = PreferencesUtility::GetDateTime("when", DateTime{});
    EXPECT_EQ(back.kind, DateTimeKind::Local);
    // 10:00 at +05:00 is 05:00 UTC, which is 07:00 at the winter offset of +02:00.
    EXPECT_EQ(back, DateTime::FromParts(2024, 1, 15, 7, 0, 0, 0, DateTimeKind::Local));
}

TEST_F(DateTimeTest, AbsentOrEmptyGivesTheDefault) {
    const DateTime fallback = DateTime::FromParts(2000, 2, 29, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(PreferencesUtility::GetDateTime("absent", fallback), fallback);
    store_.SetString("empty", "");
    EXPECT_EQ(PreferencesUtility::GetDateTime("empty", fallback), fallback);
}

class BadDateText : public ::testing::TestWithParam<const char*> {};

TEST_P(BadDateText, IsAFormatError) {
    EXPECT_THROW(PreferencesUtility::ParseDateTime(GetParam()), FormatException) << GetParam();
}

// Fields need their full width, so "+5:00" and "2024-5-1" fail. The fraction takes one to seven
// digits: eight are refused, and so is a dot with none. 2023 has no 29 February, hours stop at 23,
// years start at 1, and text after the Z is an error.
INSTANTIATE_TEST_SUITE_P(Cases, BadDateText,
                         ::testing::Values("garbage", "2024-13-01T00:00:00", "2023-02-29T00:00:00",
                                           "2024-05-01 12:30:45", "2024-05-01T24:00:00",
                                           "2024-05-01T12:30:45.12345678Z", "2024-05-01T12:30:45.",
                                           "2024-05-01T12:30:45Zjunk", "2024-05-01T12:30:45+5:00",
                                           "2024-05-01T12:30:45+25:00", "0000-01-01T00:00:00", "2024-5-1T1:2:3"),
                         [](const auto& info) { return havoc_test::CaseName(info.param); });

TEST(DateTimeParts, RejectsDatesThatDoNotExist) {
    EXPECT_THROW(DateTime::FromParts(2023, 2, 29), std::out_of_range);
    // 10,000,000 ticks is a whole second, one more than the largest fraction of 9,999,999.
    EXPECT_THROW(DateTime::FromParts(2024, 1, 1, 0, 0, 0, 10'000'000), std::out_of_range);
    EXPECT_THROW(DateTime::FromParts(10000, 1, 1), std::out_of_range);
}

struct SpanCase {
    std::int64_t ticks;
    const char* text;
    friend std::ostream& operator<<(std::ostream& os, const SpanCase& c) { return os << c.text; }
};

class TimeSpanForm : public ::testing::TestWithParam<SpanCase> {};

// Checks both directions from one table, so the text and the tick count must determine each other
// exactly.
TEST_P(TimeSpanForm, WritesTheConstantFormAndReadsItBack) {
    const auto& c = GetParam();
    EXPECT_EQ(PreferencesUtility::FormatTimeSpan(TimeSpan(c.ticks)), c.text);
    EXPECT_EQ(PreferencesUtility::ParseTimeSpan(c.text).count(), c.ticks);
}

// One tick is a ten-millionth of a second. The fourth case is 86,400 + 7,200 + 180 + 4 seconds
// plus half a second, giving "1.02:03:04.5000000". Days and fraction are left out when zero, and a
// fraction has seven digits. The minimum's magnitude is one tick above the maximum, so negating it
// in 64 bits would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSpanForm,
    ::testing::Values(SpanCase{0, "00:00:00"}, SpanCase{10'000'000, "00:00:01"}, SpanCase{-10'000'000, "-00:00:01"},
                      SpanCase{(86'400LL + 2 * 3600 + 3 * 60 + 4) * 10'000'000 + 5'000'000, "1.02:03:04.5000000"},
                      SpanCase{1, "00:00:00.0000001"},
                      SpanCase{std::numeric_limits<std::int64_t>::max(), "10675199.02:48:05.4775807"},
                      SpanCase{std::numeric_limits<std::int64_t>::min(), "-10675199.02:48:05.4775808"}),
    [](const auto& info) { return havoc_test::CaseName(info.param.text); });

TEST_F(PreferencesUtilityTest, TimeSpansUseTheStoreAndTheDefault) {
    PreferencesUtility::SetTimeSpan("played", std::chrono::minutes(90));
    EXPECT_EQ(store_.GetString("played"), "01:30:00");
    EXPECT_EQ(PreferencesUtility::GetTimeSpan("played", TimeSpan{}), std::chrono::minutes(90));
    EXPECT_EQ(PreferencesUtility::GetTimeSpan("absent", std::chrono::seconds(5)), std::chrono::seconds(5));
}

class BadSpanText : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSpanText, IsAFormatError) {
    EXPECT_THROW(PreferencesUtility::ParseTimeSpan(GetParam()), FormatException) << GetParam();
}

// "10675199.02:48:05.4775808" is one tick past the largest span; the same digits are valid only
// with a minus sign. Larger day counts must be refused too and not wrap round. "01:00" lacks
// seconds, and a trailing space or second minus sign is an error.
INSTANTIATE_TEST_SUITE_P(Cases, BadSpanText,
                         ::testing::Values("", "abc", "24:00:00", "01:60:00", "01:00:60", "1.2.3", "01:00",
                                           "01:00:00.12345678", "01:00:00.", "--01:00:00", "01:00:00 ",
                                           "10675199.02:48:05.4775808", "10675200.00:00:00", "99999999.00:00:00"),
                         [](const auto& info) { return havoc_test::CaseName(info.param); });
