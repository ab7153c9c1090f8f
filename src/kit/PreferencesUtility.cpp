/*
 * Keeps typed values in a preferences store, plain or encrypted, and turns dates and time spans
 * into text and back. An encrypted entry has KEY_PREFIX plus the encrypted name as its key, and a
 * one-character type mark plus the cipher text as its value. Setters and getters build the stored
 * key the same way and go through Store(), so replacing the store redirects them all. Dates and
 * spans are counted in ticks of 100 nanoseconds, and the parsers walk their text with a strict
 * cursor, throwing FormatException when it does not fit.
 */
#include "kit/PreferencesUtility.h"

#include "platform/prefs/preferences_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>

namespace QUORIX {
namespace {

constexpr const char* kNoPrefixMessage = "Could not decrypt item, no match found in known encrypted key prefixes";

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::int64_t kDaysBeforeUnixEpoch = 719'162;             // 0001-01-01 to 1970-01-01
// The last tick of the last day: 3,652,059 days times kTicksPerDay, less one.
constexpr std::int64_t kMaxDateTicks = 3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999

// Not owned: whoever sets it must keep the store alive until another store, or null, is set.
engine::PreferencesStore* g_store = nullptr;

// prefix + text, built by appending (GCC 12 warns falsely on `const char* + std::string&&`).
std::string Prefixed(const char* prefix, const std::string& text) {
    std::string out(prefix);
    out += text;
    return out;
}

// --- calendar arithmetic ---------------------------------------------------------------------

struct Civil {
    int year, month, day, hour, minute, second;
    std::int64_t fraction;  // ticks below one second
};

// Expects ticks of zero or more, since a negative count would give negative clock fields;
// FormatDateTime clamps before calling. Tick 0 is day 0, which becomes day -719,162 from 1970,
// that is 0001-01-01.
Civil ToCivil(std::int64_t ticks) {
    using namespace std::chrono;
    std::int64_t dayCount = ticks / kTicksPerDay;
    std::int64_t rest = ticks % kTicksPerDay;
    year_month_day ymd{sys_days{days{dayCount - kDaysBeforeUnixEpoch}}};
    std::int64_t secs = rest / kTicksPerSecond;
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(secs / 3600),
            static_cast<int>(secs / 60 % 60),
            static_cast<int>(secs % 60),
            rest % kTicksPerSecond};
}

// False when the fields name no real date and time.
bool FromCivil(const Civil& c, std::int64_t& ticks) {
    using namespace std::chrono;
    // Checked first, so that the tick count below stays between 0 and kMaxDateTicks.
    if (c.year < 1 || c.year > 9999) return false;
    year_month_day ymd{year{c.year}, month{static_cast<unsigned>(c.month)}, day{static_cast<unsigned>(c.day)}};
    // ok() knows month lengths and leap years, so 2023-02-29 fails while 2024-02-29 passes. A leap
    // second, written as 60, is refused.
    if (!ymd.ok() || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 ||
        c.fraction < 0 || c.fraction >= kTicksPerSecond) {
        return false;
    }
    std::int64_t dayCount = sys_days{ymd}.time_since_epoch().count() + kDaysBeforeUnixEpoch;
    ticks = dayCount * kTicksPerDay + (std::int64_t(c.hour) * 3600 + c.minute * 60 + c.second) * kTicksPerSecond +
            c.fraction;
    return true;
}

// Seconds since 1970 of a tick count read as if it were UTC (floor division).
std::int64_t UnixSeconds(std::int64_t ticks) {
    std::int64_t s = ticks / kTicksPerSecond;
    return s - kDaysBeforeUnixEpoch * 86'400;
}

// The machine's offset from UTC, in seconds, for a local wall-clock time.
std::int64_t LocalOffsetForWall(std::int64_t wallTicks) {
    std::time_t wall = static_cast<std::time_t>(UnixSeconds(wallTicks));
    std::tm tm{};
    // gmtime_r splits the wall time into fields without shifting it, and mktime then reads those
    // fields as local time. The gap between the two is the offset: 12:00 on a machine two hours
    // ahead of UTC gives an instant of 10:00, so 7200.
    if (!gmtime_r(&wall, &tm)) return 0;
    // Lets mktime decide whether daylight saving applies at that time; the 0 left by gmtime_r
    // would claim it does not.
    tm.tm_isdst = -1;
    std::time_t instant = std::mktime(&tm);
    return static_cast<std::int64_t>(wall) - static_cast<std::int64_t>(instant);
}

// The machine's offset from UTC, in seconds, at an instant.
std::int64_t LocalOffsetAtInstant(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    // Positive east of UTC, with daylight saving included, the same sign as LocalOffsetForWall.
    return tm.tm_gmtoff;
}

// --- small strict parser ---------------------------------------------------------------------

struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool AtEnd() const { return i >= s.size(); }
    bool Take(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Reads from `minDigits` to `maxDigits` decimal digits.
    bool Digits(int minDigits, int maxDigits, std::int64_t& value, int* count = nullptr) {
        // Stops at maxDigits even if more digits follow, so a longer number fails at the caller's
        // next Take or end check. The cursor is not moved back on failure; the callers give up by
        // throwing. The limits in use, at most 8 digits, keep the value far from overflow.
        value = 0;
        int n = 0;
        while (n < maxDigits && i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            value = value * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (count) *count = n;
        return n >= minDigits;
    }
};

[[noreturn]] void BadText(const char* what, std::string_view text) {
    // Long input is cut to 64 characters to keep the message short.
    std::string shown(text.substr(0, 64));
    throw FormatException(std::string("String '") + shown + "' was not recognized as a valid " + what + ".");
}

std::int64_t Fraction(Cursor& c, std::string_view text, const char* what) {
    if (!c.Take('.')) return 0;
    std::int64_t f = 0;
    int digits = 0;
    if (!c.Digits(1, 7, f, &digits)) BadText(what, text);
    // Pads to seven places so the digits count ticks: ".5" reads as 5 with one digit, and six more
    // steps make 5,000,000 ticks, half a second. An eighth digit stays unread and fails the
    // caller's later checks.
    for (; digits < 7; ++digits) f *= 10;
    return f;
}

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, std::int64_t fractionTicks,
                             DateTimeKind kind) {
    DateTime d;
    if (!FromCivil({year, month, day, hour, minute, second, fractionTicks}, d.ticks)) {
        throw std::out_of_range("DateTime: the date or time does not exist");
    }
    d.kind = kind;
    return d;
}

void PreferencesUtility::SetStore(engine::PreferencesStore* store) { g_store = store; }

// Looked up on each call, so a store set later takes effect at once, and setting null goes back to
// the engine's own.
engine::PreferencesStore& PreferencesUtility::Store() { return g_store ? *g_store : engine::Prefs(); }

bool PreferencesUtility::IsEncryptedKey(std::string_view key) { return key.starts_with(KEY_PREFIX); }

std::string PreferencesUtility::DecryptKey(std::string_view encryptedKey) {
    if (!IsEncryptedKey(encryptedKey)) throw InvalidOperationException(kNoPrefixMessage);
    // The 4 skips KEY_PREFIX and must stay equal to its length, here and in GetEncryptedValue.
    return SimpleEncryption::DecryptString(encryptedKey.substr(4));
}

// Entries are found again by encrypting the name anew, so the same name must give the same cipher
// text each time. A change to the key encryption would orphan existing entries.
std::string PreferencesUtility::StoredKey(std::string_view key) {
    return Prefixed(KEY_PREFIX, SimpleEncryption::EncryptString(key));
}

void PreferencesUtility::SetEncryptedFloat(std::string_view key, float value) {
    std::string storedKey = StoredKey(key);
    Store().SetString(storedKey, Prefixed(VALUE_FLOAT_PREFIX, SimpleEncryption::EncryptFloat(value)));
}

void PreferencesUtility::SetEncryptedInt(std::string_view key, std::int32_t value) {
    std::string storedKey = StoredKey(key);
    Store().SetString(storedKey, Prefixed(VALUE_INT_PREFIX, SimpleEncryption::EncryptInt(value)));
}

void PreferencesUtility::SetEncryptedString(std::string_view key, std::string_view value) {
    std::string storedKey = StoredKey(key);
    Store().SetString(storedKey, Prefixed(VALUE_STRING_PREFIX, SimpleEncryption::EncryptString(value)));
}

void PreferencesUtility::SetEncryptedBool(std::string_view key, bool value) {
    std::string storedKey = StoredKey(key);
    Store().SetString(storedKey, Prefixed(VALUE_BOOL_PREFIX, SimpleEncryption::EncryptBool(value)));
}

bool PreferencesUtility::ReadEncrypted(std::string_view key, std::string& cipherText) {
    std::string stored = Store().GetString(StoredKey(key));
    // Empty text counts as no entry. A saved empty string still carries its type mark, so it reads
    // back as empty and not as the default.
    if (stored.empty()) return false;
    // Drops the type mark without comparing it, so the caller must use the getter that matches the
    // setter.
    cipherText = stored.substr(1);
    return true;
}

float PreferencesUtility::GetEncryptedFloat(std::string_view key, float defaultValue) {
    std::string text;
    return ReadEncrypted(key, text) ? SimpleEncryption::DecryptFloat(text) : defaultValue;
}

std::int32_t PreferencesUtility::GetEncryptedInt(std::string_view key, std::int32_t defaultValue) {
    std::string text;
    return ReadEncrypted(key, text) ? SimpleEncryption::DecryptInt(text) : defaultValue;
}

std::string PreferencesUtility::GetEncryptedString(std::string_view key, std::string_view defaultValue) {
    std::string text;
    return ReadEncrypted(key, text) ? SimpleEncryption::DecryptString(text) : std::string(defaultValue);
}

bool PreferencesUtility::GetEncryptedBool(std::string_view key, bool defaultValue) {
    std::string text;
    return ReadEncrypted(key, text) ? SimpleEncryption::DecryptBool(text) : defaultValue;
}

EncryptedValue PreferencesUtility::GetEncryptedValue(std::string_view encryptedKey, std::string_view encryptedValue) {
    // Both texts come from outside (a listing of the store): check their prefixes before
    // looking inside them.
    if (encryptedValue.empty() || !IsEncryptedKey(encryptedKey)) throw InvalidOperationException(kNoPrefixMessage);
    // The mark comes from the listed value, but the value itself is read again from the store
    // under the decrypted key.
    const char type = encryptedValue.front();
    if (type != VALUE_FLOAT_PREFIX[0] && type != VALUE_INT_PREFIX[0] && type != VALUE_STRING_PREFIX[0] &&
        type != VALUE_BOOL_PREFIX[0]) {
        throw InvalidOperationException(kNoPrefixMessage);
    }
    const std::string key = SimpleEncryption::DecryptString(encryptedKey.substr(4));
    // These characters repeat the VALUE_ prefixes and must change together with them; bool takes
    // the default branch because other marks were refused above.
    switch (type) {
        case '0': return GetEncryptedFloat(key);
        case '1': return GetEncryptedInt(key);
        case '2': return GetEncryptedString(key);
        default: return GetEncryptedBool(key);
    }
}

void PreferencesUtility::SetBool(std::string_view key, bool value) { Store().SetInt(key, value ? 1 : 0); }

bool PreferencesUtility::GetBool(std::string_view key, bool defaultValue) {
    // The default passes through the same 1 or 0 form, and a stored number other than 0 reads as
    // true.
    return Store().GetInt(key, defaultValue ? 1 : 0) != 0;
}

void PreferencesUtility::WriteText(std::string_view key, std::string_view text) { Store().SetString(key, text); }

std::string PreferencesUtility::ReadText(std::string_view key) { return Store().GetString(key); }

void PreferencesUtility::SetDateTime(std::string_view key, const DateTime& value) {
    WriteText(key, FormatDateTime(value));
}

DateTime PreferencesUtility::GetDateTime(std::string_view key, const DateTime& defaultValue) {
    std::string text = ReadText(key);
    // The default covers missing or empty text only; text that does not parse throws.
    return text.empty() ? defaultValue : ParseDateTime(text);
}

void PreferencesUtility::SetTimeSpan(std::string_view key, TimeSpan value) { WriteText(key, FormatTimeSpan(value)); }

TimeSpan PreferencesUtility::GetTimeSpan(std::string_view key, TimeSpan defaultValue) {
    std::string text = ReadText(key);
    return text.empty() ? defaultValue : ParseTimeSpan(text);
}

std::string PreferencesUtility::FormatDateTime(const DateTime& value) {
    // Out-of-range ticks are pulled to the nearest valid date, which keeps the year within four
    // digits and the text at 27 characters.
    std::int64_t ticks = std::clamp<std::int64_t>(value.ticks, 0, kMaxDateTicks);
    Civil c = ToCivil(ticks);
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", c.year, c.month, c.day, c.hour,
                          c.minute, c.second, static_cast<long long>(c.fraction));
    std::string out(buf, static_cast<std::size_t>(n));
    if (value.kind == DateTimeKind::Utc) {
        out += 'Z';
    } else if (value.kind == DateTimeKind::Local) {
        std::int64_t offset = LocalOffsetForWall(ticks) / 60;
        // The sign is taken before splitting into hours and minutes: -30 minutes has an hour part
        // of 0, which would lose it. An offset of -330 becomes "-05:30".
        char sign = offset < 0 ? '-' : '+';
        if (offset < 0) offset = -offset;
        std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", sign, static_cast<long long>(offset / 60),
                      static_cast<long long>(offset % 60));
        out += buf;
    }
    return out;
}

