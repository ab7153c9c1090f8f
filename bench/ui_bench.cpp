// UI toolkit: the per-frame cost of laying out and listing a HUD for drawing, of a tap going
// through hit testing, and the start-up cost of the pictures drawn with code.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace {

// The fixture's buttons call operations on this; the benchmark only needs it to exist.
class UiBenchProbe : public engine::Component {};

struct HudWorld {
    std::unique_ptr<engine::World> world;

    // The test HUD, or `extraButtons` more buttons with labels in a grid on top of it.
    explicit HudWorld(int extraButtons = 0) {
        engine::log::SetQuiet(true);
        engine::RegisterUiTypes();
        engine::Registry::Get().Type<UiBenchProbe>("UiProbe");  // the fixture names it
        engine::WorldConfig cfg;
        cfg.contentDir = std::string(HAVOC_SOURCE_DIR) + "/tests/fixtures/ui";
        world = std::make_unique<engine::World>(cfg);
        world->LoadSceneFile("hud.json");
        engine::GameObject* canvas = world->Find("Canvas");
        for (int i = 0; i < extraButtons && canvas; ++i) {
            std::string name = "B";
            name += std::to_string(i);
            engine::GameObject* b = world->CreateObject(name, &canvas->transform());
            auto* rt = b->AddComponent<engine::RectTransform>();
            rt->sizeDelta = {90, 60};
            rt->SetAnchoredPosition({-480.f + float(i % 10) * 100, -900.f + float(i / 10) * 70});
            b->AddComponent<engine::Image>()->sprite = engine::LoadSprite(*world, "rounded");
            b->GetComponent<engine::Image>()->type = engine::ImageType::Sliced;
            b->AddComponent<engine::Button>();
            engine::GameObject* l = world->CreateObject("Label", &b->transform());
            l->AddComponent<engine::RectTransform>()->StretchToParent();
            auto* t = l->AddComponent<engine::Text>();
            t->text = std::to_string(i * 37);
            t->fontSize = 28;
            t->alignment = engine::TextAnchor::MiddleCenter;
        }
    }
};

void BM_UiDrawListHud(benchmark::State& state) {
    HudWorld hud(int(state.range(0)));
    engine::UiDrawList list;
    for (auto _ : state) {
        engine::BuildUiDrawList(*hud.world, 1080, 1920, list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    state.counters["commands"] = double(list.commands.size());
}
BENCHMARK(BM_UiDrawListHud)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_UiTapThroughHitTesting(benchmark::State& state) {
    HudWorld hud(int(state.range(0)));
    engine::LayoutUi(*hud.world, 1080, 1920);
    engine::EventSystem* es = engine::EventSystem::Current(*hud.world);
    engine::Vec2 at = engine::GetScreenCenter(*hud.world->Find("/Canvas/Mute"));
    for (auto _ : state) {
        bool a = es->HandlePointer({engine::PointerPhase::Down, 1, at});
        bool b = es->HandlePointer({engine::PointerPhase::Up, 1, at});
        benchmark::DoNotOptimize(a && b);
    }
}
BENCHMARK(BM_UiTapThroughHitTesting)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_UiBuiltinSprites(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& n : engine::BuiltinSpriteNames())
            benchmark::DoNotOptimize(engine::MakeBuiltinSprite(n));
}
BENCHMARK(BM_UiBuiltinSprites)->Unit(benchmark::kMillisecond);

void BM_UiRadialFill(benchmark::State& state) {
    float a = 0;
    for (auto _ : state) {
        auto tris = engine::UiFillTriangles(engine::UiFill::Radial360, 2, a, true);
        benchmark::DoNotOptimize(tris.data());
        a = a > 1 ? 0 : a + 0.013f;
    }
}
BENCHMARK(BM_UiRadialFill);

}  // namespace
