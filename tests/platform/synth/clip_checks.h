// Measurements on rendered clips shared by the synth tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace synth_test {

// Empty input gives 0. A NaN sample is passed over, because max keeps p when the comparison fails,
// so finiteness has to be checked separately.
inline float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

inline float MaxJump(const std::vector<float>& s) {
    float j = 0;
    for (size_t i = 1; i < s.size(); ++i) j = std::max(j, std::fabs(s[i] - s[i - 1]));
    return j;
}

inline float RmsJump(const std::vector<float>& s) {
    // With fewer than two samples there is no jump, and the division below would have nothing to
    // divide by.
    if (s.size() < 2) return 0;
    double sum = 0;
    for (size_t i = 1; i < s.size(); ++i) sum += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    return static_cast<float>(std::sqrt(sum / double(s.size() - 1)));
}

// Peak of |s| in [from, to) seconds.
inline float PeakIn(const std::vector<float>& s, int rate, double from, double to) {
    // Both ends are clamped to the clip, so a range past its end gives 0.
    size_t a = std::min(s.size(), static_cast<size_t>(from * rate));
    size_t b = std::min(s.size(), static_cast<size_t>(to * rate));
    float p = 0;
    for (size_t i = a; i < b; ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// Upward zero crossings per second in [from, to).
inline double CrossingRate(const std::vector<float>& s, int rate, double from, double to) {
    // Starts at 1 at the earliest because each step looks at the sample before.
    size_t a = std::max<size_t>(1, static_cast<size_t>(from * rate));
    size_t b = std::min(s.size(), static_cast<size_t>(to * rate));
    int n = 0;
    for (size_t i = a; i < b; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) ++n;
    }
    // Divides by the span asked for, even if the clip ends sooner, so the range should lie inside
    // the clip. 20 crossings in 0.2 s give 100.
    return n / (to - from);
}

}  // namespace synth_test
