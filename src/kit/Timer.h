// Timer: a play-time label "mm : ss" (minutes wrap every hour). It starts paused; ResumeTimer
// and PauseTimer (for buttons or other components) switch the component on and off, and only
// an enabled Timer counts. The label is the text label on the Timer's own object.
#pragma once

#include <string>

#include "kit/Singleton.h"
#include "platform/core/ref.h"

namespace engine {
class Text;
}

namespace QUORIX {

class Timer : public Singleton<Timer> {
public:
    // Its own creation step: a Timer never registers as the shared instance.
    void Awake() override;
    void Update() override;

    void PauseTimer();
    void ResumeTimer();

    // "{0:00} : {1:00}" of the minutes (modulo 60) and seconds of `seconds`.
    static std::string FormatClock(float seconds);
    float elapsed() const { return gameTimer; }

private:
    float gameTimer = 0;
    engine::Ref<engine::Text> timerText;
};

}  // namespace QUORIX
