/*
 * Turns the settings asset's JSON into a GameSettings object and serves the values derived from
 * it. The codecs at the top read notification, store id and product rows; LoadFrom passes its
 * fields through ReadField, which replaces a field on success and otherwise keeps it, and gathers
 * the messages in one LoadContext that is logged at the end. Enum names must be declared before an
 * enum field is read, so Instance and LoadFrom both start with that. The two run-time switches go
 * the other way: their setters update the member and write the preferences store, and LoadFrom
 * refuses them.
 */
#include "audio/GameSettings.h"

#include <cmath>
#include <mutex>

#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/world.h"
#include "platform/crypto/crypto.h"
#include "platform/json/json_text.h"
#include "platform/scene/services.h"

namespace engine {

// Both keys are optional, and an absent one leaves that member of `out` as it was. After a failure
// `out` may be half filled, so a caller that must keep its old value reads into a copy, as
// ReadField does.
template <>
struct FieldCodec<QUORIX::Notification> {
    static std::string TypeName() { return "notification {title, message}"; }
    static bool Read(const Json& j, QUORIX::Notification& out, LoadContext& ctx) {
        if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
        bool ok = true;
        for (auto& [k, v] : j.items()) {
            LoadContext::Scope s(ctx, k);
            // The read stands to the left of `&& ok` so that it still runs after an earlier
            // failure. With the order swapped, a bad title would hide the report on a bad message.
            if (k == "title") ok = FieldCodec<std::string>::Read(v, out.title, ctx) && ok;
            else if (k == "message") ok = FieldCodec<std::string>::Read(v, out.message, ctx) && ok;
            else ok = ctx.Error("unknown key \"" + k + "\" of a notification (title, message)");
        }
        return ok;
    }
};

// A default-made entry without a "store" key stays a GooglePlay one, since absent keys change
// nothing.
template <>
struct FieldCodec<QUORIX::InAppPurchase::StoreSpecificId> {
    static std::string TypeName() { return "store id {store, id}"; }
    static bool Read(const Json& j, QUORIX::InAppPurchase::StoreSpecificId& out, LoadContext& ctx) {
        if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
        bool ok = true;
        for (auto& [k, v] : j.items()) {
            LoadContext::Scope s(ctx, k);
            // Reading the store relies on the names given to DeclareEnum in DeclareSettingsEnums.
            if (k == "store") ok = FieldCodec<QUORIX::InAppPurchase::Stores>::Read(v, out.store, ctx) && ok;
            else if (k == "id") ok = FieldCodec<std::string>::Read(v, out.id, ctx) && ok;
            else ok = ctx.Error("unknown key \"" + k + "\" of a store id (store, id)");
        }
        return ok;
    }
};

// The order of "storeSpecificIds" in the content matters, because FindStoreSpecificId picks by
// position. A single bad member makes the whole product fail, but the loop goes on so that the
// other bad keys are reported in the same run.
template <>
struct FieldCodec<QUORIX::InAppPurchase::Product> {
    static std::string TypeName() { return "product"; }
    static bool Read(const Json& j, QUORIX::InAppPurchase::Product& out, LoadContext& ctx) {
        using namespace QUORIX::InAppPurchase;
        if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
        bool ok = true;
        for (auto& [k, v] : j.items()) {
            LoadContext::Scope s(ctx, k);
            if (k == "productName") ok = FieldCodec<std::string>::Read(v, out.productName, ctx) && ok;
            else if (k == "productType") ok = FieldCodec<ProductType>::Read(v, out.productType, ctx) && ok;
            else if (k == "price") ok = FieldCodec<std::string>::Read(v, out.price, ctx) && ok;
            else if (k == "description") ok = FieldCodec<std::string>::Read(v, out.description, ctx) && ok;
            else if (k == "storeSpecificIds")
                ok = FieldCodec<std::vector<StoreSpecificId>>::Read(v, out.storeSpecificIds, ctx) && ok;
            else if (k == "isEditingAdvanced") ok = FieldCodec<bool>::Read(v, out.isEditingAdvanced, ctx) && ok;
            else
                ok = ctx.Error("unknown key \"" + k +
                               "\" of a product (productName, productType, price, description, storeSpecificIds, "
                               "isEditingAdvanced)");
        }
        return ok;
    }
};

}  // namespace engine

namespace QUORIX {

namespace {

// Ties the names used in content to the enum values, once per process however many threads or
// callers arrive. The numbers must match the enum declarations in the header; a new enumerator
// needs an entry here as well.
void DeclareSettingsEnums() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine::DeclareEnum<AdType>(
            "AdType", {{"IronSourceMediation", 0}, {"AppLovin", 1}, {"AppLovinMax", 2}, {"GoogleAdMob", 3}});
        engine::DeclareEnum<InAppPurchase::ProductType>("ProductType",
                                                        {{"Consumable", 0}, {"NonConsumable", 1}, {"Subscription", 2}});
        engine::DeclareEnum<InAppPurchase::Stores>("Stores", {{"GooglePlay", 0}, {"AppleAppStore", 1}});
    });
}

