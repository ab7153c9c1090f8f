// Penner easing curves by name ("linear", "easeInBack", "easeOutBounce", ...). Each maps the
// normalised time t in [0, 1] to the eased progress (0 at t = 0, 1 at t = 1; back and elastic
// curves overshoot).
#pragma once

#include <string_view>

namespace engine {

using EaseFn = float (*)(float t);

// The curve of that name, or null when there is none.
EaseFn FindEase(std::string_view name);
// The curve of that name; an unknown name logs once and gives linear.
EaseFn EaseByName(std::string_view name);
float Ease(std::string_view name, float t);

}  // namespace engine
