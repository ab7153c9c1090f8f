// PerformanceCounter: a diagnostics label with the smoothed frame time, the frame rate and the
// game time played: "16.7 ms (60 fps \nTime: 120.00)". The frame time is eased a tenth of the
// way toward each real frame's duration, so it settles over a few dozen frames.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {
class Text;
}

class PerformanceCounter final : public engine::Component {
public:
    engine::Ref<engine::Text> frameRateText;

    void Update() override;

    // "{0:0.0} ms ({1:0.} fps \nTime: {2})" for a smoothed frame time and the game time.
    static std::string Format(float smoothedSeconds, float gameSeconds);
    float smoothedFrameTime() const { return deltaTime; }

private:
    float deltaTime = 0;
    float gameTimer = 0;
};
