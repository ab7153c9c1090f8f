// NavCrowd: destinations, remaining distance, arrival, avoidance, enabling, handles and bad input.
// Every test steps the crowd with a fixed 1/60 s frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "support/nav_levels.h"
#include "platform/base/log.h"
#include "platform/navigation/navigation.h"

using namespace engine;

namespace {

using navtest::MainlandAndIsland;
using navtest::RoomWithWall;

// Steps a NavCrowd over small navigation meshes at 60 frames per second and checks where its
// agents end up and what it reports on the way. A test usually builds the fixture's mesh, creates
// a crowd on it, adds agents, sets destinations and then calls Update until RemainingDistance
// reads 0. The crowd keeps following that same mesh object, so clearing or rebuilding it later is
// seen by crowds that already exist. Time limits come from path length divided by speed plus some
// slack, so changing a speed or a layout means working them out again. The chase tests use a scene
// that brings its own crowd.
constexpr float kDt = 1.0f / 60.0f;

// Leaves height out, so a small difference between the mesh surface and a goal's y cannot fail a
// position check.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A bare 20 x 20 m floor centred on the origin, where straight lines are walkable.
NavBuildInput OpenRoom() {
    NavBuildInput in;
    AddFloorRect(in, -10, -10, 10, 10);
    return in;
}

// The radius of 0.4 m and default speed of 2 m/s are built into the limits below: closest
// approach, travel times and the hitch distance all use them.
AgentDef Walker(Vec3 at, float speed = 2.0f) {
    AgentDef d;
    d.position = at;
    d.radius = 0.4f;
    d.speed = speed;
    return d;
}

// The log-once memory is cleared per test because many tests expect exactly one warning, which an
// earlier test could otherwise have used up.
class NavCrowdTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        log::ResetOnce();
    }
    void TearDown() override { log::SetQuiet(false); }

    // ASSERT_TRUE needs a function that returns void. On failure it leaves only this helper, not
    // the test that called it.
    void Build(const NavBuildInput& in) { ASSERT_TRUE(mesh.Build(in).Ok()); }
    // Steps until `done` holds or `seconds` pass; returns the seconds it took (or +inf).
    template <typename Done>
    float RunUntil(NavCrowd& crowd, float seconds, Done done) {
        // The condition is tested before each step, so one that already holds returns 0 without
        // moving anybody. Some callers also use it to sample positions once per frame.
        for (int f = 0; f < static_cast<int>(seconds / kDt); ++f) {
            if (done()) return static_cast<float>(f) * kDt;
            crowd.Update(kDt);
        }
        // One last test after the final step. Infinity on a timeout makes any "took less than"
        // check fail, so callers need no separate flag.
        return done() ? seconds : std::numeric_limits<float>::infinity();
    }

    // Crowds are locals of the test body, so they are destroyed before the mesh they refer to.
    NavMesh mesh;
};

TEST_F(NavCrowdTest, AgentWalksAroundTheWallAndArrives) {
    Build(RoomWithWall());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-5, 0, -5}));
    ASSERT_FALSE(a.IsNone());
    Vec3 goal{-5, 0, 5};
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    EXPECT_TRUE(crowd.HasPath(a));
    EXPECT_EQ(crowd.GetPathStatus(a), PathStatus::Complete);
    bool crossedAtGap = true;
    Vec3 last = crowd.GetPosition(a);
    float took = RunUntil(crowd, 30, [&] {
        Vec3 p = crowd.GetPosition(a);
        // The wall runs along z = 0 and its gap lies beyond x = 7. A change in the sign of z
        // between two frames means the line was crossed, and doing so at a smaller x means walking
        // through the wall.
        if ((last.z < 0) != (p.z < 0) && p.x < 7.0f) crossedAtGap = false;
        last = p;
        return crowd.RemainingDistance(a) == 0.0f;
    });
    // By way of (7, 0) each half is at least 13 m (12 across, 5 along), so 26 m in all, or 13 s at
    // 2 m/s. The limit leaves room for starting, turning and braking.
    EXPECT_LT(took, 20.0f);
    EXPECT_TRUE(crossedAtGap);
    EXPECT_LT(Flat(crowd.GetPosition(a), goal), 0.05f);
    // Arrival drops the path, so HasPath means "still travelling" and not "was given a
    // destination".
    EXPECT_FALSE(crowd.HasPath(a));
}

