/*
 * Counts frames and, at each period's end, turns the count into a whole rate and writes it to the
 * label found in Awake.
 */
#include "kit/FPSCounter.h"

#include <string>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/text.h"

namespace QUORIX {

void FPSCounter::Awake() {
    m_FpsNextPeriod = static_cast<float>(world().time().realtimeSinceStartup) + fpsMeasurePeriod;
    m_Text = gameObject().GetComponent<engine::Text>();
    if (!m_Text)
        engine::log::WarningOnce("FPSCounter:" + gameObject().Path(),
                                 "FPSCounter (" + gameObject().Path() +
                                     "): no text label on the object; the rate is counted but not shown.");
}

void FPSCounter::Update() {
    ++m_FpsAccumulator;
    if (static_cast<float>(world().time().realtimeSinceStartup) > m_FpsNextPeriod) {
        // Divides by the nominal period and drops the fraction: 15 frames in a half-second period
        // give 30.
        m_CurrentFps = static_cast<int>(static_cast<float>(m_FpsAccumulator) / fpsMeasurePeriod);
        m_FpsAccumulator = 0;
        m_FpsNextPeriod += fpsMeasurePeriod;
        if (engine::Text* t = m_Text.Get()) {
            std::string label = display;
            // `display` must contain "{0}": without it find returns npos and replace throws.
            label.replace(label.find("{0}"), 3, std::to_string(m_CurrentFps));
            t->text = label;
        }
    }
}

}  // namespace QUORIX
