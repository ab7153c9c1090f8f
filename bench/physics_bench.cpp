// Physics step costs at the game's fixed 0.02 s step.
//
//  - ExhibitCollapse: a 500-piece exhibit (a column of 16 cm bricks held kinematic) falls apart
//    onto the floor, either all pieces switched to dynamic at t = 0 and hit by the stone, or two
//    per step as the exhibit's own collapse routine releases them; each Step() is timed over 5 s
//    of simulated time and the mean, 99th percentile and worst step are reported (targets: mean
//    <= 1 ms, p99 <= 3 ms), with the cost of the switches, when the heap fell asleep and what a
//    step costs afterwards.
//  - LevelCharacters: 60 capsule characters walking through a level of 300 static wall boxes, one
//    step per iteration (target: well under 0.25 ms): all dynamic, the game's mix (the player
//    dynamic, guards and visitors kinematic), all kinematic.
//  - Queries in the same level: the paint ray and the startle overlap.
// Run on one core: taskset -c 0 ./havoc-bench --benchmark_filter=Physics
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace engine;

constexpr float kDt = 0.02f;

// Small fixed-seed generator so every run builds the same statue.
struct Lcg {
    uint32_t state = 12345u;
    float Next() {  // [0, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

void AddFloor(PhysicsWorld& w) {
    BodyId floor = w.CreateBody({});
    w.CreateShape(floor, BoxShapeDef({30, 0.5f, 30}));
    w.SetPosition(floor, {0, -0.5f, 0});
}

constexpr float kPieceHalf = 0.08f;
constexpr float kPitch = 2 * kPieceHalf + 0.004f;

// Pieces of 16 cm in a 5 x 5 column (20 layers: 500 pieces) with a little jitter, as the bricks
// of an exhibit stand in the content: resting on each other, none quite aligned.
std::vector<BodyId> BuildStatue(PhysicsWorld& w, int layers) {
    Lcg rng;
    std::vector<BodyId> pieces;
    const float half = kPieceHalf;
    const float pitch = kPitch;
    for (int layer = 0; layer < layers; ++layer) {
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < 5; ++k) {
                BodyDef def;
                def.type = BodyType::Kinematic;
                def.mass = 0.5f;
                def.position = {(i - 2) * pitch + rng.Range(-0.01f, 0.01f), half + 0.002f + layer * pitch,
                                (k - 2) * pitch + rng.Range(-0.01f, 0.01f)};
                def.rotation = Quat::Euler(rng.Range(-3, 3), rng.Range(-10, 10), rng.Range(-3, 3));
                BodyId b = w.CreateBody(def);
                w.CreateShape(b, BoxShapeDef({half, half, half}));
                pieces.push_back(b);
            }
        }
    }
    return pieces;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The stone hits the statue: every piece becomes dynamic at once (range 0), or, as the exhibit's
// collapse routine does it, a couple of pieces per physics step (range 1: one piece per 90 Hz
// frame is 1.8 per 50 Hz step). Only Step() is timed; the switches are reported on their own.
void BM_PhysicsExhibitCollapse(benchmark::State& state) {
    log::SetQuiet(true);
    const bool gradual = state.range(0) != 0;
    const int layers = static_cast<int>(state.range(1));
    // The stone strikes between 55 % and 80 % of the column's height.
    const float hitLow = 0.55f * layers * kPitch, hitHigh = 0.8f * layers * kPitch;
    std::vector<double> steps;
    double switchSeconds = 0;
    double asleepAt = 0;
    double idleMs = 0;
    size_t contactEvents = 0;
    size_t pieces = 0;
    for (auto _ : state) {
        PhysicsWorld w;
        AddFloor(w);
        std::vector<BodyId> statue = BuildStatue(w, layers);
        pieces = statue.size();
        w.Step(kDt);  // the whole statue standing, before the hit
        double total = 0;
        int allAsleep = -1;
        for (int step = 0; step < 250; ++step) {
            auto s0 = std::chrono::steady_clock::now();
            for (size_t i = 0; i < statue.size(); ++i) {
                bool now = gradual ? (i / 2 == static_cast<size_t>(step)) : step == 0;
                if (!now) continue;
                w.SetKinematic(statue[i], false);
                Vec3 p = w.GetPosition(statue[i]);
                if (!gradual && p.y > hitLow && p.y < hitHigh) w.AddImpulse(statue[i], {1.5f, 0.3f, 0.4f});
            }
            auto t0 = std::chrono::steady_clock::now();
            w.Step(kDt);
            auto t1 = std::chrono::steady_clock::now();
            contactEvents += w.ContactEvents().size();
            switchSeconds += Seconds(s0, t0);
            double s = Seconds(t0, t1);
            steps.push_back(s * 1e3);
            total += s;
            if (allAsleep < 0 && w.GetAwakeBodyCount() == 0) allAsleep = step;
        }
        asleepAt += allAsleep < 0 ? 5.0 : (allAsleep + 1) * kDt;
        // What the heap costs once it sleeps (or, still awake, what it costs then).
        auto i0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) w.Step(kDt);
        idleMs += Seconds(i0, std::chrono::steady_clock::now()) * 1e3 / 50;
        state.SetIterationTime(total);
    }
    double runs = static_cast<double>(state.iterations());
    double mean = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = Percentile(steps, 0.99);
    state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
    state.counters["switch_ms"] = switchSeconds * 1e3 / runs;
    state.counters["asleep_s"] = asleepAt / runs;
    state.counters["after_ms"] = idleMs / runs;
    state.counters["events"] = static_cast<double>(contactEvents) / runs;
    state.SetLabel(std::to_string(pieces) + (gradual ? " pieces, two per step" : " pieces, all at t=0"));
}
// Arguments: gradual release, layers of 25 pieces.
BENCHMARK(BM_PhysicsExhibitCollapse)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({0, 12})
    ->Args({0, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A 48 x 48 m level: outer walls and a grid of wall pieces, 300 static boxes in all.
void BuildLevel(PhysicsWorld& w) {
    AddFloor(w);
    int made = 0;
    for (int i = 0; i < 4; ++i) {
        float s = i < 2 ? -1.0f : 1.0f;
        bool alongX = (i % 2) == 0;
        for (int k = 0; k < 10; ++k, ++made) {
            BodyDef def;
            float t = -22.5f + 5.0f * k;
            def.position = alongX ? Vec3{t, 1.5f, s * 24} : Vec3{s * 24, 1.5f, t};
            BodyId b = w.CreateBody(def);
            w.CreateShape(b, alongX ? BoxShapeDef({2.5f, 1.5f, 0.2f}) : BoxShapeDef({0.2f, 1.5f, 2.5f}));
        }
    }
    for (int gx = 0; gx < 13 && made < 300; ++gx) {
        for (int gz = 0; gz < 20 && made < 300; ++gz, ++made) {
            BodyDef def;
            def.position = {-21.0f + gx * 3.5f, 1.5f, -21.0f + gz * 2.2f};
            def.rotation = Quat::Euler(0, (gx * 7 + gz * 13) % 4 * 45.0f, 0);
            BodyId b = w.CreateBody(def);
            w.CreateShape(b, BoxShapeDef({0.6f, 1.5f, 0.15f}));
        }
    }
}

// 60 characters; `dynamicCount` of them are dynamic (moved like the player), the rest kinematic
// (moved like navigation agents).
std::vector<BodyId> AddCharacters(PhysicsWorld& w, int dynamicCount) {
    std::vector<BodyId> out;
    for (int i = 0; i < 60; ++i) {
        BodyDef def;
        def.type = i < dynamicCount ? BodyType::Dynamic : BodyType::Kinematic;
        def.mass = 70;
        def.freezeRotationX = def.freezeRotationY = def.freezeRotationZ = true;
        def.position = {-19.25f + (i % 10) * 3.5f, 0.9f, -20.0f + (i / 10) * 6.6f};
        BodyId b = w.CreateBody(def);
        w.CreateShape(b, CapsuleShapeDef(0.35f, 1.8f));
        out.push_back(b);
    }
    return out;
}

void WalkCharacters(PhysicsWorld& w, const std::vector<BodyId>& chars, int step) {
    for (size_t i = 0; i < chars.size(); ++i) {
        float a = 0.02f * static_cast<float>(step) + static_cast<float>(i);
        Vec3 dir{std::cos(a), 0, std::sin(a)};
        w.MovePosition(chars[i], w.GetPosition(chars[i]) + dir * (3.0f * kDt));
    }
}

void BM_PhysicsLevelCharacters(benchmark::State& state) {
    log::SetQuiet(true);
    const int dynamicCount = static_cast<int>(state.range(0));
    PhysicsWorld w;
    BuildLevel(w);
    std::vector<BodyId> chars = AddCharacters(w, dynamicCount);
    int step = 0;
    for (; step < 100; ++step) {  // settle on the floor and get walking
        WalkCharacters(w, chars, step);
        w.Step(kDt);
    }
    for (auto _ : state) {
        WalkCharacters(w, chars, step++);
        w.Step(kDt);
        benchmark::DoNotOptimize(w.ContactEvents().data());
    }
    state.SetLabel(std::to_string(dynamicCount) + " dynamic + " + std::to_string(60 - dynamicCount) +
                   " kinematic capsules, 300 wall boxes");
}
BENCHMARK(BM_PhysicsLevelCharacters)->Arg(60)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PhysicsRaycastLevel(benchmark::State& state) {
    log::SetQuiet(true);
    PhysicsWorld w;
    BuildLevel(w);
    std::vector<BodyId> chars = AddCharacters(w, 1);
    w.Step(kDt);
    int i = 0;
    for (auto _ : state) {
        float a = 0.1f * static_cast<float>(i++);
        auto hit = w.Raycast({0, 1.2f, 0}, {std::cos(a), -0.05f, std::sin(a)});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PhysicsRaycastLevel)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOverlapSphereLevel(benchmark::State& state) {
    log::SetQuiet(true);
    PhysicsWorld w;
    BuildLevel(w);
    std::vector<BodyId> chars = AddCharacters(w, 1);
    w.Step(kDt);
    int i = 0;
    for (auto _ : state) {
        Vec3 c = w.GetPosition(chars[static_cast<size_t>(i++ % 60)]);
        auto found = w.OverlapSphere(c, 4.0f);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_PhysicsOverlapSphereLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