TEST_F(NavCrowdTest, RemainingDistanceFollowsThePathDownToZero) {
    Build(RoomWithWall());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-5, 0, -5}));
    Vec3 goal{-5, 0, 5};
    // Asked of the mesh directly, this is an independent value to hold the crowd's own figure
    // against.
    float pathLength = mesh.PathLength({-5, 0, -5}, goal);
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    // Before the first step it is the length of the path, not the straight distance.
    EXPECT_NEAR(crowd.RemainingDistance(a), pathLength, 0.05f);
    float previous = crowd.RemainingDistance(a);
    int frames = 0;
    // The cap of 1800 frames, 30 s, ends the loop for an agent that gets stuck; the checks after
    // it then fail instead of the test hanging.
    while (crowd.RemainingDistance(a) > 0.0f && frames < 60 * 30) {
        crowd.Update(kDt);
        ++frames;
        float now = crowd.RemainingDistance(a);
        // Never grows (the funnel may shave a little off at corners), and falls about speed * dt.
        EXPECT_LE(now, previous + 0.01f) << "frame " << frames;
        previous = now;
    }
    // Arrival reports exactly 0, not just a small number, which is why other tests may compare
    // with == 0.0f.
    EXPECT_EQ(crowd.RemainingDistance(a), 0.0f);
    EXPECT_LT(Flat(crowd.GetPosition(a), goal), 0.05f);
    // Walking at 2 m/s with acceleration and braking: a little over length / speed.
    float seconds = static_cast<float>(frames) * kDt;
    // Being faster than length / speed would mean that the agent exceeded its speed or cut a
    // corner. For a path of 26 m the allowed window is 13 to 15 s.
    EXPECT_GT(seconds, pathLength / 2.0f);
    EXPECT_LT(seconds, pathLength / 2.0f + 2.0f);
    // Arrived agents settle: no creeping on.
    for (int f = 0; f < 30; ++f) crowd.Update(kDt);
    EXPECT_LT(crowd.GetVelocity(a).Length(), 0.05f);
}

TEST_F(NavCrowdTest, PendingSearchReadsAsFarNotAsArrived) {
    Build(RoomWithWall());
    CrowdSettings settings;
    // A budget of one search makes the second request wait. The first is searched inside
    // SetDestination itself, before any Update.
    settings.maxSearchesPerFrame = 1;
    NavCrowd crowd(mesh, settings);
    AgentId first = crowd.AddAgent(Walker({-5, 0, -5}));
    AgentId second = crowd.AddAgent(Walker({-3, 0, -5}));
    Vec3 goal{-5, 0, 5};
    ASSERT_TRUE(crowd.SetDestination(first, goal));
    ASSERT_TRUE(crowd.SetDestination(second, goal));
    EXPECT_FALSE(crowd.IsPathPending(first));
    ASSERT_TRUE(crowd.IsPathPending(second));
    EXPECT_FALSE(crowd.HasPath(second));
    // The straight-line distance: far from "arrived".
    EXPECT_NEAR(crowd.RemainingDistance(second), Distance(crowd.GetPosition(second), goal), 0.05f);
    // Game code may treat anything below 0.2 as arrived, so a waiting agent that read 0 would look
    // finished before it had taken a step.
    EXPECT_GT(crowd.RemainingDistance(second), 0.2f);
    crowd.Update(kDt);  // its turn comes in the next frame
    EXPECT_FALSE(crowd.IsPathPending(second));
    EXPECT_TRUE(crowd.HasPath(second));
    EXPECT_GT(crowd.RemainingDistance(second), 20.0f);  // now along the path around the wall
}

