// Levels for the navigation tests and benchmarks. The gallery is 60 x 60 m: nine 20 x 20 m rooms joined by 3 m
// doorways, 40 exhibits (plinths, benches, cars) and a chase route through four rooms.
// Everything comes from a fixed seed, so every run builds the same level.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/navigation/navigation.h"

namespace navtest {

struct Lcg {
    std::uint32_t state;
    explicit Lcg(std::uint32_t seed) : state(seed) {}
    float Next01() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next01(); }
};

inline void AddWall(engine::NavBuildInput& in, float x0, float z0, float x1, float z1) {
    constexpr float kThick = 0.4f, kHeight = 3.0f;
    engine::NavBox b;
    b.center = {(x0 + x1) * 0.5f, kHeight * 0.5f, (z0 + z1) * 0.5f};
    b.halfExtents = {std::fabs(x1 - x0) * 0.5f + kThick * 0.5f, kHeight * 0.5f,
                     std::fabs(z1 - z0) * 0.5f + kThick * 0.5f};
    in.wallBoxes.push_back(b);
}

// A 20 x 20 m room (x, z in -10..10) with a wall across z = 0 that leaves a 3 m gap at x > 7.
inline engine::NavBuildInput RoomWithWall() {
    engine::NavBuildInput in;
    engine::AddFloorRect(in, -10, -10, 10, 10);
    AddWall(in, -10, 0, 7, 0);
    return in;
}

// The main floor (x in -10..0) and, 4 m away, an island (x in 4..10).
inline engine::NavBuildInput MainlandAndIsland() {
    engine::NavBuildInput in;
    engine::AddFloorRect(in, -10, -5, 0, 5);
    engine::AddFloorRect(in, 4, -5, 10, 5);
    return in;
}

// Room (i, j), i and j in 0..2, is centred at (-20 + 20 i, 0, -20 + 20 j).
inline engine::Vec3 RoomCentre(int i, int j) { return {-20.0f + 20.0f * i, 0.0f, -20.0f + 20.0f * j}; }

inline engine::NavBuildInput MakeGalleryLevel(float cellSize = 0.25f) {
    engine::NavBuildInput in;
    in.cellSize = cellSize;
    // The floor as 10 x 10 m tiles, as a modelled floor would come.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            engine::AddFloorRect(in, -30.0f + 10.0f * i, -30.0f + 10.0f * j, -20.0f + 10.0f * i, -20.0f + 10.0f * j);
    // Outer walls.
    AddWall(in, -30, -30, 30, -30);
    AddWall(in, -30, 30, 30, 30);
    AddWall(in, -30, -30, -30, 30);
    AddWall(in, 30, -30, 30, 30);
    // Inner walls at +-10 with a 3 m doorway in the middle of every room side.
    for (float w : {-10.0f, 10.0f}) {
        const float cuts[] = {-30.0f, -21.5f, -18.5f, -1.5f, 1.5f, 18.5f, 21.5f, 30.0f};
        for (int k = 0; k < 8; k += 2) {
            AddWall(in, w, cuts[k], w, cuts[k + 1]);
            AddWall(in, cuts[k], w, cuts[k + 1], w);
        }
    }
    // Four exhibits per room around its centre, and four cars in the corner rooms.
    Lcg rng(20240611u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            engine::Vec3 c = RoomCentre(i, j);
            for (float sx : {-5.0f, 5.0f})
                for (float sz : {-5.0f, 5.0f}) {
                    engine::NavBox b;
                    float hx = rng.Range(0.4f, 1.2f), hz = rng.Range(0.4f, 1.2f), hy = rng.Range(0.5f, 1.0f);
                    b.center = {c.x + sx + rng.Range(-1.5f, 1.5f), hy, c.z + sz + rng.Range(-1.5f, 1.5f)};
                    b.halfExtents = {hx, hy, hz};
                    b.rotationY = rng.Range(0.0f, 90.0f);
                    in.obstacles.push_back(b);
                }
        }
    for (int k = 0; k < 4; ++k) {  // east of the centre, between that side's two exhibits
        engine::NavBox car;
        engine::Vec3 c = RoomCentre(k % 2 ? 2 : 0, k / 2 ? 2 : 0);
        car.center = {c.x + 6.5f, 0.75f, c.z};
        car.halfExtents = {1.0f, 0.75f, 2.0f};
        car.rotationY = 10.0f * static_cast<float>(k);
        in.obstacles.push_back(car);
    }
    return in;
}

