// Navigation: building a 60 x 60 m gallery, path queries, and a chase frame of 30 guards and
// 30 visitors. Targets: build <= 30 ms, crowd update for 60 agents <= 0.2 ms (one core).
#include <benchmark/benchmark.h>

#include <chrono>

#include "support/nav_levels.h"
#include "platform/base/log.h"
#include "platform/navigation/navigation.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Arg: cell size in centimetres.
void BM_NavBuildGallery(benchmark::State& state) {
    log::SetQuiet(true);
    NavBuildInput in = navtest::MakeGalleryLevel(static_cast<float>(state.range(0)) / 100.0f);
    NavMesh mesh;
    int polys = 0;
    for (auto _ : state) {
        NavBuildResult r = mesh.Build(in);
        polys = r.polygonCount;
        benchmark::DoNotOptimize(polys);
    }
    state.counters["polygons"] = polys;
    state.counters["obstacles"] = static_cast<double>(in.obstacles.size());
}
BENCHMARK(BM_NavBuildGallery)->Arg(20)->Arg(25)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_NavFindPathAcrossGallery(benchmark::State& state) {
    log::SetQuiet(true);
    NavMesh mesh;
    mesh.Build(navtest::MakeGalleryLevel());
    Vec3 a = navtest::RoomCentre(0, 0) + Vec3{1, 0, 1}, b = navtest::RoomCentre(2, 2) + Vec3{-1, 0, 2};
    for (auto _ : state) {
        NavPath p = mesh.FindPath(a, b);
        benchmark::DoNotOptimize(p.corners.data());
    }
}
BENCHMARK(BM_NavFindPathAcrossGallery)->Unit(benchmark::kMicrosecond);

// One game frame: 30 guards re-target a target running at 4 m/s, 30 visitors stroll between
// waypoints (checking remaining distance every frame), then the crowd update.
// Arg: AvoidanceQuality (1 Low .. 4 High; 2 Medium is the default).
void BM_CrowdChaseFrame(benchmark::State& state) {
    log::SetQuiet(true);
    navtest::ChaseScene scene(30, 30, static_cast<AvoidanceQuality>(state.range(0)));
    for (int f = 0; f < 120; ++f) scene.Frame(kDt);  // the chase is under way
    for (auto _ : state) scene.Frame(kDt);
    state.counters["agents"] = scene.crowd.AgentCount();
}
BENCHMARK(BM_CrowdChaseFrame)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// The same frame, timing NavCrowd::Update alone.
void BM_CrowdUpdateOnly(benchmark::State& state) {
    log::SetQuiet(true);
    navtest::ChaseScene scene(30, 30, static_cast<AvoidanceQuality>(state.range(0)));
    for (int f = 0; f < 120; ++f) scene.Frame(kDt);
    for (auto _ : state) {
        scene.time += kDt;
        scene.target = navtest::ChaseRoute(4.0f * scene.time);
        for (AgentId g : scene.guards) scene.crowd.SetDestination(g, scene.target);
        for (size_t v = 0; v < scene.visitors.size(); ++v) {
            if (scene.crowd.RemainingDistance(scene.visitors[v]) < 0.2f) {
                scene.visitorNext[v] = (scene.visitorNext[v] + 1) % 4;
                scene.crowd.SetDestination(scene.visitors[v],
                                           scene.visitorLoops[v][static_cast<size_t>(scene.visitorNext[v])]);
            }
        }
        auto t0 = std::chrono::steady_clock::now();
        scene.crowd.Update(kDt);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_CrowdUpdateOnly)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A fresh destination across the level: one full A* search handed to the agent.
void BM_CrowdSetDestinationSearch(benchmark::State& state) {
    log::SetQuiet(true);
    NavMesh mesh;
    mesh.Build(navtest::MakeGalleryLevel());
    CrowdSettings settings;
    settings.maxSearchesPerFrame = 1 << 20;
    NavCrowd crowd(mesh, settings);
    AgentDef d;
    d.position = navtest::RoomCentre(0, 0);
    AgentId a = crowd.AddAgent(d);
    Vec3 ends[2] = {navtest::RoomCentre(2, 2), navtest::RoomCentre(2, 0)};
    int k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(crowd.SetDestination(a, ends[k++ & 1]));
}
BENCHMARK(BM_CrowdSetDestinationSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