TEST_F(NavCrowdTest, DestinationOffTheMeshGoesToTheNearestPoint) {
    NavBuildInput in = OpenRoom();
    // The box is given by its centre and half extents, so it covers -1 to 1 on x and z, with its
    // base on the floor.
    in.obstacles.push_back({{0, 0.5f, 0}, {1.0f, 0.5f, 1.0f}, 0.0f});
    Build(in);
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({0, 0, -6}));
    ASSERT_TRUE(crowd.SetDestination(a, {0, 0, 0}));  // the middle of the box
    // Complete, because the path is judged against the point the destination was moved to, not the
    // one asked for.
    EXPECT_EQ(crowd.GetPathStatus(a), PathStatus::Complete);
    Vec3 aim = crowd.GetDestination(a);
    // The larger of |x| and |z| measures how far out a point is from a square box. At 1.35 the aim
    // keeps at least 0.35 m from the box's side.
    EXPECT_GE(std::max(std::fabs(aim.x), std::fabs(aim.z)), 1.35f);
    RunUntil(crowd, 20, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    EXPECT_LT(Flat(crowd.GetPosition(a), aim), 0.05f);
}

TEST_F(NavCrowdTest, DestinationFarFromTheMeshIsRefusedWithOneWarning) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({0, 0, 0}));
    // A valid destination goes in first, so that the refusals below have something they could
    // wrongly overwrite.
    ASSERT_TRUE(crowd.SetDestination(a, {5, 0, 5}));
    LogCapture capture;
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(crowd.SetDestination(a, {50, 0, 50}));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "not near the navigation mesh"), 1);
    // It keeps going where it was going.
    EXPECT_LT(Flat(crowd.GetDestination(a), {5, 0, 5}), 0.01f);
    // NaN is refused by the return value as well, so it never becomes a destination.
    EXPECT_FALSE(crowd.SetDestination(a, {std::nanf(""), 0, 0}));
}

TEST_F(NavCrowdTest, UnreachableDestinationGivesPartialAndTheAgentStopsAtTheClosestPoint) {
    Build(MainlandAndIsland());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-8, 0, 0}));
    Vec3 island{7, 0, 1};
    LogCapture capture;
    // An unreachable place that lies on the mesh is accepted and returns true; only the path
    // status tells that the agent will stop short.
    ASSERT_TRUE(crowd.SetDestination(a, island));
    EXPECT_EQ(crowd.GetPathStatus(a), PathStatus::Partial);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "cannot reach"), 1);
    float took = RunUntil(crowd, 20, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    EXPECT_LT(took, 10.0f);
    Vec3 p = crowd.GetPosition(a);
    // The closest point has the island goal's z of about 1 and an x just short of the mainland's
    // edge, so these ranges describe a single spot.
    EXPECT_GT(p.x, -1.0f);  // at the mainland's edge facing the island
    EXPECT_LT(p.x, 0.0f);
    EXPECT_NEAR(p.z, 1.0f, 0.5f);
    // Re-sending the same unreachable destination every frame (as a chase does) neither moves it
    // off that point nor floods the log.
    for (int f = 0; f < 120; ++f) {
        EXPECT_TRUE(crowd.SetDestination(a, island));
        crowd.Update(kDt);
    }
    EXPECT_LT(Flat(crowd.GetPosition(a), p), 0.05f);
    EXPECT_LT(crowd.GetVelocity(a).Length(), 0.05f);
    // The same capture has run since the first request, so one warning covers all 121 of them.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "cannot reach"), 1);
}

