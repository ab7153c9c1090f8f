/*
 * Converts by checking type and range first and writes `out` only on success, so a caller's
 * default survives a refusal. The narrower conversions go through the wider ones.
 */
#include "platform/json/json_number.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace engine {

bool JsonToInt64(const nlohmann::json& v, int64_t& out) {
    // Tested first because the library also counts unsigned values as integers, and reading 2^64-1
    // as int64_t would wrap to -1.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<int64_t>();
        return true;
    }
    return false;
}

bool JsonToInt32(const nlohmann::json& v, int32_t& out) {
    int64_t wide = 0;
    if (!JsonToInt64(v, wide)) return false;
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(wide);
    return true;
}

bool JsonToDouble(const nlohmann::json& v, double& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

bool JsonToFloat(const nlohmann::json& v, float& out) {
    double d = 0;
    if (!JsonToDouble(v, d)) return false;
    // Compared as double before the cast, since converting a value beyond float's range is
    // undefined.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace engine
