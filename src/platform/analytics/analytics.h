// The two analytics services together: the social network SDK and the mobile analytics client,
// and where their output goes.
#pragma once

#include "platform/analytics/analytics_client.h"
#include "platform/analytics/social_sdk.h"

#include <string>

namespace engine {

constexpr const char* kSocialEventsFileName = "analytics-social.jsonl";
constexpr const char* kClientEventsFileName = "analytics-client.jsonl";

// Points both shared services at their files in `dataDir`.
void ConfigureAnalyticsOutput(const std::string& dataDir);
// At quit: both shared services write what is waiting.
void ShutdownAnalytics();

}  // namespace engine