TEST_F(NavCrowdTest, DisabledAgentStaysPutAndResumesItsDestination) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-8, 0, 0}));
    Vec3 goal{8, 0, 0};
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    for (int f = 0; f < 90; ++f) crowd.Update(kDt);
    crowd.SetEnabled(a, false);
    EXPECT_FALSE(crowd.IsEnabled(a));
    Vec3 held = crowd.GetPosition(a);
    // In 1.5 s at 2 m/s the agent covers at most 3 m from x = -8. Passing -6 proves that it was
    // really walking when it was disabled.
    ASSERT_GT(held.x, -6.0f);
    // Another agent walks right through its spot: the disabled one is not pushed.
    AgentId other = crowd.AddAgent(Walker({held.x, 0, -6}));
    // The crossing is 12 m, about 6 s of walking, and the 8 s below leave time to go around or
    // through the disabled agent.
    crowd.SetDestination(other, {held.x, 0, 6});
    for (int f = 0; f < 60 * 8; ++f) crowd.Update(kDt);
    EXPECT_EQ(crowd.GetPosition(a), held);
    // Velocity is cleared too, so nothing reading it sees a standing agent as moving.
    EXPECT_EQ(crowd.GetVelocity(a), Vec3{});
    EXPECT_LT(Flat(crowd.GetPosition(other), {held.x, 0, 6}), 0.1f);
    EXPECT_GT(crowd.RemainingDistance(a), 0.2f);  // still on its way, not arrived
    // No new SetDestination follows: the goal survived the pause. From about x = -5 there are some
    // 13 m left, or 6.5 s.
    crowd.SetEnabled(a, true);
    float took = RunUntil(crowd, 20, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    EXPECT_LT(took, 10.0f);
    EXPECT_LT(Flat(crowd.GetPosition(a), goal), 0.05f);
}

TEST_F(NavCrowdTest, TwoAgentsHeadOnAvoidEachOtherAndBothArrive) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-7, 0, 0}));
    // The 0.05 m offset keeps the meeting from being perfectly symmetric, where neither side would
    // be the nearer one to pass on.
    AgentId b = crowd.AddAgent(Walker({7, 0, 0.05f}));
    ASSERT_TRUE(crowd.SetDestination(a, {7, 0, 0}));
    ASSERT_TRUE(crowd.SetDestination(b, {-7, 0, 0}));
    float closest = 1e9f;
    // The condition doubles as a probe, recording the smallest gap on each frame while it waits
    // for both arrivals.
    float took = RunUntil(crowd, 30, [&] {
        closest = std::min(closest, Flat(crowd.GetPosition(a), crowd.GetPosition(b)));
        return crowd.RemainingDistance(a) == 0.0f && crowd.RemainingDistance(b) == 0.0f;
    });
    EXPECT_LT(took, 15.0f);
    // Touching is at 0.8 m between centres, so 0.75 lets the pair overlap by 5 cm at most in
    // passing.
    EXPECT_GT(closest, 0.75f);  // two radii of 0.4 m: they passed without walking through each other
    EXPECT_LT(Flat(crowd.GetPosition(a), {7, 0, 0}), 0.05f);
    EXPECT_LT(Flat(crowd.GetPosition(b), {-7, 0, 0}), 0.05f);
}

TEST_F(NavCrowdTest, AgentsSharingADestinationAllArrive) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    std::vector<AgentId> agents;
    // Starts lie 1.5 m apart, at x = -8, -6.5, -5 and -3.5, so no two bodies of 0.4 m radius
    // overlap at the beginning.
    for (int i = 0; i < 4; ++i) agents.push_back(crowd.AddAgent(Walker({-8.0f + 1.5f * static_cast<float>(i), 0, -8})));
    for (AgentId a : agents) ASSERT_TRUE(crowd.SetDestination(a, {3, 0, 3}));
    // Only one can stand on the point; the others settle beside it and count as arrived, so a
    // "remaining distance below 0.2" check never waits forever.
    float took = RunUntil(crowd, 30, [&] {
        // All four must read as arrived in the same frame; an agent pushed off its place and
        // reporting a distance again would keep the run going.
        return std::all_of(agents.begin(), agents.end(), [&](AgentId a) { return crowd.RemainingDistance(a) < 0.2f; });
    });
    EXPECT_LT(took, 15.0f);
    for (AgentId a : agents) EXPECT_LT(Flat(crowd.GetPosition(a), {3, 0, 3}), 2.5f);
}

