// Engine core: loading a large scene up to its first frame tick, and one frame of many tweens
// and waiting routines.
#include <benchmark/benchmark.h>

#include <string>

#include "game_library.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// 2,000 objects: 100 rooms of 19 props (a mesh each) plus their room roots.
std::string BigScene() {
    std::string s = R"({"objects": [{"name": "Levels", "children": [)";
    for (int r = 0; r < 100; ++r) {
        // A comma goes before each room but the first, as JSON allows no trailing comma. Room r
        // stands at x = 3r, so Room2 is at 6. With the Levels root the file holds 2,001 objects.
        s += std::string(r ? "," : "") + R"({"name": "Room)" + std::to_string(r) + R"(", "position": [)" +
             std::to_string(r * 3) + R"(, 0, 0], "children": [)";
        for (int p = 0; p < 19; ++p)
            s += std::string(p ? "," : "") + R"({"name": "Prop)" + std::to_string(p) + R"(", "position": [0, 0, )" +
                 std::to_string(p) + R"(], "scale": [1, 2, 1], "components": [{"type": "MeshRenderer", "mesh": "box"},
                 {"type": "ParticleSystem", "rateOverTime": 0}]})";
        s += "]}";
    }
    // Closes, in order, the children of Levels, Levels itself, the objects array and the document.
    s += "]}]}";
    return s;
}

void BM_LoadSceneToFirstFrame(benchmark::State& state) {
    log::SetQuiet(true);
    RegisterGameTypes();
    havoc_test::TempDir dir;
    std::string file = dir.Write("scenes/big.json", BigScene());
    WorldConfig cfg;
    cfg.contentDir = dir.str();
    cfg.scenes = {"scenes/big.json"};
    // One world serves all passes, so what it keeps from an earlier load is there for the next
    // one; BM_ColdLoadSceneToFirstFrame builds a new world each time for comparison. It is
    // declared after dir and so destroyed before the temporary folder.
    World w(cfg);
    for (auto _ : state) {
        w.LoadSceneNow(0);
        w.Step(1.0f / 90);
        benchmark::DoNotOptimize(w.ObjectCount());
    }
    state.counters["objects"] = static_cast<double>(w.ObjectCount());
}
BENCHMARK(BM_LoadSceneToFirstFrame)->Unit(benchmark::kMillisecond);

// The first load of the file, parse included (a fresh world and store each time).
void BM_ColdLoadSceneToFirstFrame(benchmark::State& state) {
    log::SetQuiet(true);
    RegisterGameTypes();
    havoc_test::TempDir dir;
    dir.Write("scenes/big.json", BigScene());
    WorldConfig cfg;
    cfg.contentDir = dir.str();
    cfg.scenes = {"scenes/big.json"};
    for (auto _ : state) {
        // World construction is kept out of the measured time; only the load and the first step
        // count.
        state.PauseTiming();
        auto w = std::make_unique<World>(cfg);
        state.ResumeTiming();
        w->LoadSceneNow(0);
        w->Step(1.0f / 90);
        state.PauseTiming();
        // Destroys the world while the clock is stopped. Left to the end of the scope, the
        // destructor would run after ResumeTiming and be counted.
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdLoadSceneToFirstFrame)->Unit(benchmark::kMillisecond);

// An empty component, needed only as the owner on which StartCoroutine is called.
class Waiter : public Component {};

// Never finishes: after each wait it starts another, so the number of routines does not fall
// because one ran out.
Routine Wait(float s) {
    for (;;) co_await WaitSeconds{s};
}

void BM_TenThousandTweensAndRoutinesPerFrame(benchmark::State& state) {
    log::SetQuiet(true);
    RegisterGameTypes();
    World w;
    std::vector<GameObject*> objs;
    for (int i = 0; i < 10000; ++i) {
        GameObject* go = w.CreateObject("T");
        // At 1/90 s per step, a tween of 1e6 s needs 90 million steps, so none is expected to
        // complete while the frames are measured.
        tween::MoveTo(*go, {.position = Vec3{float(i), 1, 0}, .time = 1e6f, .easetype = "easeInOutQuad"});
        auto* c = go->AddComponent<Waiter>();
        c->StartCoroutine(Wait(1e6f));
    }
    // One untimed step takes the first-tick work of the new objects, tweens and routines out of
    // the measurement.
    w.Step(1.0f / 90);
    for (auto _ : state) w.Step(1.0f / 90);
    state.counters["tweens"] = w.tweens().Count();
    state.counters["routines"] = w.RunningRoutines();
}
BENCHMARK(BM_TenThousandTweensAndRoutinesPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
