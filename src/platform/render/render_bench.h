// A synthetic heavy frame (a busy gallery hall: ~300 meshes, 60 walking figures, a few hundred
// particles, emoji, decals and a HUD) rendered back to back, for `--bench-frames` and the
// benchmarks. Needs a display (Xvfb is fine); reports frame-time percentiles.
#pragma once

#include <string>

#include "platform/render/render_types.h"

namespace engine {

class RenderDevice;

struct RenderBenchResult {
    bool ok = false;
    std::string error;
    int frames = 0;
    int width = 0, height = 0;
    double p50 = 0, p95 = 0, p99 = 0, mean = 0;  // milliseconds per frame, swap included
    long peakRssKb = 0;
    FrameStats stats;  // of the last frame
    std::string glRenderer;
    std::string Summary() const;  // one human-readable line
};

RenderBenchResult RunRenderBench(int frames, int width = 1080, int height = 1920);

// The bench scene on its own, for tests and tools that bring their own renderer.
class BenchScene {
public:
    explicit BenchScene(RenderDevice& renderer);
    ~BenchScene();
    // Submits one whole frame (BeginFrame..EndFrame) at `time` seconds.
    void Submit(float time);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