TEST_F(NavCrowdTest, GuardsChasingConvergeWithoutFreezingOrJitter) {
    // The fixture's own mesh stays unbuilt here, as the scene supplies both the crowd and the
    // layout.
    navtest::ChaseScene scene(12, 0);
    ASSERT_TRUE(scene.AllSpawned());
    Vec3 target = navtest::RoomCentre(1, 1) + Vec3{1, 0, 0.5f};
    std::vector<Vec3> lastVelocity(scene.guards.size());
    int reversals = 0, frozenFar = 0;
    for (int f = 0; f < 60 * 20; ++f) {
        // Re-sending an unchanged goal on every frame must not restart the movement; if it did,
        // the guards would show up in the frozen count.
        for (AgentId g : scene.guards) scene.crowd.SetDestination(g, target);
        scene.crowd.Update(kDt);
        for (size_t i = 0; i < scene.guards.size(); ++i) {
            Vec3 v = scene.crowd.GetVelocity(scene.guards[i]);
            Vec3 u = lastVelocity[i];
            float lu = std::hypot(u.x, u.z), lv = std::hypot(v.x, v.z);
            // This divides the dot product by both speeds, giving the cosine of the turn in one
            // frame. Below 0 means more than 90 degrees, which is jitter. Both speeds must exceed
            // 0.5 m/s, which also keeps the division away from zero.
            if (lu > 0.5f && lv > 0.5f && (u.x * v.x + u.z * v.z) / (lu * lv) < 0.0f) ++reversals;
            // Slow and still over 6 m away counts as frozen. The first half second is left out
            // because everyone starts from rest.
            if (Flat(scene.crowd.GetPosition(scene.guards[i]), target) > 6.0f && lv < 0.3f && f > 30) ++frozenFar;
            lastVelocity[i] = v;
        }
    }
    EXPECT_EQ(reversals, 0);
    EXPECT_EQ(frozenFar, 0);
    for (AgentId g : scene.guards) {
        // Twelve guards cannot share one point, so the crowd is allowed to fill a 4 m circle
        // around it.
        EXPECT_LT(Flat(scene.crowd.GetPosition(g), target), 4.0f);
        EXPECT_LT(scene.crowd.GetVelocity(g).Length(), 0.3f);  // settled, not shoving
    }
}

TEST_F(NavCrowdTest, GuardsKeepRunningAfterAMovingTarget) {
    navtest::ChaseScene scene(10, 10);
    ASSERT_TRUE(scene.AllSpawned());
    int slowFrames = 0, samples = 0;
    for (int f = 0; f < 60 * 20; ++f) {
        scene.Frame(kDt);
        // Two seconds for the guards to get up to speed before sampling begins.
        if (f < 120) continue;
        for (AgentId g : scene.guards) {
            // The target runs at 4 m/s, faster than the guards: none of them may stand still.
            ++samples;
            if (scene.crowd.GetVelocity(g).Length() < 1.0f) ++slowFrames;
        }
    }
    // With ten guards, 1080 counted frames give 10800 samples, so fewer than 216 may be slow.
    EXPECT_LT(slowFrames, samples / 50);  // under 2 % of guard frames (doorway jams)
}

TEST_F(NavCrowdTest, SameInputsGiveTheSameRun) {
    // Each call builds a fresh scene, so nothing is shared between the two runs except code and
    // constants.
    auto run = [] {
        navtest::ChaseScene scene(8, 8);
        for (int f = 0; f < 600; ++f) scene.Frame(kDt);
        std::vector<Vec3> out;
        for (AgentId g : scene.guards) out.push_back(scene.crowd.GetPosition(g));
        for (AgentId v : scene.visitors) out.push_back(scene.crowd.GetPosition(v));
        return out;
    };
    std::vector<Vec3> first = run(), second = run();
    ASSERT_EQ(first.size(), second.size());
    // The test adds no tolerance, so an update that depended on memory addresses, the clock or
    // unseeded random numbers would tend to show up here.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "agent " << i;
}