// A loop through rooms (1,1) -> (1,2) -> (2,2) -> (2,1) and back through their doorways; `t` in
// metres along it. It runs along the room axes, clear of the exhibits.
inline engine::Vec3 ChaseRoute(float t) {
    const engine::Vec3 pts[] = {RoomCentre(1, 1), RoomCentre(1, 2), RoomCentre(2, 2), RoomCentre(2, 1)};
    const float leg = 20.0f;
    float loop = std::fmod(t, 4 * leg);
    if (loop < 0) loop += 4 * leg;
    int k = static_cast<int>(loop / leg) % 4;
    float f = (loop - static_cast<float>(k) * leg) / leg;
    return engine::Lerp(pts[k], pts[(k + 1) % 4], f);
}

// Spawn points spread over all nine rooms, away from the exhibits.
inline std::vector<engine::Vec3> SpawnPoints(int count, std::uint32_t seed) {
    std::vector<engine::Vec3> out;
    Lcg rng(seed);
    for (int n = 0; n < count; ++n) {
        engine::Vec3 c = RoomCentre(n % 3, (n / 3) % 3);
        float angle = rng.Range(0.0f, 6.2831853f), r = rng.Range(0.0f, 2.0f);
        out.push_back({c.x + r * std::cos(angle), 0.0f, c.z + r * std::sin(angle)});
    }
    return out;
}

// A scene as the game runs it: guards re-target a moving target every frame, visitors walk their
// own loop of waypoints and pause a second at each.
struct ChaseScene {
    engine::NavMesh mesh;
    engine::NavCrowd crowd{mesh};
    std::vector<engine::AgentId> guards, visitors;
    std::vector<std::vector<engine::Vec3>> visitorLoops;
    std::vector<int> visitorNext;
    std::vector<float> visitorPause;
    float time = 0.0f;
    engine::Vec3 target;

    ChaseScene(int guardCount, int visitorCount, engine::AvoidanceQuality quality = engine::AvoidanceQuality::Medium) {
        mesh.Build(MakeGalleryLevel());
        auto spawns = SpawnPoints(guardCount + visitorCount, 7u);
        Lcg rng(99u);
        for (int g = 0; g < guardCount; ++g) {
            engine::AgentDef d;
            d.position = spawns[static_cast<size_t>(g)];
            d.radius = 0.4f;
            d.speed = 3.5f;
            d.avoidance = quality;
            guards.push_back(crowd.AddAgent(d));
        }
        for (int v = 0; v < visitorCount; ++v) {
            engine::AgentDef d;
            d.position = spawns[static_cast<size_t>(guardCount + v)];
            d.radius = 0.35f;
            d.speed = 1.2f;
            d.avoidance = quality;
            visitors.push_back(crowd.AddAgent(d));
            std::vector<engine::Vec3> loop;
            for (int k = 0; k < 4; ++k) {
                engine::Vec3 c =
                    RoomCentre(static_cast<int>(rng.Range(0, 2.99f)), static_cast<int>(rng.Range(0, 2.99f)));
                loop.push_back({c.x + rng.Range(-2.5f, 2.5f), 0.0f, c.z + rng.Range(-2.5f, 2.5f)});
            }
            visitorLoops.push_back(loop);
            visitorNext.push_back(0);
            visitorPause.push_back(rng.Range(0.0f, 1.0f));
        }
    }

    bool AllSpawned() const {
        for (engine::AgentId a : guards)
            if (a.IsNone()) return false;
        for (engine::AgentId a : visitors)
            if (a.IsNone()) return false;
        return true;
    }

    // One frame: the game's frame tick (destinations) and the crowd update.
    void Frame(float dt) {
        time += dt;
        target = ChaseRoute(4.0f * time);
        for (engine::AgentId g : guards) crowd.SetDestination(g, target);
        for (size_t v = 0; v < visitors.size(); ++v) {
            if (visitorPause[v] > 0.0f) {
                visitorPause[v] -= dt;
                if (visitorPause[v] <= 0.0f) {
                    visitorNext[v] = (visitorNext[v] + 1) % 4;
                    crowd.SetDestination(visitors[v], visitorLoops[v][static_cast<size_t>(visitorNext[v])]);
                }
            } else if (crowd.RemainingDistance(visitors[v]) < 0.2f) {
                visitorPause[v] = 1.0f;
            }
        }
        crowd.Update(dt);
    }
};

}  // namespace navtest
