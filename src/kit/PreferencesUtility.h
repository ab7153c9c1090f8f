// Typed and encrypted values in the preferences store (engine::PreferencesStore).
//
// Encrypted entries: the key is stored as "ENC-" + E(plain key) and the value as a one-character
// type prefix ("0" float, "1" int, "2" text, "3" bool) + E(value text), where E is
// SimpleEncryption's encryption. Because that encryption is deterministic, the same plain key
// always gives the same stored key, which is how entries are read back by their plain key.
// Plain helpers: bools as integers 1/0, enumerations by name, date-times in the ISO 8601
// round-trip form, durations in the constant [-][d.]hh:mm:ss[.fffffff] form.
//
// Failures throw to the caller: InvalidOperationException for keys or values without a known
// prefix, FormatException / CryptographicException (SimpleEncryption.h) for malformed stored
// text, std::invalid_argument for an unknown enumeration name. Nothing is logged.
// Main thread only. Depends on engine_prefs and SimpleEncryption.
#pragma once

#include "kit/SimpleEncryption.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {
class PreferencesStore;
}

namespace QUORIX {

class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A duration in 100-nanosecond ticks.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

// A calendar date and time of day (years 1 to 9999, 100 ns resolution) and what clock it is on.
struct DateTime {
    std::int64_t ticks = 0;  // 100 ns units since 0001-01-01T00:00:00 on its own clock
    DateTimeKind kind = DateTimeKind::Unspecified;

    // Throws std::out_of_range for a date or time that does not exist.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              std::int64_t fractionTicks = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    bool operator==(const DateTime&) const = default;
};

// Names of an enumeration for SetEnum/GetEnum. Specialise for each enumeration stored by name:
//   template <> struct EnumNames<Color> {
//       static constexpr std::array<std::pair<Color, std::string_view>, 2> entries{
//           {{Color::Red, "Red"}, {Color::Blue, "Blue"}}};
//   };
template <typename E>
struct EnumNames;

// What GetEncryptedValue finds: a float, an int, a text or a bool.
using EncryptedValue = std::variant<float, std::int32_t, std::string, bool>;

class PreferencesUtility {
public:
    PreferencesUtility() = delete;

    static constexpr const char* KEY_PREFIX = "ENC-";
    static constexpr const char* VALUE_FLOAT_PREFIX = "0";
    static constexpr const char* VALUE_INT_PREFIX = "1";
    static constexpr const char* VALUE_STRING_PREFIX = "2";
    static constexpr const char* VALUE_BOOL_PREFIX = "3";

    // The store used (engine::Prefs() unless set; nullptr goes back to it).
    static void SetStore(engine::PreferencesStore* store);
    static engine::PreferencesStore& Store();

    static bool IsEncryptedKey(std::string_view key);
    // The plain key of a stored encrypted key; InvalidOperationException without "ENC-".
    static std::string DecryptKey(std::string_view encryptedKey);

    static void SetEncryptedFloat(std::string_view key, float value);
    static void SetEncryptedInt(std::string_view key, std::int32_t value);
    static void SetEncryptedString(std::string_view key, std::string_view value);
    static void SetEncryptedBool(std::string_view key, bool value);

    // The default when the entry is absent or empty. The type prefix is not checked, so reading
    // an int entry as a float gives the float with the int's bits.
    static float GetEncryptedFloat(std::string_view key, float defaultValue = 0.0f);
    static std::int32_t GetEncryptedInt(std::string_view key, std::int32_t defaultValue = 0);
    static std::string GetEncryptedString(std::string_view key, std::string_view defaultValue = {});
    static bool GetEncryptedBool(std::string_view key, bool defaultValue = false);

    // Reads the entry stored under `encryptedKey` ("ENC-" + E(key)) as the type that the first
    // character of `encryptedValue` names. InvalidOperationException for any other prefix.
    static EncryptedValue GetEncryptedValue(std::string_view encryptedKey, std::string_view encryptedValue);

    // Plain integer 1 or 0; any non-zero integer reads as true.
    static void SetBool(std::string_view key, bool value);
    static bool GetBool(std::string_view key, bool defaultValue = false);

    // Plain text: the value's name (its number when EnumNames has no name for it).
    template <typename E>
    static void SetEnum(std::string_view key, E value);
    // The stored name (or number) parsed; `defaultValue` when absent or empty; std::invalid_argument
    // for a name the enumeration does not have.
    template <typename E>
    static E GetEnum(std::string_view key, E defaultValue);

    // ISO 8601 round trip: "2024-05-01T12:30:00.0000000" + "Z" (Utc), "+hh:mm" (Local) or nothing.
    static void SetDateTime(std::string_view key, const DateTime& value);
    static DateTime GetDateTime(std::string_view key, const DateTime& defaultValue);

    // [-][d.]hh:mm:ss[.fffffff]
    static void SetTimeSpan(std::string_view key, TimeSpan value);
    static TimeSpan GetTimeSpan(std::string_view key, TimeSpan defaultValue);

    // The text forms above, for callers that store them elsewhere. Parsers throw FormatException.
    static std::string FormatDateTime(const DateTime& value);
    static DateTime ParseDateTime(std::string_view text);
    static std::string FormatTimeSpan(TimeSpan value);
    static TimeSpan ParseTimeSpan(std::string_view text);

private:
    static std::string StoredKey(std::string_view key);
    // The stored text minus its prefix character, or nothing when absent or empty.
    static bool ReadEncrypted(std::string_view key, std::string& cipherText);
    static void WriteText(std::string_view key, std::string_view text);
    static std::string ReadText(std::string_view key);
};

template <typename E>
void PreferencesUtility::SetEnum(std::string_view key, E value) {
    static_assert(std::is_enum_v<E>, "SetEnum needs an enumeration");
    for (const auto& [v, name] : EnumNames<E>::entries) {
        if (v == value) {
            WriteText(key, name);
            return;
        }
    }
    WriteText(key, std::to_string(static_cast<std::underlying_type_t<E>>(value)));
}

template <typename E>
E PreferencesUtility::GetEnum(std::string_view key, E defaultValue) {
    static_assert(std::is_enum_v<E>, "GetEnum needs an enumeration");
    const std::string text = ReadText(key);
    if (text.empty()) return defaultValue;
    for (const auto& [v, name] : EnumNames<E>::entries) {
        if (name == text) return v;
    }
    std::underlying_type_t<E> number{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (ec == std::errc() && ptr == end) return static_cast<E>(number);
    throw std::invalid_argument("Requested value '" + text + "' was not found.");
}

}  // namespace QUORIX
