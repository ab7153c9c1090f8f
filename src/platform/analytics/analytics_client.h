// The mobile analytics client: report an event with parameters; send the event buffer now.
//
// Needs no set-up from game code. This build writes what it would send as JSON lines to
// "<data dir>/analytics-client.jsonl" (see EventLog for buffering and failures), the same in
// headless runs. Each line has "time" (UTC), "event" and "params" (an object, possibly empty).
// Main thread only. Depends on engine_base.
#pragma once

#include "platform/analytics/event_log.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class AnalyticsClient {
public:
    AnalyticsClient();
    ~AnalyticsClient();  // writes what is still waiting, silently
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // The client's shared instance, configured by the app with the data dir.
    static AnalyticsClient& SharedInstance();

    void SetOutputPath(std::string path);
    void SetRealTimeSource(std::function<double()> nowSeconds);

    void ReportEvent(std::string_view eventName, const AnalyticsParams& parameters = {});
    // Writes the buffered events now; true when none is left waiting.
    bool SendBufferNow();
    // Once per frame: flushes every 30 s of real time.
    void Update();
    // At quit: writes what is waiting.
    void Shutdown();

    std::size_t PendingEventCount() const { return log_.PendingCount(); }

private:
    EventLog log_;
    std::function<double()> now_;
};

}  // namespace engine
