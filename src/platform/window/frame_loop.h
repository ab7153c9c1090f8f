// The program's frame loop. On the desktop it is an ordinary loop: RunFrameLoop returns when a
// frame says it was the last. In the browser the page owns the loop: each animation frame calls
// `frame` once, RunFrameLoop returns at once and the page keeps running; `finished` runs after
// the last frame in both cases, and its result is the desktop loop's result.
#pragma once

#include <chrono>
#include <functional>

namespace engine {

// True when frames come from the browser (RunFrameLoop returns before the first frame).
bool FramesDrivenByHost();

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finished);

// Sleeps `seconds` (what the frame pacer says) on the desktop. The browser paces its
// animation frames itself, so there it returns at once.
void PaceFrame(double seconds);

}  // namespace engine