DateTime PreferencesUtility::ParseDateTime(std::string_view text) {
    constexpr const char* what = "DateTime";
    Cursor c{text};
    std::int64_t y, mo, d, h, mi, s;
    // Fixed widths with no spaces allowed; the chain stops at the first mismatch, and the fields
    // are used only after all of them were read.
    if (!(c.Digits(4, 4, y) && c.Take('-') && c.Digits(2, 2, mo) && c.Take('-') && c.Digits(2, 2, d) && c.Take('T') &&
          c.Digits(2, 2, h) && c.Take(':') && c.Digits(2, 2, mi) && c.Take(':') && c.Digits(2, 2, s))) {
        BadText(what, text);
    }
    std::int64_t fraction = Fraction(c, text, what);
    DateTime out;
    if (!FromCivil({int(y), int(mo), int(d), int(h), int(mi), int(s), fraction}, out.ticks)) BadText(what, text);
    // Text with no suffix keeps the kind that a new DateTime starts with.
    if (c.AtEnd()) return out;
    if (c.Take('Z')) {
        if (!c.AtEnd()) BadText(what, text);
        out.kind = DateTimeKind::Utc;
        return out;
    }
    int sign = c.Take('+') ? 1 : (c.Take('-') ? -1 : 0);
    std::int64_t oh, om;
    if (sign == 0 || !c.Digits(2, 2, oh) || !c.Take(':') || !c.Digits(2, 2, om) || !c.AtEnd() || oh > 14 || om > 59) {
        BadText(what, text);
    }
    // A time written with an offset was local time where it was written; it reads back as the
    // same instant in this machine's local time.
    std::int64_t instant = out.ticks - sign * (oh * 3600 + om * 60) * kTicksPerSecond;
    // With "12:00:00+02:00" the instant is 10:00 UTC, and a machine one hour ahead of UTC gets
    // 11:00. The offset is looked up at the instant, so it follows this machine's rules for that
    // date.
    std::int64_t local = instant + LocalOffsetAtInstant(UnixSeconds(instant)) * kTicksPerSecond;
    // Shifting a time near either end of the calendar can push it outside the valid range.
    if (local < 0 || local > kMaxDateTicks) BadText(what, text);
    out.ticks = local;
    out.kind = DateTimeKind::Local;
    return out;
}