// Holds the one copy of the reported name behind the static getter and setter. Being a
// function-local static, it is built on first use and so is ready even for a call made during
// static initialisation.
std::string& ReportedProductName() {
    static std::string name = "Gallery Havoc";
    return name;
}

const char* BoolText(bool b) { return b ? "True" : "False"; }

// A field of the asset whose value is the wrong kind keeps its default; `read` reports why.
template <class F>
void ReadField(const nlohmann::json& json, const char* key, F& field, engine::LoadContext& ctx) {
    // An absent key is no error: the field silently keeps its default.
    auto it = json.find(key);
    if (it == json.end()) return;
    engine::LoadContext::Scope scope(ctx, key);
    // The codec works on a copy, so a list or struct that fails halfway never reaches the field.
    F value = field;
    bool ok = false;
    try {
        ok = engine::FieldCodec<F>::Read(*it, value, ctx);
    } catch (const nlohmann::json::exception& e) {
        // A JSON library exception becomes an ordinary error here, so one bad value does not stop
        // the fields after it from being read.
        ok = ctx.Error("expected " + engine::FieldCodec<F>::TypeName() + " (" + engine::JsonLibraryMessage(e) + ")");
    }
    if (ok) field = std::move(value);
    else if (!ctx.errors.empty()) ctx.errors.back() += " (the default is kept)";
}

// Fills a fresh digest and copies it to `out` only after the three parts pass together, so a bad
// salt cannot end up beside a good hash. An absent key leaves `out` untouched.
void ReadPassword(const nlohmann::json& json, PasswordDigest& out, engine::LoadContext& ctx) {
    auto it = json.find("developerPassword");
    if (it == json.end()) return;
    engine::LoadContext::Scope scope(ctx, "developerPassword");
    if (!it->is_object()) {
        ctx.Error("expected {\"salt\": hex, \"hash\": hex, \"iterations\": int}, found " + engine::JsonTypeName(*it));
        return;
    }
    PasswordDigest d;
    ReadField(*it, "salt", d.saltHex, ctx);
    ReadField(*it, "hash", d.hashHex, ctx);
    ReadField(*it, "iterations", d.iterations, ctx);
    auto hash = engine::crypto::DecodeHex(d.hashHex);
    // The salt must be non-empty hex, and the hash must decode to exactly kPasswordHashBytes; 32
    // bytes are 64 hex digits. The empty salt has its own test, so the outcome does not depend on
    // how DecodeHex treats an empty text.
    if (!engine::crypto::DecodeHex(d.saltHex) || d.saltHex.empty() || !hash ||
        hash.value.size() != PasswordDigest::kPasswordHashBytes || d.iterations < 1) {
        ctx.Error("the developer password digest needs a hex salt, a 32-byte hex hash and iterations of at least 1");
        return;
    }
    out = d;
}

}  // namespace

std::chrono::system_clock::time_point FireTime::Delay() const { return DelayFrom(std::chrono::system_clock::now()); }

// Sums the three delays in seconds: 30 s, 2 min and 1 h give 30 + 120 + 3600 = 3750 s after `now`.
// A negative sum gives a moment before `now`.
std::chrono::system_clock::time_point FireTime::DelayFrom(std::chrono::system_clock::time_point now) const {
    double seconds = delaySeconds + delayMinutes * 60.0 + delayHours * 3600.0;
    // NaN or infinity cannot be converted to the clock's integer ticks, so such a sum counts as no
    // delay.
    if (!std::isfinite(seconds)) seconds = 0;
    auto d = std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    return now + d;
}

namespace InAppPurchase {

// The result points into storeSpecificIds and is valid only until that list changes or the product
// goes away. With GooglePlay first and AppleAppStore second, asking for AppleAppStore skips entry
// 0 and returns entry 1; with a lone GooglePlay entry the same question gives null.
const StoreSpecificId* Product::FindStoreSpecificId(Stores store) const {
    if (!storeSpecificIds.empty() && storeSpecificIds[0].store == store) return &storeSpecificIds[0];
    if (storeSpecificIds.size() > 1) return &storeSpecificIds[1];
    // The key holds the product name but not the store, so a product shares one key across the
    // stores asked for.
    engine::log::WarningOnce(
        "FindStoreSpecificId:" + productName,
        "Product \"" + productName + "\" has no store id for " + engine::EnumToString(store) + "; none is returned.");
    return nullptr;
}

}  // namespace InAppPurchase

