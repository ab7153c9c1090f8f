/*
 * Turns each reported event into one JSON line and queues it in an EventLog, which holds it until
 * Update's tick, SendBufferNow or Shutdown writes it. The free functions at the end set the output
 * files and do the final flush for this client and the social SDK together.
 */
#include "platform/analytics/analytics_client.h"

#include "platform/analytics/analytics.h"
#include "platform/analytics/event_json.h"

namespace engine {

using analytics_detail::DumpLine;
using analytics_detail::ParamsToJson;

AnalyticsClient::AnalyticsClient() : log_("Analytics client"), now_(RealTimeSeconds) { log_.ResetTimer(now_()); }

AnalyticsClient::~AnalyticsClient() { log_.FlushQuietly(); }

AnalyticsClient& AnalyticsClient::SharedInstance() {
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::SetOutputPath(std::string path) { log_.SetPath(std::move(path)); }

// An empty function brings back the default clock. The interval restarts because readings of two
// different clocks cannot be subtracted from each other.
void AnalyticsClient::SetRealTimeSource(std::function<double()> nowSeconds) {
    now_ = nowSeconds ? std::move(nowSeconds) : std::function<double()>(RealTimeSeconds);
    log_.ResetTimer(now_());
}

void AnalyticsClient::ReportEvent(std::string_view eventName, const AnalyticsParams& parameters) {
    nlohmann::json j;
    j["time"] = UtcTimestamp();
    j["event"] = std::string(eventName);
    j["params"] = ParamsToJson(parameters);
    log_.Append(DumpLine(j));
}

bool AnalyticsClient::SendBufferNow() { return log_.Flush(); }

void AnalyticsClient::Update() { log_.Tick(now_()); }

void AnalyticsClient::Shutdown() { log_.Flush(); }

void ConfigureAnalyticsOutput(const std::string& dataDir) {
    // Without a data dir nothing is written (tests, tools): never into the working directory.
    if (dataDir.empty()) {
        // With an empty path each flush of waiting lines fails and keeps them in memory, up to the
        // buffer limit.
        SocialSdk::SharedInstance().SetOutputPath("");
        AnalyticsClient::SharedInstance().SetOutputPath("");
        return;
    }
    std::string base = dataDir + "/";
    SocialSdk::SharedInstance().SetOutputPath(base + kSocialEventsFileName);
    AnalyticsClient::SharedInstance().SetOutputPath(base + kClientEventsFileName);
}

// Lines that cannot be written here get one more silent try when the shared instances are
// destroyed at exit.
void ShutdownAnalytics() {
    SocialSdk::SharedInstance().Shutdown();
    AnalyticsClient::SharedInstance().Shutdown();
}

}  // namespace engine
