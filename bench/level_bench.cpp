// A whole level's frame: a 60 x 60 m hall with walls, 30 guards chasing the player and 30
// visitors strolling between their stops, built from the shipped templates. One World::Step of
// 0.02 s is one physics step plus one frame tick.
#include <benchmark/benchmark.h>

#include <string>

#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

using namespace engine;

namespace {

std::string Vec(float x, float y, float z) {
    // Appended piece by piece: GCC 12 misreports "literal" + std::string&& as an overlapping copy.
    std::string s = "[";
    // std::to_string writes floats with six decimals, so Vec(0, -0.5f, 0) yields [0.000000,
    // -0.500000, 0.000000], which is a valid JSON array.
    s += std::to_string(x);
    s += ", ";
    s += std::to_string(y);
    s += ", ";
    s += std::to_string(z);
    s += "]";
    return s;
}

// For a collider of unit size, ground is 1 high and centred at y = -0.5, so its top lies at 0.
// Walls are 2.5 high and centred at 1.25, so they stand on that same level.
std::string Box(const std::string& name, float x, float z, float sx, float sz, bool ground = false) {
    return R"({"name": ")" + name + R"(", )" + (ground ? R"("tag": "Ground", )" : "") + R"("position": )" +
           Vec(x, ground ? -0.5f : 1.25f, z) + R"(, "scale": )" + Vec(sx, ground ? 1.f : 2.5f, sz) +
           R"(, "components": [{"type": "BoxCollider"}]})";
}

std::string HallScene() {
    // The fixed seed repeats the same sequence of start positions on each run, which keeps timings
    // comparable.
    Random r(7);
    std::string kids = Box("Floor", 0, 0, 60, 60, true);
    // Puts the comma in front of the object, so the list must already hold one; Floor is placed in
    // kids first for that reason.
    auto add = [&kids](const std::string& object) {
        kids += ',';
        kids += object;
    };
    add(Box("WallN", 0, 30, 60, 0.5f));
    add(Box("WallS", 0, -30, 60, 0.5f));
    add(Box("WallE", 30, 0, 0.5f, 60));
    add(Box("WallW", -30, 0, 0.5f, 60));
    // The eight inner walls stand at x = -21 to 21, 6 apart. Even ones are centred at z = -10 and
    // cover -17 to -3, odd ones cover 3 to 17, so walkers have to weave between them.
    for (int i = 0; i < 8; ++i) add(Box("Inner" + std::to_string(i), -21.f + i * 6, (i % 2 ? 10.f : -10.f), 0.5f, 14));
    kids += R"(, {"template": "player", "name": "Player", "position": [0, 0, 0]})";
    // Start points stay within 26 of the centre on both axes, 4 short of the outer walls at 30.
    auto point = [&] { return Vec(r.Range(-26.f, 26.f), 0, r.Range(-26.f, 26.f)); };
    for (int i = 0; i < 30; ++i) {
        kids +=
            R"(, {"template": "guard", "name": "Guard)" + std::to_string(i) + R"(", "position": )" + point() +
            R"(, "overrides": {"Guard": {"hitDistance": 0.01}}, "children": [{"name": "Patrol", "components": [{"type": "Destination"}],
                "children": [{"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [4, 0, 3]}]}]})";
        kids += R"(, {"template": "visitor", "name": "Visitor)" + std::to_string(i) + R"(", "position": )" + point() +
                R"(, "children": [{"name": "Stroll", "components": [{"type": "Destination"}],
                "children": [{"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [6, 0, 2]}, {"name": "C", "position": [2, 0, 7]}]}]})";
    }
    // The two refs name objects that come later in the same array. The collected kids become
    // children of Hall, beside its NavMeshSurface component.
    return R"({"objects": [
      {"name": "GameManager", "components": [{"type": "GameManager", "levels": {"ref": "/Levels"},
        "allDestinationPoints": {"ref": "/Destinations"}}]},
      {"name": "Destinations"},
      {"name": "Levels", "children": [{"name": "Hall", "components": [
        {"type": "LevelManager", "_LevelType": "Museum"}, {"type": "NavMeshSurface"}], "children": [)" +
           kids + "]}]}]}";
}

void BM_LevelFrameThirtyGuardsChasingThirtyVisitors(benchmark::State& state) {
    log::SetQuiet(true);
    StartPlatform({true, ""});
    RegisterGameTypes();
    havoc_test::TempDir dir;
    WorldConfig cfg;
    cfg.contentDir = havoc_test::ContentDir();
    // The scene is written to the temporary folder while contentDir points at the shipped content,
    // where the player, guard and visitor templates come from.
    cfg.scenes = {dir.Write("hall.json", HallScene())};
    World w(cfg);
    InstallEngineSystems(w);
    // Has to succeed before anything below runs, since the GameManager fetched later is part of
    // this scene.
    if (!w.LoadSceneNow(0)) {
        state.SkipWithError("the hall did not load");
        return;
    }
    // 100 steps of 0.02 s are 2 simulated seconds, none of them timed.
    for (int i = 0; i < 100; ++i) w.Step(0.02f);  // everyone on their way
    GameManager* gm = GameManager::Instance();
    // Set before ChasePlayer so that the chase is ordered in a game that already counts as
    // started.
    gm->isGameStart = true;
    gm->ChasePlayer();
    for (int i = 0; i < 50; ++i) w.Step(0.02f);  // the chase is on
    for (auto _ : state) w.Step(0.02f);
    // Reports how many guards the manager holds, so a run with fewer than the 30 in the scene can
    // be noticed.
    state.counters["guards"] = static_cast<double>(gm->_Guards.size());
}
BENCHMARK(BM_LevelFrameThirtyGuardsChasingThirtyVisitors)->Unit(benchmark::kMicrosecond);

}  // namespace