GameSettings* GameSettings::Instance() {
    // Declared before the base is asked, so the names are known even when no asset is read and
    // LoadFrom does not run.
    DeclareSettingsEnums();
    // No asset found: the base's information line says a new one is made with the defaults; a
    // file that could not be read has been named by its own warning already.
    return SingletonScriptableT<GameSettings>::Instance();
}

// The stored text follows the paused flag, so "True" under "Sound" means silence. The audio itself
// is not touched; SettingsManager::ToggleSound pauses the listener separately.
void GameSettings::SetSoundStatus(bool paused) {
    soundStatus = paused;
    engine::prefs::SetString("Sound", BoolText(soundStatus));
}

// Here "True" means on, the opposite sense to "Sound". The haptics library has to be switched by
// the caller.
void GameSettings::SetVibrateStatue(bool on) {
    vibrateStatus = on;
    engine::prefs::SetString("Vibrate", BoolText(vibrateStatus));
}

// Uses the reported name, not the asset's `productName` field; unless the name has been set, this
// gives "Gallery Havoc.png".
std::string GameSettings::ShareImageName() const { return ApplicationProductName() + ".png"; }

// The four getters from here on choose between the sample identifier and the Android field. The
// iOS fields are loaded from the asset but are not consulted here.
std::string GameSettings::GoogleMobileAdsInterstitialAdUnitId() const {
    return useTestAds ? kTestInterstitialId : googleMobileAdsInterstitialAndroid;
}
std::string GameSettings::GoogleMobileAdsRewardedAdUnitId() const {
    return useTestAds ? kTestRewardedId : googleMobileAdsRewardedAndroid;
}
std::string GameSettings::GoogleMobileAdsBannerAdUnitId() const {
    return useTestAds ? kTestBannerId : googleMobileAdsBannerAndroid;
}
std::string GameSettings::IronSourceAppKey() const {
    return useTestAds ? kTestIronSourceAppKey : ironSourceAppKeyAndroid;
}

Notification GameSettings::GetRandomNotification() const {
    // Must come before the draw: with an empty list there is no valid index to return.
    if (notifications.empty()) {
        engine::log::WarningOnce("GameSettings:notifications",
                                 "GameSettings: no notifications are configured; an empty one is returned.");
        return {};
    }
    // The index is used unchecked, so this relies on Range leaving out its upper bound: three
    // entries must give 0, 1 or 2.
    int i = engine::SharedRandom().Range(0, static_cast<int>(notifications.size()));
    return notifications[static_cast<size_t>(i)];
}

const std::string& GameSettings::ApplicationProductName() { return ReportedProductName(); }
// Changes the shared string in place, so a reference obtained earlier from ApplicationProductName
// shows the new name too.
void GameSettings::SetApplicationProductName(std::string name) { ReportedProductName() = std::move(name); }