std::string PreferencesUtility::FormatTimeSpan(TimeSpan value) {
    std::int64_t ticks = value.count();
    // Unsigned, so the most negative span has a magnitude too.
    std::uint64_t mag = ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    const std::uint64_t tps = kTicksPerSecond;
    std::uint64_t days = mag / (tps * 86'400);
    std::uint64_t secs = mag / tps % 86'400;
    std::uint64_t fraction = mag % tps;
    std::string out = ticks < 0 ? "-" : "";
    // The day part appears only when needed, so minus 36 hours gives "-1.12:00:00" and two hours
    // gives "02:00:00".
    if (days != 0) out += std::to_string(days) + ".";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(secs / 3600),
                  static_cast<unsigned long long>(secs / 60 % 60), static_cast<unsigned long long>(secs % 60));
    out += buf;
    if (fraction != 0) {
        std::snprintf(buf, sizeof buf, ".%07llu", static_cast<unsigned long long>(fraction));
        out += buf;
    }
    return out;
}

TimeSpan PreferencesUtility::ParseTimeSpan(std::string_view text) {
    constexpr const char* what = "TimeSpan";
    Cursor c{text};
    bool negative = c.Take('-');
    std::int64_t first = 0, days = 0, h, mi, s;
    // The first number can be days or hours, and the character after it decides: "1.02:03:04" has
    // one day, "02:03:04" has none. Eight digits are enough for the largest day count, 10,675,199.
    if (!c.Digits(1, 8, first)) BadText(what, text);
    if (c.Take('.')) {
        days = first;
        if (!c.Digits(1, 2, h)) BadText(what, text);
    } else {
        h = first;
    }
    if (!(c.Take(':') && c.Digits(1, 2, mi) && c.Take(':') && c.Digits(1, 2, s))) BadText(what, text);
    std::int64_t fraction = Fraction(c, text, what);
    // Hours stop at 23 even without a day part, so 25 hours must be written "1.01:00:00".
    if (!c.AtEnd() || h > 23 || mi > 59 || s > 59) BadText(what, text);
    constexpr std::int64_t kMaxDays = std::numeric_limits<std::int64_t>::max() / kTicksPerDay;
    // Checked before multiplying: with days within this limit, the unsigned sum below cannot wrap,
    // even with a full day of time added.
    if (days > kMaxDays)
        throw FormatException("The TimeSpan '" + std::string(text.substr(0, 64)) + "' is out of range.");
    std::uint64_t mag = static_cast<std::uint64_t>(days) * 86'400 * kTicksPerSecond +
                        static_cast<std::uint64_t>(h * 3600 + mi * 60 + s) * kTicksPerSecond +
                        static_cast<std::uint64_t>(fraction);
    // A negative span may be one tick larger, as the signed range reaches one further below zero.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (mag > limit) throw FormatException("The TimeSpan '" + std::string(text.substr(0, 64)) + "' is out of range.");
    // Negated while unsigned, because the largest negative magnitude has no positive signed form.
    std::int64_t ticks = negative ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
    return TimeSpan(ticks);
}

}  // namespace QUORIX