TEST_F(NavCrowdTest, StaleHandlesAreHarmless) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({0, 0, 0}));
    ASSERT_TRUE(crowd.IsValid(a));
    crowd.RemoveAgent(a);
    EXPECT_FALSE(crowd.IsValid(a));
    EXPECT_EQ(crowd.AgentCount(), 0);
    AgentId b = crowd.AddAgent(Walker({3, 0, 3}));  // takes the freed slot
    // A slot's index is used again, and the generation is what tells the old handle from the new
    // one. Code that looked at the index alone would let every call below reach b.
    EXPECT_EQ(b.index, a.index);
    EXPECT_NE(b.generation, a.generation);
    LogCapture capture;
    EXPECT_FALSE(crowd.SetDestination(a, {5, 0, 5}));
    EXPECT_FALSE(crowd.Warp(a, {1, 0, 1}));
    crowd.SetEnabled(a, false);
    crowd.SetSpeed(a, 9);
    crowd.RemoveAgent(a);
    EXPECT_EQ(crowd.GetPosition(a), Vec3{});
    // A removed agent reads 0, the same as an arrived one, so code that waits on this value has to
    // ask IsValid as well.
    EXPECT_EQ(crowd.RemainingDistance(a), 0.0f);
    EXPECT_EQ(crowd.GetPathStatus(a), PathStatus::Failed);
    // One warning stands for the whole series of calls with the stale handle, setters and getters
    // together.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "removed agent"), 1);
    // The new agent was not touched by any of that.
    EXPECT_TRUE(crowd.IsValid(b));
    EXPECT_TRUE(crowd.IsEnabled(b));
    // Still the default of 2; SetSpeed(a, 9) would have changed it had the generation not been
    // checked.
    EXPECT_EQ(crowd.GetSpeed(b), 2.0f);
    EXPECT_LT(Flat(crowd.GetPosition(b), {3, 0, 3}), 0.01f);
    // None is not a handle at all and is not worth a warning.
    capture.Clear();
    EXPECT_FALSE(crowd.IsValid(AgentId{}));
    EXPECT_FALSE(crowd.SetDestination(AgentId{}, {1, 0, 1}));
    // With no text given, warnings of every wording are counted.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

TEST_F(NavCrowdTest, SpawningOffTheMeshFailsCleanly) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    LogCapture capture;
    EXPECT_TRUE(crowd.AddAgent(Walker({40, 0, 40})).IsNone());
    // Right above the floor but 30 m up: height counts when looking for the nearest mesh point.
    EXPECT_TRUE(crowd.AddAgent(Walker({0, 30, 0})).IsNone());
    EXPECT_TRUE(crowd.AddAgent(Walker({std::nanf(""), 0, 0})).IsNone());
    // Three refusals but two matches, so a null handle does not always come with this message.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "not on the navigation mesh"), 2);
    EXPECT_EQ(crowd.AgentCount(), 0);
    // Slightly off (half a metre beyond the edge) snaps onto it.
    AgentId a = crowd.AddAgent(Walker({10.2f, 0.3f, 0}));
    ASSERT_FALSE(a.IsNone());
    // The snapped position lies inside the floor's edge at x = 10, not on the point that was asked
    // for.
    EXPECT_LT(crowd.GetPosition(a).x, 10.0f);
}

TEST_F(NavCrowdTest, NoMeshMeansNoAgentsAndNoCrash) {
    // Built nowhere in this test, so the crowd starts on an empty mesh. Adding an agent and
    // updating together log the warning once.
    NavCrowd crowd(mesh);
    LogCapture capture;
    EXPECT_TRUE(crowd.AddAgent(Walker({0, 0, 0})).IsNone());
    crowd.Update(kDt);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "no navigation mesh"), 1);
}

TEST_F(NavCrowdTest, AFullCrowdRefusesMoreAgents) {
    Build(OpenRoom());
    CrowdSettings settings;
    settings.maxAgents = 2;
    NavCrowd crowd(mesh, settings);
    EXPECT_FALSE(crowd.AddAgent(Walker({0, 0, 0})).IsNone());
    EXPECT_FALSE(crowd.AddAgent(Walker({2, 0, 0})).IsNone());
    // Capturing starts after the two agents that fit, so the count belongs to the third alone.
    LogCapture capture;
    EXPECT_TRUE(crowd.AddAgent(Walker({4, 0, 0})).IsNone());
    EXPECT_EQ(capture.Count(LogLevel::Warning, "crowd is full"), 1);
    EXPECT_EQ(crowd.AgentCount(), 2);
}

