// RenderDevice benchmarks: the synthetic heavy gallery frame through OpenGL (needs a display; a
// private Xvfb is started when none is set) and the front end alone (headless).
#include <benchmark/benchmark.h>

#include "platform/base/log.h"
#include "platform/render/render_bench.h"
#include "platform/render/renderer.h"
#include "platform/render/xvfb_display.h"

namespace {

// One run of RunRenderBench: frame-time percentiles at 1080 x 1920 as counters (milliseconds).
void BM_RenderHeavyFrameGl(benchmark::State& state) {
    engine::log::SetQuiet(true);
    std::string why;
    if (!havoc_test::EnsureDisplay(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    engine::RenderBenchResult r;
    for (auto _ : state) r = engine::RunRenderBench(int(state.range(0)));
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    state.counters["p50_ms"] = r.p50;
    state.counters["p95_ms"] = r.p95;
    state.counters["p99_ms"] = r.p99;
    state.counters["mesh_draws"] = r.stats.meshDraws;
    state.counters["gl_draw_calls"] = r.stats.drawCalls;
    state.counters["peak_rss_mb"] = double(r.peakRssKb) / 1024.0;
    state.SetLabel(r.glRenderer);
}
BENCHMARK(BM_RenderHeavyFrameGl)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same frame submitted to the headless backend: the CPU cost of building the draw list
// (figure rigs, validation, batching counts) without any GL work.
void BM_RenderHeavyFrameSubmitHeadless(benchmark::State& state) {
    engine::log::SetQuiet(true);
    engine::RenderDevice renderer;
    engine::RenderDef def;
    def.backend = engine::RenderBackendKind::Headless;
    def.headlessWidth = 1080;
    def.headlessHeight = 1920;
    renderer.Init(nullptr, def);
    engine::BenchScene scene(renderer);
    float t = 0;
    for (auto _ : state) {
        scene.Submit(t);
        t += 1.0f / 90.0f;
    }
    state.counters["mesh_draws"] = renderer.LastFrameStats().meshDraws;
}
BENCHMARK(BM_RenderHeavyFrameSubmitHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
