#include "platform/window/frame_pacer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace engine {

namespace {
// A measured frame within this share of a refresh interval from a whole number of intervals
// was that many intervals long.
constexpr double kSnapShare = 0.2;
// Frames in a row shorter than half a refresh that show the swap does not wait for it.
constexpr int kTooFastFrames = 10;
// The carry a display's clock noise leaves stays well inside this share of a refresh. A carry
// beyond it comes from a display running a little off the rate it reports (59.94 Hz reported
// as 60): that part of it is handed out a share a frame, so game time keeps up with real time
// in frames that differ by a fraction of a percent, never in one long frame every few seconds.
constexpr double kQuietCarryShare = 0.1;
constexpr double kCarryHandOut = 0.25;
}  // namespace

FramePacer::FramePacer(bool vsync, int refreshHz) : vsync_(vsync), period_(refreshHz > 0 ? 1.0 / refreshHz : 0) {}

double FramePacer::FrameTime(double measured) {
    if (!(measured >= 0) || !std::isfinite(measured)) measured = 0;
    if (!vsync_) return measured;
    // Without a known refresh rate, anything above 480 frames a second is not a display's pace.
    if (measured < (period_ > 0 ? 0.5 * period_ : 1.0 / 480)) {
        if (++tooFast_ >= kTooFastFrames) {
            vsync_ = false;
            carry_ = 0;
            log::Info("Frames come faster than the display refreshes: vsync does not pace them, sleeping instead");
        }
        return measured;
    }
    tooFast_ = 0;
    if (period_ <= 0) return measured;
    double total = measured + carry_;
    double intervals = std::round(total / period_);
    if (intervals < 1 || std::fabs(total - intervals * period_) > kSnapShare * period_) {
        carry_ = 0;  // a stall or an odd frame: give it out as measured
        return total;
    }
    double snapped = intervals * period_;
    carry_ = total - snapped;
    const double quiet = kQuietCarryShare * period_;
    const double excess = carry_ - std::clamp(carry_, -quiet, quiet);
    carry_ -= kCarryHandOut * excess;
    return snapped + kCarryHandOut * excess;
}

double FramePacer::SleepAfter(double work, int targetFps) const {
    if (vsync_ || targetFps <= 0) return 0;
    double wait = 1.0 / targetFps - work;
    return wait > 0 ? wait : 0;
}

}  // namespace engine
