// FPSCounter: frames per second on the text label of its own object, "{0} FPS", counted over
// half-second periods of real time. A period ends at the first frame past its deadline and the
// next deadline is the old one plus half a second, so after a stall the following frames each
// close a period until the deadline has caught up with the clock.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {
class Text;
}

namespace QUORIX {

class FPSCounter : public engine::Component {
public:
    static constexpr float fpsMeasurePeriod = 0.5f;
    static constexpr const char* display = "{0} FPS";

    int m_FpsAccumulator = 0;
    float m_FpsNextPeriod = 0;
    int m_CurrentFps = 0;
    engine::Ref<engine::Text> m_Text;

    void Awake() override;
    void Update() override;
};

}  // namespace QUORIX
