/*
 * Calls `frame` back to back on the calling thread until it returns false, then returns the result
 * of `finished`, or 0 when that is empty.
 */
#include <thread>

#include "platform/window/frame_loop.h"

namespace engine {

bool FramesDrivenByHost() { return false; }

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finished) {
    while (frame()) {}
    return finished ? finished() : 0;
}

void PaceFrame(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace engine
