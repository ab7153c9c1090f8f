// GameSettings: the game's settings asset (content/settings/game_settings.json, {"type":
// "GameSettings", ...}), reached through GameSettings::Instance(). It carries the app's links, the
// share text, the ad configuration, the product catalogue, local-notification texts and the
// developer password's digest, and keeps the two run-time switches of the settings menu (sound
// paused, vibration on), which it writes to the preferences store as "True"/"False" texts.
//
// A missing settings file, or one that cannot be parsed, leaves every value at its default and
// logs one warning naming the file; a field with a value of the wrong kind keeps its default and
// is named in a warning (file, field).
// Depends on the kit's settings-asset singleton, the preferences store and the resource store.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/PasswordDigest.h"
#include "kit/Singleton.h"
#include "platform/core/resources.h"

namespace QUORIX {

enum class AdType { IronSourceMediation = 0, AppLovin = 1, AppLovinMax = 2, GoogleAdMob = 3 };

struct Notification {
    std::string title;
    std::string message;
};

struct FireTime {
    double delaySeconds = 0;
    double delayMinutes = 0;
    double delayHours = 0;

    // Now (local wall clock) plus the three delays.
    std::chrono::system_clock::time_point Delay() const;
    // The same from a given moment (tests, callers that already read the clock).
    std::chrono::system_clock::time_point DelayFrom(std::chrono::system_clock::time_point now) const;
};

namespace InAppPurchase {

enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };
enum class Stores { GooglePlay = 0, AppleAppStore = 1 };

struct StoreSpecificId {
    Stores store = Stores::GooglePlay;
    std::string id;

    StoreSpecificId() = default;
    StoreSpecificId(Stores s, std::string i) : store(s), id(std::move(i)) {}
};

struct Product {
    std::string productName;
    ProductType productType = ProductType::Consumable;
    std::string price;
    std::string description;
    std::vector<StoreSpecificId> storeSpecificIds;
    bool isEditingAdvanced = true;

    // The first id if it is for `store`, otherwise the second one (not compared). A product
    // without such an entry gives null (with a warning) instead of reading past the list.
    const StoreSpecificId* FindStoreSpecificId(Stores store) const;
};

}  // namespace InAppPurchase

class GameSettings : public SingletonScriptableT<GameSettings> {
public:
    static constexpr const char* kAssetType = "GameSettings";
    static constexpr const char* kFullName = "QUORIX.GameSettings";
    static constexpr const char* kPlaceholderUrl = "https://www.example.com/";

    // The asset (loaded on first use), or null once the application is quitting.
    static GameSettings* Instance();

    std::string url_Android_PrivacyPolicy = kPlaceholderUrl;
    std::string url_iOS_PrivacyPolicy = kPlaceholderUrl;
    std::string url_Android = kPlaceholderUrl;
    std::string url_iOS = kPlaceholderUrl;
    std::string url_Android_MoreGames = kPlaceholderUrl;
    std::string url_iOS_MoreGames = kPlaceholderUrl;
    std::shared_ptr<engine::Texture> shareImage;
    std::string shareMessage = "Hey, Check this game out.";
    std::string bundleIdentifier;
    std::string productName;
    bool canShowAds = false;
    AdType adType = AdType::IronSourceMediation;
    bool useTestAds = false;
    std::string googleMobileAdsInterstitialAndroid;
    std::string googleMobileAdsRewardedAndroid;
    std::string googleMobileAdsBannerAndroid;
    std::string googleMobileAdsInterstitialiOS;
    std::string googleMobileAdsRewardediOS;
    std::string googleMobileAdsBanneriOS;
    std::string appLovinSdkKey;
    std::string ironSourceAppKeyAndroid;
    std::string ironSourceAppKeyiOS;
    std::string ironSourceAndroidGoogleAppKey;
    std::string appLovinMaxSdkKey;
    std::string appLovinMaxInterstitialAndroid;
    std::string appLovinMaxRewardedAndroid;
    std::string appLovinMaxBannerAndroid;
    std::string appLovinMaxInterstitialiOS;
    std::string appLovinMaxRewardediOS;
    std::string appLovinMaxBanneriOS;
    std::vector<InAppPurchase::Product> products;
    std::vector<Notification> notifications;
    std::vector<double> notificationFireTimes;
    // The developer options' password ("developerPassword": {"salt", "hash", "iterations"}).
    PasswordDigest developerPassword;

    // Sound paused (true = sound off). Setting it writes "Sound".
    bool SoundStatus() const { return soundStatus; }
    void SetSoundStatus(bool paused);
    // Vibration on. Setting it writes "Vibrate".
    bool VibrateStatue() const { return vibrateStatus; }
    void SetVibrateStatue(bool on);

    const std::string& PrivacyPolicy() const { return url_Android_PrivacyPolicy; }
    const std::string& AppUrl() const { return url_Android; }
    const std::string& MoreGames() const { return url_Android_MoreGames; }
    // "<product name>.png", with the product name the application reports.
    std::string ShareImageName() const;
    std::string GoogleMobileAdsInterstitialAdUnitId() const;
    std::string GoogleMobileAdsRewardedAdUnitId() const;
    std::string GoogleMobileAdsBannerAdUnitId() const;
    std::string IronSourceAppKey() const;
    const std::string& AppLovinMaxInterstitialAdUnitId() const { return appLovinMaxInterstitialAndroid; }
    const std::string& AppLovinMaxRewardedAdUnitId() const { return appLovinMaxRewardedAndroid; }
    const std::string& AppLovinMaxBannerAdUnitId() const { return appLovinMaxBannerAndroid; }

    // A notification drawn uniformly at random; an empty one (with a warning) when there are none.
    Notification GetRandomNotification() const;

    // The product name the application reports (the window title's name unless set).
    static const std::string& ApplicationProductName();
    static void SetApplicationProductName(std::string name);

    // Reads the asset's JSON. Fields of the wrong kind keep their defaults and are logged with
    // the file; always true for an object (a partly bad asset is still the asset).
    bool LoadFrom(const nlohmann::json& json, const std::string& file);
    // The file the asset was read from ("" for the defaults).
    const std::string& SourceFile() const { return sourceFile_; }

    // The networks' published sample identifiers, served with useTestAds.
    static constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
    static constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";
    static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kTestIronSourceAppKey = "85460dcd";

private:
    // Not part of the saved asset: each run starts with sound playing and vibration off.
    bool soundStatus = false;
    bool vibrateStatus = false;
    std::string sourceFile_;
};

}  // namespace QUORIX
