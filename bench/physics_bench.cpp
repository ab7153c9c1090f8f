// Physics step costs at the game's fixed 0.02 s step.
//
//  - ExhibitCollapse: a 500-piece statue (kinematic boxes, switched to dynamic at t = 0 and hit by
//    the stone) falls apart onto the floor; each step is timed over 5 s of simulated time and the
//    mean, 99th percentile and worst step are reported (targets: mean <= 1 ms, p99 <= 3 ms).
//  - LevelCharacters: 60 capsule characters walking through a level of a few hundred static wall
//    boxes, one step per iteration (target: well under 0.25 ms).
//  - Queries in the same level: the paint ray and the startle overlap.
// Run on one core: taskset -c 0 ./havoc-bench --benchmark_filter=Physics
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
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

// 500 pieces of 16 cm: a 5 x 5 column of 20 layers with a little jitter, as bricks of a statue
// stand in the content: resting on each other, none quite aligned.
std::vector<BodyId> BuildStatue(PhysicsWorld& w) {
    Lcg rng;
    std::vector<BodyId> pieces;
    const float half = 0.08f;
    const float pitch = 2 * half + 0.004f;
    for (int layer = 0; layer < 20; ++layer) {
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

void BM_PhysicsExhibitCollapse(benchmark::State& state) {
    log::SetQuiet(true);
    std::vector<double> steps;
    int awakeAtEnd = 0;
    size_t contactEvents = 0;
    for (auto _ : state) {
        PhysicsWorld w;
        AddFloor(w);
        std::vector<BodyId> pieces = BuildStatue(w);
        w.Step(kDt);  // the whole statue standing, before the hit
        double total = 0;
        for (int step = 0; step < 250; ++step) {
            auto t0 = std::chrono::steady_clock::now();
            if (step == 0) {
                // The stone hits: every piece becomes dynamic, the struck ones fly off.
                for (size_t i = 0; i < pieces.size(); ++i) {
                    w.SetKinematic(pieces[i], false);
                    Vec3 p = w.GetPosition(pieces[i]);
                    if (p.y > 1.8f && p.y < 2.6f) w.AddImpulse(pieces[i], {1.5f, 0.3f, 0.4f});
                }
            }
            w.Step(kDt);
            contactEvents += w.ContactEvents().size();
            auto t1 = std::chrono::steady_clock::now();
            double s = std::chrono::duration<double>(t1 - t0).count();
            steps.push_back(s * 1e3);
            total += s;
        }
        awakeAtEnd = w.GetAwakeBodyCount();
        state.SetIterationTime(total);
    }
    double mean = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = Percentile(steps, 0.99);
    state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
    state.counters["awake_at_5s"] = awakeAtEnd;
    state.counters["events_per_run"] = static_cast<double>(contactEvents) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsExhibitCollapse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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

std::vector<BodyId> AddCharacters(PhysicsWorld& w, bool kinematic) {
    std::vector<BodyId> out;
    for (int i = 0; i < 60; ++i) {
        BodyDef def;
        def.type = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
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
    bool kinematic = state.range(0) != 0;
    PhysicsWorld w;
    BuildLevel(w);
    std::vector<BodyId> chars = AddCharacters(w, kinematic);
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
    state.SetLabel(kinematic ? "kinematic characters (agents)" : "dynamic characters (MovePosition)");
}
BENCHMARK(BM_PhysicsLevelCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PhysicsRaycastLevel(benchmark::State& state) {
    log::SetQuiet(true);
    PhysicsWorld w;
    BuildLevel(w);
    std::vector<BodyId> chars = AddCharacters(w, false);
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
    std::vector<BodyId> chars = AddCharacters(w, false);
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
