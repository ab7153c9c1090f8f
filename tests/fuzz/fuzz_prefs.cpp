// The encrypted preferences' decoder, over stored text it did not write: an entry's key and
// value (the input, split at its first line break) go into an in-memory store, and every way
// the game reads them back is tried (GetEncryptedValue, the typed getters, DecryptKey, the
// value decryptors, the date-time and time-span texts). Malformed text may only be refused with
// the documented exceptions; a date-time or time span that parses formats back to itself.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kit/PreferencesUtility.h"
#include "kit/SimpleEncryption.h"
#include "platform/prefs/preferences_store.h"

namespace {

template <class F>
void Refusable(F&& read) {
    try {
        read();
    } catch (const QUORIX::FormatException&) {
    } catch (const QUORIX::CryptographicException&) {
    } catch (const QUORIX::InvalidOperationException&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using QUORIX::PreferencesUtility;
    using QUORIX::SimpleEncryption;
    static engine::PreferencesStore* store = [] {
        engine::log::SetQuiet(true);
        std::string key, error;
        if (!QUORIX::ReadEncryptionSettings(havoc_fuzz::ContentDir(), key, error) || !SimpleEncryption::SetKey(key))
            std::abort();
        auto* s = new engine::PreferencesStore();
        s->OpenInMemory();
        PreferencesUtility::SetStore(s);
        return s;
    }();
    std::string text(havoc_fuzz::Text(data, size));
    size_t cut = text.find('\n');
    std::string key = cut == std::string::npos ? text : text.substr(0, cut);
    std::string value = cut == std::string::npos ? text : text.substr(cut + 1);
    store->DeleteAll();
    store->SetString(key, value);

    Refusable([&] { PreferencesUtility::GetEncryptedValue(key, value); });
    Refusable([&] { PreferencesUtility::DecryptKey(key); });
    Refusable([&] { SimpleEncryption::DecryptString(value); });
    Refusable([&] { SimpleEncryption::DecryptFloat(value); });
    Refusable([&] { SimpleEncryption::DecryptInt(value); });
    Refusable([&] { SimpleEncryption::DecryptBool(value); });
    // The entry stored under the encryption of a plain key, as the typed getters find it.
    Refusable([&] {
        store->SetString(PreferencesUtility::KEY_PREFIX + SimpleEncryption::EncryptString(key), value);
        PreferencesUtility::GetEncryptedFloat(key);
        PreferencesUtility::GetEncryptedInt(key);
        PreferencesUtility::GetEncryptedString(key);
        PreferencesUtility::GetEncryptedBool(key);
    });
    Refusable([&] {
        QUORIX::DateTime d = PreferencesUtility::ParseDateTime(value);
        if (d.kind != QUORIX::DateTimeKind::Local &&
            PreferencesUtility::ParseDateTime(PreferencesUtility::FormatDateTime(d)) != d)
            std::abort();
    });
    Refusable([&] {
        QUORIX::TimeSpan t = PreferencesUtility::ParseTimeSpan(value);
        if (PreferencesUtility::ParseTimeSpan(PreferencesUtility::FormatTimeSpan(t)) != t) std::abort();
    });
    return 0;
}
