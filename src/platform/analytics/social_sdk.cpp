/*
 * Queues initialisations and visibility changes and delivers them from Update, while app events
 * become JSON lines in an EventLog. Events are accepted only after an Update has completed a
 * successful initialisation. Update runs the init callbacks first, then the visibility changes,
 * and ticks the log last.
 */
#include "platform/analytics/social_sdk.h"

#include "platform/analytics/event_json.h"
#include "platform/base/log.h"

namespace engine {

using analytics_detail::DumpLine;
using analytics_detail::ParamsToJson;

SocialSdk::SocialSdk() : log_("Social SDK"), now_(RealTimeSeconds) { log_.ResetTimer(now_()); }

SocialSdk::~SocialSdk() { log_.FlushQuietly(); }

SocialSdk& SocialSdk::SharedInstance() {
    static SocialSdk sdk;
    return sdk;
}

void SocialSdk::SetOutputPath(std::string path) { log_.SetPath(std::move(path)); }

void SocialSdk::SetRealTimeSource(std::function<double()> nowSeconds) {
    now_ = nowSeconds ? std::move(nowSeconds) : std::function<double()>(RealTimeSeconds);
    log_.ResetTimer(now_());
}

void SocialSdk::Initialise(InitCompleteCallback onInitComplete, HideGameCallback onHideGame) {
    initCallbacks_.push_back(std::move(onInitComplete));
    ++pendingInits_;
    // The latest non-empty hide callback replaces the one before; a call without one leaves it in
    // place.
    if (onHideGame) hideGame_ = std::move(onHideGame);
}

void SocialSdk::ActivateApp() {
    if (!initialized_) {
        log::WarningOnce("social-sdk-activate", "Social SDK: ActivateApp before initialisation is ignored");
        return;
    }
    nlohmann::json j;
    j["time"] = UtcTimestamp();
    j["call"] = "activateApp";
    log_.Append(DumpLine(j));
}

void SocialSdk::LogAppEvent(std::string_view eventName, std::optional<double> valueToSum,
                            std::optional<AnalyticsParams> parameters) {
    if (!initialized_) {
        log::WarningOnce("social-sdk-event", "Social SDK: app events before initialisation are ignored");
        return;
    }
    nlohmann::json j;
    j["time"] = UtcTimestamp();
    j["call"] = "logAppEvent";
    j["event"] = std::string(eventName);
    // The key is written even without a value, as null, so each event line has the same keys.
    j["valueToSum"] = valueToSum ? nlohmann::json(*valueToSum) : nlohmann::json(nullptr);
    // Absent parameters give null, while an empty map gives an empty object.
    j["params"] = parameters ? ParamsToJson(*parameters) : nlohmann::json(nullptr);
    log_.Append(DumpLine(j));
}

void SocialSdk::NotifyGameShown(bool isGameShown) { visibilityChanges_.push_back(isGameShown); }

void SocialSdk::Update() {
    // Take the queues first: a callback may start another initialisation or change visibility,
    // and that belongs to the next frame.
    if (pendingInits_ > 0) {
        // Set before the callbacks run, so they can already log events. All waiting
        // initialisations share this one outcome, and a later failure does not undo an earlier
        // success.
        if (!initFails_) initialized_ = true;
        pendingInits_ = 0;
        std::vector<InitCompleteCallback> callbacks;
        callbacks.swap(initCallbacks_);
        for (auto& cb : callbacks) {
            if (cb) cb();
        }
    }
    if (!visibilityChanges_.empty()) {
        std::vector<bool> changes;
        changes.swap(visibilityChanges_);
        // The copy keeps the running function alive if it calls Initialise with a new hide
        // callback; the rest of this batch still goes to the old one.
        HideGameCallback hide = hideGame_;
        for (bool shown : changes) {
            if (hide) hide(shown);
        }
    }
    log_.Tick(now_());
}

bool SocialSdk::SendBufferNow() { return log_.Flush(); }

void SocialSdk::Shutdown() { log_.Flush(); }

}  // namespace engine