TEST_F(NavCrowdTest, SpeedStoppingAndResuming) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-8, 0, 0}, 1.0f));
    ASSERT_TRUE(crowd.SetDestination(a, {8, 0, 0}));
    for (int f = 0; f < 120; ++f) crowd.Update(kDt);
    EXPECT_NEAR(crowd.GetVelocity(a).Length(), 1.0f, 0.05f);
    // The new speed applies to an agent already on its way, without a new destination. At most
    // about 5 of the 16 m are behind it by the next check, so braking has not yet begun.
    crowd.SetSpeed(a, 3.0f);
    EXPECT_EQ(crowd.GetSpeed(a), 3.0f);
    for (int f = 0; f < 60; ++f) crowd.Update(kDt);
    EXPECT_NEAR(crowd.GetVelocity(a).Length(), 3.0f, 0.05f);

    crowd.SetStopped(a, true);
    EXPECT_TRUE(crowd.IsStopped(a));
    // The first second lets the remaining speed die away; only the second one is measured for
    // standing still.
    for (int f = 0; f < 60; ++f) crowd.Update(kDt);
    Vec3 held = crowd.GetPosition(a);
    for (int f = 0; f < 60; ++f) crowd.Update(kDt);
    EXPECT_LT(Flat(crowd.GetPosition(a), held), 0.01f);
    EXPECT_TRUE(crowd.HasPath(a));  // stopped keeps the path
    EXPECT_GT(crowd.RemainingDistance(a), 0.2f);

    crowd.SetStopped(a, false);
    RunUntil(crowd, 20, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    EXPECT_LT(Flat(crowd.GetPosition(a), {8, 0, 0}), 0.05f);

    // Speed 0 (a guard that gave up) does not move on a new destination.
    crowd.SetSpeed(a, 0.0f);
    ASSERT_TRUE(crowd.SetDestination(a, {0, 0, 0}));
    for (int f = 0; f < 30; ++f) crowd.Update(kDt);  // the last of its arrival speed dies away
    Vec3 parked = crowd.GetPosition(a);
    for (int f = 0; f < 120; ++f) crowd.Update(kDt);
    EXPECT_LT(Flat(crowd.GetPosition(a), parked), 0.001f);
    // The new goal is 8 m off, and the metre of slack covers the short drift before it parked.
    EXPECT_GT(crowd.RemainingDistance(a), 7.0f);
    crowd.SetSpeed(a, -4.0f);
    // Negative speeds are raised to 0, so an agent can never be driven backwards.
    EXPECT_EQ(crowd.GetSpeed(a), 0.0f);
}

TEST_F(NavCrowdTest, StoppingDistanceStopsShortOfTheDestination) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentDef d = Walker({-8, 0, 0});
    d.stoppingDistance = 1.5f;
    AgentId a = crowd.AddAgent(d);
    ASSERT_TRUE(crowd.SetDestination(a, {6, 0, 0}));
    // Remaining distance reads 0 on reaching the stopping distance, although the point itself is
    // still 1.5 m away.
    RunUntil(crowd, 20, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    for (int f = 0; f < 30; ++f) crowd.Update(kDt);
    EXPECT_NEAR(Flat(crowd.GetPosition(a), {6, 0, 0}), 1.5f, 0.1f);
}

TEST_F(NavCrowdTest, WarpMovesAtOnceAndKeepsTheDestination) {
    Build(RoomWithWall());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-5, 0, -5}));
    ASSERT_TRUE(crowd.SetDestination(a, {-5, 0, 5}));
    crowd.Update(kDt);
    ASSERT_TRUE(crowd.Warp(a, {-4, 0, 4}));
    EXPECT_LT(Flat(crowd.GetPosition(a), {-4, 0, 4}), 0.01f);
    // The warp lands on the goal's side of the wall, 1.41 m from it. The old route through the gap
    // would still read more than 20 m, so the path must have been worked out again.
    EXPECT_LT(crowd.RemainingDistance(a), 2.0f);
    LogCapture capture;
    EXPECT_FALSE(crowd.Warp(a, {40, 0, 0}));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Warp"), 1);
    float took = RunUntil(crowd, 10, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    // A refused warp changes nothing: the agent goes on from where it stood, and 1.41 m at 2 m/s
    // takes under a second.
    EXPECT_LT(took, 3.0f);
    EXPECT_LT(Flat(crowd.GetPosition(a), {-5, 0, 5}), 0.05f);
}

