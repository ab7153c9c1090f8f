/*
 * Keeps one component alive across scene loads and passes game events to the social SDK through
 * it. Awake claims the static instance and starts the SDK, whose answer comes back through a
 * callback that activates the app and logs game_started. The level events share one helper, which
 * drops them while the SDK is not initialised.
 */
#include "flow/FacebookAnalytics.h"

#include "platform/analytics/social_sdk.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

using engine::SocialSdk;

void FacebookAnalytics::Awake() {
    // The early return keeps a duplicate from replacing the instance or starting the SDK again.
    if (instance) {
        world().Destroy(&gameObject());
        return;
    }
    instance = engine::Ref<FacebookAnalytics>(this);
    world().DontDestroyOnLoad(&gameObject());
    FacebookInit();
}

void FacebookAnalytics::FacebookInit() {
    SocialSdk& sdk = SocialSdk::SharedInstance();
    // An SDK that is already up needs no callback: the app is activated here, and game_started is
    // not logged on this path.
    if (sdk.IsInitialized()) {
        engine::log::Info("App Activated");
        sdk.ActivateApp();
    } else {
        engine::log::Info("Init Called");
        // The SDK keeps its callbacks for the whole run; they reach whichever component is
        // registered when they arrive.
        sdk.Initialise(
            [] {
                if (instance) instance->InitCallback();
            },
            [](bool shown) {
                if (instance) instance->OnHideUnity(shown);
            });
    }
}

void FacebookAnalytics::InitCallback() {
    SocialSdk& sdk = SocialSdk::SharedInstance();
    if (!sdk.IsInitialized()) {
        engine::log::Info("Failed to Initialize the Facebook SDK");
        return;
    }
    sdk.ActivateApp();
    engine::log::Info("Init Called Successfully");
    LogGame_startedEvent();
}

// A time scale of 0 halts scaled game time while the game is hidden.
void FacebookAnalytics::OnHideUnity(bool isGameShown) { world().time().timeScale = isGameShown ? 1.f : 0.f; }

void FacebookAnalytics::LogGame_startedEvent() { SocialSdk::SharedInstance().LogAppEvent("game_started"); }

static void LogLevelEvent(const char* name, int levelNo) {
    SocialSdk& sdk = SocialSdk::SharedInstance();
    if (!sdk.IsInitialized()) return;
    engine::AnalyticsParams p;
    p["LevelNo"] = static_cast<std::int64_t>(levelNo);
    sdk.LogAppEvent(name, std::nullopt, p);
}

void FacebookAnalytics::LogLevelStartedEvent(int levelNo) { LogLevelEvent("LevelStarted", levelNo); }
void FacebookAnalytics::LogLevelCompleteEvent(int levelNo) { LogLevelEvent("LevelComplete", levelNo); }
void FacebookAnalytics::LogLevelFailedEvent(int levelNo) { LogLevelEvent("LevelFailed", levelNo); }
