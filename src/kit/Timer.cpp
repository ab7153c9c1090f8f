/*
 * Adds up frame time while enabled and writes it as text into the label found in Awake; time still
 * counts when that label is gone.
 */
#include "kit/Timer.h"

#include <cmath>
#include <cstdio>

#include "platform/core/world.h"
#include "platform/ui/text.h"

namespace QUORIX {

void Timer::Awake() {
    timerText = gameObject().GetComponent<engine::Text>();
    SetEnabled(false);
}

void Timer::Update() {
    gameTimer += world().time().deltaTime;
    if (engine::Text* t = timerText.Get()) t->text = FormatClock(gameTimer);
}

void Timer::PauseTimer() { SetEnabled(false); }
void Timer::ResumeTimer() { SetEnabled(true); }

std::string Timer::FormatClock(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Whole minutes wrap at 60: 3725 s gives 62 % 60 = 2 and 5 s left, shown as "02 : 05".
    long long minutes = static_cast<long long>(seconds / 60.0f) % 60;
    int secs = static_cast<int>(std::fmod(seconds, 60.0f));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld : %02d", minutes, secs);
    return buf;
}

}  // namespace QUORIX