// Fields are overwritten one by one on the current object, so a key absent from `json` keeps
// whatever the object held before the call.
bool GameSettings::LoadFrom(const nlohmann::json& json, const std::string& file) {
    DeclareSettingsEnums();
    if (!json.is_object()) {
        engine::log::Warning(file + ": a GameSettings asset must be a JSON object; the defaults are used.");
        return false;
    }
    engine::LoadContext ctx;
    // May be null when no world exists; the shareImage step below tests for that.
    ctx.world = engine::World::Current();
    ctx.file = file;
    ReadField(json, "url_Android_PrivacyPolicy", url_Android_PrivacyPolicy, ctx);
    ReadField(json, "url_iOS_PrivacyPolicy", url_iOS_PrivacyPolicy, ctx);
    ReadField(json, "url_Android", url_Android, ctx);
    ReadField(json, "url_iOS", url_iOS, ctx);
    ReadField(json, "url_Android_MoreGames", url_Android_MoreGames, ctx);
    ReadField(json, "url_iOS_MoreGames", url_iOS_MoreGames, ctx);
    // An explicit null is treated like an absent key and leaves the image alone without a warning.
    if (auto it = json.find("shareImage"); it != json.end() && !it->is_null()) {
        if (ctx.world) {
            ReadField(json, "shareImage", shareImage, ctx);
        } else {
            engine::LoadContext::Scope scope(ctx, "shareImage");
            ctx.Error("textures can only be loaded while a world exists (the default is kept)");
        }
    }
    ReadField(json, "shareMessage", shareMessage, ctx);
    ReadField(json, "bundleIdentifier", bundleIdentifier, ctx);
    // Sets the asset's field only; the name returned by ApplicationProductName does not change.
    ReadField(json, "productName", productName, ctx);
    ReadField(json, "canShowAds", canShowAds, ctx);
    ReadField(json, "adType", adType, ctx);
    ReadField(json, "useTestAds", useTestAds, ctx);
    ReadField(json, "googleMobileAdsInterstitialAndroid", googleMobileAdsInterstitialAndroid, ctx);
    ReadField(json, "googleMobileAdsRewardedAndroid", googleMobileAdsRewardedAndroid, ctx);
    ReadField(json, "googleMobileAdsBannerAndroid", googleMobileAdsBannerAndroid, ctx);
    ReadField(json, "googleMobileAdsInterstitialiOS", googleMobileAdsInterstitialiOS, ctx);
    ReadField(json, "googleMobileAdsRewardediOS", googleMobileAdsRewardediOS, ctx);
    ReadField(json, "googleMobileAdsBanneriOS", googleMobileAdsBanneriOS, ctx);
    ReadField(json, "appLovinSdkKey", appLovinSdkKey, ctx);
    ReadField(json, "ironSourceAppKeyAndroid", ironSourceAppKeyAndroid, ctx);
    ReadField(json, "ironSourceAppKeyiOS", ironSourceAppKeyiOS, ctx);
    ReadField(json, "ironSourceAndroidGoogleAppKey", ironSourceAndroidGoogleAppKey, ctx);
    ReadField(json, "appLovinMaxSdkKey", appLovinMaxSdkKey, ctx);
    ReadField(json, "appLovinMaxInterstitialAndroid", appLovinMaxInterstitialAndroid, ctx);
    ReadField(json, "appLovinMaxRewardedAndroid", appLovinMaxRewardedAndroid, ctx);
    ReadField(json, "appLovinMaxBannerAndroid", appLovinMaxBannerAndroid, ctx);
    ReadField(json, "appLovinMaxInterstitialiOS", appLovinMaxInterstitialiOS, ctx);
    ReadField(json, "appLovinMaxRewardediOS", appLovinMaxRewardediOS, ctx);
    ReadField(json, "appLovinMaxBanneriOS", appLovinMaxBanneriOS, ctx);
    // The list is replaced as a whole or not at all: if its codec reports failure, the earlier
    // products stay.
    ReadField(json, "products", products, ctx);
    ReadField(json, "notifications", notifications, ctx);
    ReadField(json, "notificationFireTimes", notificationFireTimes, ctx);
    ReadPassword(json, developerPassword, ctx);
    // The switches are run-time state, never read from the asset.
    for (const char* k : {"soundStatus", "vibrateStatus"})
        if (json.contains(k)) {
            // Both keys are also in kKnown, so each gets this message and not a second one as an
            // unknown field.
            engine::LoadContext::Scope scope(ctx, k);
            ctx.Error("is run-time state and not read from the asset");
        }
    // Must be kept in step with the reads above: a field that is read but not listed here would be
    // loaded and still reported as ignored. "type" and "comment" are accepted without being read.
    static const char* const kKnown[] = {"type",
                                         "comment",
                                         "url_Android_PrivacyPolicy",
                                         "url_iOS_PrivacyPolicy",
                                         "url_Android",
                                         "url_iOS",
                                         "url_Android_MoreGames",
                                         "url_iOS_MoreGames",
                                         "shareImage",
                                         "shareMessage",
                                         "bundleIdentifier",
                                         "productName",
                                         "canShowAds",
                                         "adType",
                                         "useTestAds",
                                         "googleMobileAdsInterstitialAndroid",
                                         "googleMobileAdsRewardedAndroid",
                                         "googleMobileAdsBannerAndroid",
                                         "googleMobileAdsInterstitialiOS",
                                         "googleMobileAdsRewardediOS",
                                         "googleMobileAdsBanneriOS",
                                         "appLovinSdkKey",
                                         "ironSourceAppKeyAndroid",
                                         "ironSourceAppKeyiOS",
                                         "ironSourceAndroidGoogleAppKey",
                                         "appLovinMaxSdkKey",
                                         "appLovinMaxInterstitialAndroid",
                                         "appLovinMaxRewardedAndroid",
                                         "appLovinMaxBannerAndroid",
                                         "appLovinMaxInterstitialiOS",
                                         "appLovinMaxRewardediOS",
                                         "appLovinMaxBanneriOS",
                                         "products",
                                         "notifications",
                                         "notificationFireTimes",
                                         "developerPassword",
                                         "soundStatus",
                                         "vibrateStatus"};
    // Catches misspelt keys, which the reads above would pass over in silence as absent ones.
    for (auto& [k, v] : json.items()) {
        bool known = false;
        for (const char* n : kKnown) known = known || k == n;
        if (!known) {
            engine::LoadContext::Scope scope(ctx, k);
            ctx.Error("unknown GameSettings field (ignored)");
        }
    }
    // Logged only now, so problems with known fields come before the unknown keys.
    for (auto& e : ctx.errors) engine::log::Warning("GameSettings: " + e);
    // Not reached for a non-object, so SourceFile then keeps its earlier value.
    sourceFile_ = file;
    return true;
}

}  // namespace QUORIX
