/*
 * Covers the game settings asset, the settings menu built on it and the opening of web links. The
 * settings object is a shared instance loaded on first use, so tests that supply their own JSON
 * rebuild the world and reset that instance before asking for it. Menu tests press buttons and
 * then look at stored preferences, audio, haptics or the opened addresses. Link tests start real
 * child processes through a substitute opener on PATH and check that none remains.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "audio/GameSettings.h"
#include "audio/SettingsManager.h"
#include "game/ui/hud_fixture.h"
#include "platform/scene/audio_components.h"

using namespace engine;
using QUORIX::GameSettings;

namespace {

// Adds a temporary content directory and a settings menu to the HUD fixture. Tests that do not
// call UseContent run on the fixture's default content.
class Settings : public hud_test::Fixture {
protected:
    // A world over a content dir holding only the given settings files.
    void UseContent(const std::vector<std::pair<std::string, std::string>>& files) {
        // The order matters: files are written first, the old world goes, the cached settings are
        // dropped, and only then is a world opened over the new directory. Settings kept from
        // before would hide the files just written.
        for (auto& [name, text] : files) content.Write("settings/" + name, text);
        w.reset();
        GameSettings::ResetForTests();
        w = std::make_unique<havoc_test::TestWorld>(content.str());
        InstallEngineSystems(world());
    }
    // Runs one frame before returning, because the menu applies the stored sound switch in its
    // first frame.
    QUORIX::SettingsManager* Menu() {
        auto* m = world().CreateObject("SettingsMenu")->AddComponent<QUORIX::SettingsManager>();
        w->Frames(1);
        return m;
    }
    havoc_test::TempDir content;
};

TEST_F(Settings, ShippedAssetLoadsCleanly) {
    // Drops anything logged during set-up, so the warning count below concerns the loading of the
    // asset.
    log.Clear();
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->SourceFile().find("game_settings.json"), std::string::npos);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(s->shareMessage, "Hey, Check this game out.");
    EXPECT_TRUE(s->developerPassword.IsSet()) << "the developer password is configured as a digest";
    EXPECT_FALSE(s->SoundStatus());
    EXPECT_FALSE(s->VibrateStatue());
}

TEST_F(Settings, MissingAssetGivesTheDefaultsWithOneInformationLineNamingTheType) {
    // A file is present but declares another type, and that counts as having no asset.
    UseContent({{"other.json", R"({"type": "Something"})"}});
    log.Clear();
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    // Stops the test here if the count is off, since the next lines index the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Lines()[0].text,
              "[SingletonScriptable<QUORIX.GameSettings>] An instance is needed in the scene and no existing "
              "instances were found, so a new instance will be created.");
    EXPECT_EQ(s->url_Android, GameSettings::kPlaceholderUrl);
    EXPECT_EQ(s->url_iOS_MoreGames, GameSettings::kPlaceholderUrl);
    EXPECT_EQ(s->shareMessage, "Hey, Check this game out.");
    EXPECT_EQ(s->adType, QUORIX::AdType::IronSourceMediation);
    EXPECT_FALSE(s->canShowAds);
    EXPECT_TRUE(s->products.empty());
    EXPECT_FALSE(s->developerPassword.IsSet());
    EXPECT_EQ(GameSettings::Instance(), s) << "one asset for the run";
    EXPECT_EQ(log.Lines().size(), 1u) << "said once";
}

TEST_F(Settings, TheQuittingWarningNamesTheTypesFullName) {
    ASSERT_NE(GameSettings::Instance(), nullptr);
    log.Clear();
    // Once quitting is announced, Instance returns null even though the object was already
    // created.
    QUORIX::SingletonScriptable::NotifyQuitting();
    EXPECT_EQ(GameSettings::Instance(), nullptr);
    // The quitting state is shared by the whole process. Left set, it would make Instance return
    // null in later tests.
    QUORIX::SingletonScriptable::ResetQuittingForTests();
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "[SingletonScriptable<QUORIX.GameSettings>] Instance will not be returned "
                        "because the application is quitting."),
              1);
}

TEST_F(Settings, MalformedAssetGivesTheDefaultsWithAWarningNamingTheFile) {
    // The JSON breaks off after a key, so the parse fails and the whole asset falls back to
    // defaults. A bad single field, as in the next test, costs only that field.
    UseContent({{"game_settings.json", R"({"type": "GameSettings", "url_Android": )"}});
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_GE(log.Count(LogLevel::Warning, "game_settings.json"), 1);
    EXPECT_EQ(s->url_Android, GameSettings::kPlaceholderUrl);
}

TEST_F(Settings, FieldsOfTheWrongKindKeepTheirDefaultsAndAreNamed) {
    // Mixes three faults with good data: a string where a bool belongs, an ad type that is not
    // accepted, and a misspelt key. Each must be reported by its path, while the good fields
    // around them are still taken.
    UseContent({{"game_settings.json", R"({"type": "GameSettings",
        "url_Android": "https://store.example.org/havoc", "canShowAds": "yes", "adType": "Banner",
        "useTestAds": true, "shareMesage": "typo",
        "products": [{"productName": "coins", "productType": "Consumable", "price": "0.99",
                      "storeSpecificIds": [{"store": "GooglePlay", "id": "g.coins"},
                                           {"store": "AppleAppStore", "id": "a.coins"}]}],
        "notifications": [{"title": "Hi", "message": "Come back"}],
        "notificationFireTimes": [3600, 7200.5]})"}});
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->url_Android, "https://store.example.org/havoc");
    EXPECT_FALSE(s->canShowAds);
    EXPECT_EQ(s->adType, QUORIX::AdType::IronSourceMediation);
    EXPECT_TRUE(s->useTestAds);
    EXPECT_EQ(log.Count(LogLevel::Warning, "/canShowAds"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "/adType"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "/shareMesage"), 1) << "unknown fields are named";
    ASSERT_EQ(s->products.size(), 1u);
    EXPECT_EQ(s->products[0].price, "0.99");
    // The JSON does not mention this flag; it comes out true for a product that lists store ids.
    EXPECT_TRUE(s->products[0].isEditingAdvanced);
    ASSERT_EQ(s->products[0].storeSpecificIds.size(), 2u);
    EXPECT_EQ(s->notificationFireTimes, (std::vector<double>{3600, 7200.5}));
}

TEST_F(Settings, SoundButtonPausesAndResumesAllAudio) {
    auto* menu = Menu();
    EXPECT_FALSE(audio_listener::paused()) << "a fresh run starts with sound";
    // Nothing is stored until the button is pressed, so a missing key has to read as sound on.
    EXPECT_FALSE(prefs::HasKey("Sound"));
    menu->ToggleSound();
    EXPECT_TRUE(audio_listener::paused());
    EXPECT_EQ(prefs::GetString("Sound"), "True") << "True means sound off";
    EXPECT_TRUE(GameSettings::Instance()->SoundStatus());
    menu->ToggleSound();
    EXPECT_FALSE(audio_listener::paused());
    EXPECT_EQ(prefs::GetString("Sound"), "False");
}

TEST_F(Settings, MenuFirstFrameAppliesTheSoundSwitchOfThisRun) {
    GameSettings::Instance()->SetSoundStatus(true);
    // Clears the pause by hand, so that only the menu's first frame can be what sets it again.
    audio_listener::SetPause(false);
    Menu();
    EXPECT_TRUE(audio_listener::paused()) << "a menu of a later scene keeps sound off";
}

TEST_F(Settings, VibrationButtonSwitchesHaptics) {
    // Run with haptics on and off beforehand, to show that the menu follows its own switch and not
    // the current haptics state.
    for (bool hapticsBefore : {true, false}) {
        SCOPED_TRACE(hapticsBefore);
        // Forgets the switch left by the previous round, so both rounds begin with vibration off.
        GameSettings::ResetForTests();
        haptics::SetEnabled(hapticsBefore);
        auto* menu = Menu();
        menu->ToggleVibrate();
        EXPECT_EQ(prefs::GetString("Vibrate"), "True") << "vibration starts off whatever the haptics switch says";
        // The meaning is the reverse of the sound switch: "True" turns haptics on here, whereas
        // for Sound it means muted.
        EXPECT_TRUE(haptics::Enabled());
        menu->ToggleVibrate();
        EXPECT_EQ(prefs::GetString("Vibrate"), "False");
        EXPECT_FALSE(haptics::Enabled());
    }
}

TEST_F(Settings, LinkButtonsOpenTheAndroidLinks) {
    // The raw string needs its own delimiter J because the text contains a closing parenthesis
    // followed by a quote, which would end a plain one early.
    UseContent({{"game_settings.json", R"J({"type": "GameSettings",
        "url_Android_PrivacyPolicy": "https://example.org/privacy", "url_iOS_PrivacyPolicy": "https://example.org/ios",
        "url_Android": "https://example.org/store", "url_Android_MoreGames": "javascript:alert(1)"})J"}});
    auto* menu = Menu();
    menu->OpenPrivacyPolicy();
    menu->OpenAppURL();
    menu->OpenMoreGames();
    // Two addresses for three presses: the iOS link is ignored and the javascript one is refused,
    // though it is named in the log.
    EXPECT_EQ(application::OpenedUrls(),
              (std::vector<std::string>{"https://example.org/privacy", "https://example.org/store"}))
        << "only web addresses are opened";
    EXPECT_TRUE(log.Contains("javascript:alert(1)"));
}

// The processes this test process has started that have not been reaped, with their state
// ('Z' for one that has ended but is left as a zombie).
std::vector<char> OwnChildren() {
    std::vector<char> states;
    const std::string self = std::to_string(::getpid());
    // Linux keeps one directory per process here, among other entries.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        // Entries that are not processes have no readable stat file, and a process may end between
        // the listing and the read. Both are passed over.
        if (!std::getline(in, line)) continue;
        // pid (comm) state ppid ...: comm may hold spaces, so read after its closing parenthesis.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        std::string ppid;
        // For a line such as "123 (sh) Z 45 ..." this reads state Z and parent 45.
        rest >> state >> ppid;
        if (ppid == self) states.push_back(state);
    }
    return states;
}

// A link press on the desktop: the system's opener (here a stand-in on PATH that exits with a
// given status, or none at all) is started and must not be left behind as a zombie.
class LinkPress : public Settings {
protected:
    void SetUp() override {
        // Copied into a string because setenv may invalidate the pointer getenv returned. PATH is
        // then narrowed to the temporary directory, so no opener installed on the machine can be
        // picked up.
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", bin.str().c_str(), 1);
        StartPlatform({false, ""});  // not headless: the opener is really started
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        // Back to headless, so tests that follow do not start real processes.
        StartPlatform({true, ""});
    }
    // The script names /bin/sh by its full path and uses only a shell builtin, so it runs even
    // with PATH narrowed. The mode change below is needed for it to be executable.
    void Opener(int exitStatus) {
        const std::string file = bin.Write("xdg-open", "#!/bin/sh\nexit " + std::to_string(exitStatus) + "\n");
        ::chmod(file.c_str(), 0755);
    }
    // Steps frames until every started opener has been reaped (at most a few seconds).
    void FramesUntilNoChildIsLeft() {
        // 500 rounds of 10 ms bound the wait at about five seconds. The frame gives the platform
        // its chance to reap, and the sleep gives the child time to end.
        for (int i = 0; i < 500 && !OwnChildren().empty(); ++i) {
            w->Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    havoc_test::TempDir bin;

private:
    std::string oldPath_;
};

TEST_F(LinkPress, EveryOpenerIsReapedOnceItHasEnded) {
    Opener(0);
    auto* menu = Menu();
    log.Clear();
    // No frame runs between the presses, so several openers can be outstanding at once and each
    // has to be reaped.
    for (int press = 0; press < 3; ++press) menu->OpenPrivacyPolicy();
    FramesUntilNoChildIsLeft();
    EXPECT_TRUE(OwnChildren().empty()) << "no opener is left behind, running or dead";
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "an opener that found a browser says nothing";
}

struct NoBrowserCase {
    const char* name;
    int exitStatus;  // -1: there is no opener at all
    const char* says;
};

// GoogleTest finds this by argument type and prints the case name in place of raw bytes.
void PrintTo(const NoBrowserCase& c, std::ostream* os) { *os << c.name; }

class LinkPressWithoutBrowser : public LinkPress, public ::testing::WithParamInterface<NoBrowserCase> {};

TEST_P(LinkPressWithoutBrowser, OneLineSaysSo) {
    // With -1 no script is written, the PATH directory stays empty and the start itself fails.
    if (GetParam().exitStatus >= 0) Opener(GetParam().exitStatus);
    auto* menu = Menu();
    log.Clear();
    menu->OpenPrivacyPolicy();
    // An exit status is known only after the child has ended and been reaped, so frames must run
    // before the log is read.
    FramesUntilNoChildIsLeft();
    EXPECT_TRUE(OwnChildren().empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Lines()[0].text.find("No browser could be started to open https://www.example.com/"),
              std::string::npos)
        << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find(GetParam().says), std::string::npos) << log.Lines()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Openers, LinkPressWithoutBrowser,
                         ::testing::Values(NoBrowserCase{"OpenerFindsNoBrowser", 3, "exited with status 3"},
                                           NoBrowserCase{"NoOpenerInstalled", -1, "could not be run"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, TestAdsServeTheSampleIdsOfOneNetworkOnly) {
    // A local object, so the shared settings stay untouched.
    GameSettings s;
    s.googleMobileAdsInterstitialAndroid = "my-interstitial";
    s.googleMobileAdsRewardedAndroid = "my-rewarded";
    s.googleMobileAdsBannerAndroid = "my-banner";
    s.ironSourceAppKeyAndroid = "my-key";
    s.appLovinMaxInterstitialAndroid = "max-i";
    s.appLovinMaxRewardedAndroid = "max-r";
    s.appLovinMaxBannerAndroid = "max-b";
    // The switch replaces the Google Mobile Ads ids and the ironSource key. The AppLovin MAX ids
    // stay as configured either way.
    for (bool test : {false, true}) {
        s.useTestAds = test;
        EXPECT_EQ(s.GoogleMobileAdsInterstitialAdUnitId(),
                  test ? GameSettings::kTestInterstitialId : "my-interstitial");
        EXPECT_EQ(s.GoogleMobileAdsRewardedAdUnitId(), test ? GameSettings::kTestRewardedId : "my-rewarded");
        EXPECT_EQ(s.GoogleMobileAdsBannerAdUnitId(), test ? GameSettings::kTestBannerId : "my-banner");
        EXPECT_EQ(s.IronSourceAppKey(), test ? GameSettings::kTestIronSourceAppKey : "my-key");
        EXPECT_EQ(s.AppLovinMaxInterstitialAdUnitId(), "max-i");
        EXPECT_EQ(s.AppLovinMaxRewardedAdUnitId(), "max-r");
        EXPECT_EQ(s.AppLovinMaxBannerAdUnitId(), "max-b");
    }
}

TEST_F(Settings, ShareImageNameUsesTheReportedProductName) {
    // The application name is static, so it is saved here and put back at the end for other tests.
    std::string before = GameSettings::ApplicationProductName();
    GameSettings s;
    // Set to a different name to prove that the image name ignores this field.
    s.productName = "Not this";
    GameSettings::SetApplicationProductName("Demo");
    EXPECT_EQ(s.ShareImageName(), "Demo.png");
    GameSettings::SetApplicationProductName(before);
}

TEST_F(Settings, FireTimeDelayAddsAllThreeParts) {
    // The fields run seconds, minutes, hours: 30 + 60 + 7200 = 7290 s.
    QUORIX::FireTime f{30, 1, 2};
    auto now = std::chrono::system_clock::now();
    EXPECT_EQ(f.DelayFrom(now) - now, std::chrono::hours(2) + std::chrono::minutes(1) + std::chrono::seconds(30));
    // Taken before the call, so the difference cannot fall below 7290 s. The upper bound allows
    // the call up to one second.
    auto before = std::chrono::system_clock::now();
    auto at = f.Delay();
    EXPECT_GE(at - before, std::chrono::seconds(7290));
    EXPECT_LT(at - before, std::chrono::seconds(7291));
}

TEST_F(Settings, StoreSpecificIdLookup) {
    using namespace QUORIX::InAppPurchase;
    Product p;
    p.productName = "coins";
    p.storeSpecificIds = {StoreSpecificId(Stores::GooglePlay, "g"), StoreSpecificId(Stores::AppleAppStore, "a")};
    ASSERT_NE(p.FindStoreSpecificId(Stores::AppleAppStore), nullptr);
    EXPECT_EQ(p.FindStoreSpecificId(Stores::AppleAppStore)->id, "a");
    EXPECT_EQ(p.FindStoreSpecificId(Stores::GooglePlay)->id, "g");
    // The second entry is not compared.
    p.storeSpecificIds = {StoreSpecificId(Stores::AppleAppStore, "a"), StoreSpecificId(Stores::AppleAppStore, "a2")};
    // When the first entry does not match, the second is returned whatever its store, so a Google
    // Play lookup yields the Apple id.
    EXPECT_EQ(p.FindStoreSpecificId(Stores::GooglePlay)->id, "a2");
    // A single entry for the other store: nothing to return, and nothing read past the list.
    p.storeSpecificIds = {StoreSpecificId(Stores::AppleAppStore, "a")};
    EXPECT_EQ(p.FindStoreSpecificId(Stores::GooglePlay), nullptr);
    // The log line carries the product name, so the incomplete product can be found.
    EXPECT_TRUE(log.Contains("coins"));
    p.storeSpecificIds.clear();
    EXPECT_EQ(p.FindStoreSpecificId(Stores::AppleAppStore), nullptr);
}

TEST_F(Settings, RandomNotificationDrawsEveryEntryAndCopesWithNone) {
    GameSettings s;
    // With an empty list the result is a blank notification and a warning, not an out-of-range
    // access.
    QUORIX::Notification n = s.GetRandomNotification();
    EXPECT_TRUE(n.title.empty() && n.message.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning, "no notifications"), 1);
    s.notifications = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    std::set<std::string> seen;
    // With even draws, the chance that 200 of them miss one of three entries is about 3 *
    // (2/3)^200, far too small to make the test flaky.
    for (int i = 0; i < 200; ++i) seen.insert(s.GetRandomNotification().title);
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(Settings, SwitchesAreNotReadFromTheAsset) {
    // Both switches are given as true and must still read false. The file's value is reported in
    // the same way as an unknown field.
    UseContent({{"game_settings.json", R"({"type": "GameSettings", "soundStatus": true, "vibrateStatus": true})"}});
    GameSettings* s = GameSettings::Instance();
    EXPECT_FALSE(s->SoundStatus());
    EXPECT_FALSE(s->VibrateStatue());
    EXPECT_EQ(log.Count(LogLevel::Warning, "/soundStatus"), 1);
}

}  // namespace
