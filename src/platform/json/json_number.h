// JSON numbers into the C++ types content fields hold, refusing what does not fit instead of
// wrapping or overflowing: 4294967297 is no 32-bit int, 2^64-1 is no negative number and 1e300
// is no float. Depends on nlohmann_json.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// An integer-valued JSON number (no fraction) within the 32-bit range.
bool JsonToInt32(const nlohmann::json& v, int32_t& out);
// Any integer-valued JSON number as a 64-bit int, when it fits.
bool JsonToInt64(const nlohmann::json& v, int64_t& out);
// Any JSON number within the range of a float (integers always are).
bool JsonToFloat(const nlohmann::json& v, float& out);
// Any JSON number (a parsed number always fits a double).
bool JsonToDouble(const nlohmann::json& v, double& out);

}  // namespace engine
