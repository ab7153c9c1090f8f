// The browser's animation frames drive the game: emscripten_set_main_loop with the browser's own
// rate (requestAnimationFrame), which also stops drawing while the tab is hidden.
#include <emscripten.h>

#include <memory>

#include "platform/window/frame_loop.h"

namespace engine {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finished;
};
std::unique_ptr<Loop> g_loop;

void Tick() {
    if (!g_loop) return;
    if (g_loop->frame()) return;
    emscripten_cancel_main_loop();
    std::unique_ptr<Loop> done = std::move(g_loop);
    if (done->finished) done->finished();
}

}  // namespace

bool FramesDrivenByHost() { return true; }

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finished) {
    g_loop = std::make_unique<Loop>(Loop{std::move(frame), std::move(finished)});
    // fps 0: the browser's animation frames; no simulated infinite loop, so this returns and
    // the caller's stack unwinds normally (all state the frames use lives in `frame`).
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}

void PaceFrame(double) {}

}  // namespace engine