TEST_F(NavCrowdTest, FacingTurnsTowardTheMotionAtTheAngularSpeed) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentDef d = Walker({-8, 0, 0});
    d.angularSpeed = 90.0f;
    d.rotationY = 0.0f;  // looking along +Z
    AgentId a = crowd.AddAgent(d);
    ASSERT_TRUE(crowd.SetDestination(a, {8, 0, 0}));  // walking along +X, a 90 degree turn
    // Half a second at 90 degrees per second allows 45 degrees at most. The lower bound of 20
    // shows that the turn is already under way, not waiting.
    for (int f = 0; f < 30; ++f) crowd.Update(kDt);
    float half = crowd.GetRotationY(a);
    EXPECT_GT(half, 20.0f);
    EXPECT_LT(half, 50.0f);  // at most 45 degrees in half a second
    // Two seconds in total, twice what the quarter turn needs, so it must have stopped at 90
    // instead of turning past it.
    for (int f = 0; f < 90; ++f) crowd.Update(kDt);
    EXPECT_NEAR(crowd.GetRotationY(a), 90.0f, 1.0f);
    // The same convention as the engine's rotations: yaw 90 faces +X.
    Vec3 forward = Quat::Euler(0, crowd.GetRotationY(a), 0) * Vec3::Forward();
    EXPECT_NEAR(forward.x, 1.0f, 0.01f);
}

TEST_F(NavCrowdTest, RebuildingTheMeshKeepsAgentsAndTheirDestinations) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-8, 0, 0}));
    ASSERT_TRUE(crowd.SetDestination(a, {8, 0, 0}));
    for (int f = 0; f < 60; ++f) crowd.Update(kDt);
    Vec3 before = crowd.GetPosition(a);
    // Only the mesh is emptied; the agent, its handle and its destination stay in the crowd.
    mesh.Clear();
    for (int f = 0; f < 30; ++f) crowd.Update(kDt);  // no mesh: nobody moves, nothing breaks
    EXPECT_EQ(crowd.GetPosition(a), before);
    // A different layout (other polygons, other ids): a pillar now stands in the way.
    NavBuildInput changed;
    AddFloorRect(changed, -10, -10, 0, 10);
    AddFloorRect(changed, 0, -10, 10, 10);
    // The pillar covers x from 2.2 to 3.8 across z = 0, right on the old straight line, so keeping
    // the former path would lead into it.
    changed.obstacles.push_back({{3, 1, 0}, {0.8f, 1, 0.8f}, 0});
    Build(changed);
    ASSERT_TRUE(crowd.IsValid(a));
    // The destination is not sent again, so the crowd itself must notice the new mesh and search
    // afresh.
    RunUntil(crowd, 20, [&] { return crowd.RemainingDistance(a) == 0.0f; });
    EXPECT_LT(Flat(crowd.GetPosition(a), {8, 0, 0}), 0.05f);
}

TEST_F(NavCrowdTest, OddFrameTimesAreSafe) {
    Build(OpenRoom());
    NavCrowd crowd(mesh);
    AgentId a = crowd.AddAgent(Walker({-8, 0, 0}));
    ASSERT_TRUE(crowd.SetDestination(a, {8, 0, 0}));
    Vec3 start = crowd.GetPosition(a);
    LogCapture capture;
    crowd.Update(-1.0f);
    crowd.Update(std::nanf(""));
    crowd.Update(0.0f);
    EXPECT_EQ(crowd.GetPosition(a), start);
    // Three odd frame times produce one warning in all, so a broken clock cannot flood the log.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "dt"), 1);
    // A 5 s hitch is not caught up in one jump: at most a quarter second of walking.
    crowd.Update(5.0f);
    // The step is capped at 0.25 s: 2 m/s * 0.25 = 0.5 m plus 1 cm of slack, where the full 5 s
    // would have allowed 10 m.
    EXPECT_LE(Flat(crowd.GetPosition(a), start), 2.0f * 0.25f + 0.01f);
}

}  // namespace
