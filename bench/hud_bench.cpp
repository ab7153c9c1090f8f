// HUD and kit UI costs that land inside one frame: the developer login's password check (PBKDF2
// at the shipped settings' iteration count, run on the click) and one update of the result
// screen's bar and figure once its stars are lit.
#include <benchmark/benchmark.h>

#include "audio/GameSettings.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui/LevelComplete.h"

namespace {

void BM_DeveloperPasswordCheck(benchmark::State& state) {
    QUORIX::PasswordDigest d = QUORIX::PasswordDigest::Make(
        "not the password", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(d.Matches("a typed guess"));
}
BENCHMARK(BM_DeveloperPasswordCheck)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_ResultScreenBarUpdate(benchmark::State& state) {
    engine::log::SetQuiet(true);
    engine::World world;
    engine::GameObject* go = world.CreateObject("Panel");
    go->SetActive(false);
    auto* lc = go->AddComponent<LevelComplete>();
    lc->_Slider = world.CreateObject("Bar", &go->transform())->AddComponent<engine::Slider>();
    lc->totalDamageText = world.CreateObject("Figure", &go->transform())->AddComponent<engine::Text>();
    for (int i = 0; i < 3; ++i)
        lc->stars.emplace_back(world.CreateObject("Star", &go->transform())->AddComponent<engine::Image>());
    float v = 0;
    for (auto& s : lc->stars) s->color = engine::Color::White();
    for (auto _ : state) {
        v = v > 1 ? 0 : v + 0.01f;
        lc->UpdateSlider(v);
        lc->UpdateDamageText(v * 25);
    }
}
BENCHMARK(BM_ResultScreenBarUpdate);

}  // namespace
