/*
 * Keeps two clocks and prints them on a label: one sums the scaled frame time, the other smooths
 * the unscaled one. Update advances both before it checks the label, so they keep running without
 * one. Format does the text alone and holds no state.
 */
#include "ui/PerformanceCounter.h"

#include <cmath>
#include <cstdio>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/text.h"

std::string PerformanceCounter::Format(float smoothedSeconds, float gameSeconds) {
    double ms = static_cast<double>(smoothedSeconds) * 1000.0;
    // A frame time of zero (no frame measured yet) has no rate to show.
    double fps = smoothedSeconds > 0 ? 1.0 / static_cast<double>(smoothedSeconds) : 0.0;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps \nTime: %05.2f)", ms, std::round(fps),
                  static_cast<double>(gameSeconds));
    return buf;
}

void PerformanceCounter::Update() {
    const engine::Time& t = world().time();
    gameTimer += t.deltaTime;
    // From 0, steady 0.020 s frames give 0.002, then 0.0038.
    deltaTime += (t.unscaledDeltaTime - deltaTime) * 0.1f;
    engine::Text* label = frameRateText.Get();
    if (!label) {
        engine::log::WarningOnce(
            "PerformanceCounter:" + gameObject().Path(),
            "PerformanceCounter (" + gameObject().Path() + "): frameRateText is empty; nothing is shown.");
        return;
    }
    label->text = Format(deltaTime, gameTimer);
}
