// Internal to the analytics piece: turns event parameters into JSON.
#pragma once

#include "platform/analytics/event_log.h"

#include <nlohmann/json.hpp>

namespace engine::analytics_detail {

inline nlohmann::json ParamsToJson(const AnalyticsParams& params) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& param : params) {
        const auto& name = param.first;  // not a structured binding: clang 14 cannot capture those
        std::visit([&](const auto& v) { out[name] = v; }, param.second);
    }
    return out;
}

// Text that is not valid UTF-8 is written with replacement characters rather than failing the
// whole line.
inline std::string DumpLine(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine::analytics_detail
