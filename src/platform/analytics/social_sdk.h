// The social network's app-events SDK, as the game sees it: initialise with callbacks, activate
// the app, log app events with parameters, and a hide-game callback for the SDK's own screens.
//
// This build has no network service behind it: what the SDK would send is written as JSON lines
// to "<data dir>/analytics-social.jsonl" (see EventLog for buffering and failures), the same in
// headless runs. Each line has "time" (UTC), "call" ("activateApp" or "logAppEvent"), and for an
// app event "event", "valueToSum" (null when none) and "params" (null when none).
// Callbacks are delivered on the main thread during the next Update, never inside the call that
// caused them, as the platform SDKs do. Main thread only. Depends on engine_base.
#pragma once

#include "platform/analytics/event_log.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SocialSdk {
public:
    using InitCompleteCallback = std::function<void()>;
    using HideGameCallback = std::function<void(bool isGameShown)>;

    SocialSdk();
    ~SocialSdk();  // writes what is still waiting, silently
    SocialSdk(const SocialSdk&) = delete;
    SocialSdk& operator=(const SocialSdk&) = delete;

    // The process-wide SDK, configured by the app with the data dir.
    static SocialSdk& SharedInstance();

    void SetOutputPath(std::string path);
    // Replaces the real-time clock (seconds) used for the periodic flush; tests step their own.
    void SetRealTimeSource(std::function<double()> nowSeconds);

    bool IsInitialized() const { return initialized_; }
    // Starts initialisation; `onInitComplete` runs on the next Update whether it worked or not
    // (check IsInitialized there). `onHideGame` is kept for the SDK's screens (NotifyGameShown).
    void Initialise(InitCompleteCallback onInitComplete, HideGameCallback onHideGame = {});
    // Reports an app activation. Ignored with one warning before a successful initialisation.
    void ActivateApp();
    // Logs an app event. Ignored with one warning before a successful initialisation.
    void LogAppEvent(std::string_view eventName, std::optional<double> valueToSum = std::nullopt,
                     std::optional<AnalyticsParams> parameters = std::nullopt);

    // The SDK's own screens hid (false) or revealed (true) the game; the hide-game callback gets
    // it on the next Update.
    void NotifyGameShown(bool isGameShown);
    // Makes later initialisations fail (as with no network or a missing app id).
    void SetInitialisationFails(bool fails) { initFails_ = fails; }

    // Once per frame: delivers callbacks and flushes every 30 s of real time.
    void Update();
    // Writes waiting events now; true when none is left waiting.
    bool SendBufferNow();
    // At quit: writes what is waiting.
    void Shutdown();

    std::size_t PendingEventCount() const { return log_.PendingCount(); }

private:
    EventLog log_;
    std::function<double()> now_;
    bool initialized_ = false;
    bool initFails_ = false;
    int pendingInits_ = 0;
    std::vector<InitCompleteCallback> initCallbacks_;
    HideGameCallback hideGame_;
    std::vector<bool> visibilityChanges_;
};

}  // namespace engine
