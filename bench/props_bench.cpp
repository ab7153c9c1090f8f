// A 500-piece exhibit collapsing in a game scene: the GetObjects routine releases one piece per
// 1/90 s frame (each piece gets a Rigidbody), the pieces fall onto the floor and settle. The
// physics system's fixed step (transforms in, simulation, transforms out, contacts dispatched)
// is timed on its own, step by step, over 8 s of game time; the report gives the mean, the 99th
// percentile and the worst step (targets: mean <= 1 ms, p99 <= 3 ms).
// Run on one core: taskset -c 0 ./havoc-bench --benchmark_filter=Props
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "game_library.h"
#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/scene/physics_system.h"
#include "platform/scene/services.h"
#include "props/GetObjects.h"
#include "support/test_world.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two systems around the physics system in the world's fixed-step list time exactly its step.
struct StepTimer {
    struct Begin : engine::WorldSystem {
        StepTimer* t = nullptr;
        void OnFixedStep(engine::World&, float) override { t->started = Clock::now(); }
    };
    struct End : engine::WorldSystem {
        StepTimer* t = nullptr;
        void OnFixedStep(engine::World&, float) override {
            t->samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t->started).count());
        }
    };
    Begin begin;
    End end;
    Clock::time_point started;
    std::vector<double> samples;
    StepTimer() { begin.t = end.t = this; }
};

// 500 bricks of 16 cm, a little apart and a little off line, released from the top layer down.
// Layout 0: a 5 x 5 column of 20 layers, which falls into one heap (the worst case: every piece
// lands on others). Layout 1: a wall one brick thick, 25 wide and 20 high, as a skeleton stands
// spread out in a museum hall; its pieces mostly land on the floor.
std::string ExhibitScene(int layout) {
    std::string bricks, refs;
    uint32_t seed = 12345u;
    auto jitter = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.01f;
    };
    const int wide = layout == 0 ? 5 : 25, deep = layout == 0 ? 5 : 1;
    int n = 0;
    for (int layer = 19; layer >= 0; --layer)
        for (int i = 0; i < wide; ++i)
            for (int k = 0; k < deep; ++k, ++n) {
                std::string name = std::to_string(n);
                name.insert(name.begin(), 'B');
                const float x = (i - wide / 2) * 0.17f + jitter(), y = 0.08f + layer * 0.165f;
                const float z = (k - deep / 2) * 0.17f + jitter();
                if (n) {
                    bricks += ", ";
                    refs += ", ";
                }
                bricks += R"({"name": ")";
                bricks += name;
                bricks += R"(", "position": [)";
                bricks += std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z);
                bricks += R"(], "components": [{"type": "BoxCollider", "size": [0.16, 0.16, 0.16]}]})";
                refs += R"({"ref": "./)";
                refs += name;
                refs += R"("})";
            }
    return R"({"objects": [
      {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
      {"name": "Exhibit", "components": [{"type": "GetObjects", "_allBricks": [)" +
           refs + R"(]}], "children": [)" + bricks + "]}]}";
}

void BM_PropsExhibitCollapse(benchmark::State& state) {
    engine::log::SetQuiet(true);
    engine::StartPlatform({});
    RegisterGameTypes();
    const std::string scene = ExhibitScene(static_cast<int>(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "5x5x20 column, one heap" : "25x20 wall");
    const int frames = 8 * 90;
    std::vector<double> all;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<havoc_test::TestWorld>(havoc_test::ContentDir(), 5);
        StepTimer timer;
        (*w)->AddSystem(&timer.begin);
        if (!w->LoadText(scene)) {
            state.SkipWithError("exhibit scene did not load");
            return;
        }
        (*w)->AddSystem(&timer.end);  // after the physics system the load created
        w->Frames(1);
        auto* exhibit = (*w)->Find("Exhibit")->GetComponent<GetObjects>();
        engine::Registry::Get().Call(*exhibit, "DestroySkeleton");
        state.ResumeTiming();

        for (int f = 0; f < frames; ++f) (*w)->Step(havoc_test::TestWorld::kFrame);

        state.PauseTiming();
        (*w)->RemoveSystem(&timer.begin);
        (*w)->RemoveSystem(&timer.end);
        all.insert(all.end(), timer.samples.begin(), timer.samples.end());
        w.reset();
        state.ResumeTiming();
    }
    if (all.empty()) return;
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(all.begin(), all.end(), 0.0) / static_cast<double>(all.size());
    state.counters["steps"] = static_cast<double>(all.size());
    state.counters["mean_step_ms"] = mean;
    state.counters["p99_step_ms"] = sorted[std::min(sorted.size() - 1, static_cast<size_t>(0.99 * sorted.size()))];
    state.counters["max_step_ms"] = sorted.back();
    // Released (first 5.6 s) against afterwards, from the last run.
    const size_t perRun = all.size() / static_cast<size_t>(state.iterations());
    const size_t released = std::min(perRun, static_cast<size_t>(500 / 1.8));
    auto meanOf = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += all[all.size() - perRun + i];
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    };
    state.counters["releasing_ms"] = meanOf(0, released);
    state.counters["after_ms"] = meanOf(released, perRun);
}

BENCHMARK(BM_PropsExhibitCollapse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
