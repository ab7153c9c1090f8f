// Handing a running level to the renderer (headless, so only the CPU side counts): the heaviest
// shipped level with the player running, every mesh, figure and the camera drawn between their
// physics steps (Arg 1) or at their last step (Arg 0), so the cost of smooth motion shows.
#include <benchmark/benchmark.h>

#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/base/log.h"
#include "platform/present/scene_view.h"
#include "platform/scene/motion_smoothing.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

using namespace engine;

namespace {

void BM_DrawTheBigLevelWhileRunning(benchmark::State& state) {
    log::SetQuiet(true);
    StartPlatform({true, ""});
    RegisterGameTypes();
    prefs::SetInt("LevelManager", 11);
    havoc_test::TestWorld w(havoc_test::ContentDir());
    InstallEngineSystems(*w);
    if (!w->LoadSceneNow(0)) {
        state.SkipWithError("the game scene could not be loaded");
        return;
    }
    w.Frames(2);
    if (GameManager* gm = GameManager::Instance()) gm->OnTapToStart();
    SceneView view;
    RenderDef def;
    def.headlessWidth = 1080;
    def.headlessHeight = 1920;
    view.Init(nullptr, def);
    MotionSmoothing::Of(*w).enabled = state.range(0) != 0;
    input::SetScriptedAxes(0.3f, 1);
    for (auto _ : state) {
        w->Step(1.0f / 90);
        view.Draw(*w);
    }
    input::ClearScriptedAxes();
    state.counters["tracked"] = double(MotionSmoothing::Of(*w).TrackedCount());
    view.Shutdown();
    StopPlatform();
}
BENCHMARK(BM_DrawTheBigLevelWhileRunning)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
