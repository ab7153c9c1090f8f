// NavMesh: building from floors, walls and obstacles, path queries, and clean failure on bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "support/nav_levels.h"
#include "platform/base/log.h"
#include "platform/navigation/navigation.h"

using namespace engine;

namespace {

using navtest::MainlandAndIsland;
using navtest::RoomWithWall;

// Smallest distance from p to the segment a-b on the floor plane.
float DistanceToSegment2D(Vec3 p, Vec3 a, Vec3 b) {
    // Works on the floor plane, so heights are ignored. t is the projection of p onto the line a-b
    // as a fraction of its length. The squared length is the divisor, so a and b must differ in x
    // or z.
    float abx = b.x - a.x, abz = b.z - a.z;
    float t = ((p.x - a.x) * abx + (p.z - a.z) * abz) / (abx * abx + abz * abz);
    // Clamping keeps the nearest point on the segment. With a = (0, 0), b = (2, 0) and p = (3, 0),
    // t is 1.5 and becomes 1, giving a distance of 1; unclamped, the result would be 0.
    t = std::clamp(t, 0.0f, 1.0f);
    float dx = a.x + abx * t - p.x, dz = a.z + abz * t - p.z;
    return std::sqrt(dx * dx + dz * dz);
}

// gtest constructs a new fixture for each test, so every test starts with an unbuilt mesh of its
// own.
class NavMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The quiet setting is not held in the fixture, so it would carry over into later tests if
        // TearDown did not switch it back.
        log::SetQuiet(true);
        log::ResetOnce();
    }
    void TearDown() override { log::SetQuiet(false); }
    NavMesh mesh;
};

TEST_F(NavMeshTest, BuildsTheGalleryLevel) {
    NavBuildResult r = mesh.Build(navtest::MakeGalleryLevel());
    // Stops the test here on failure, since the path checks below mean nothing without a mesh.
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_TRUE(mesh.IsBuilt());
    EXPECT_GT(r.polygonCount, 50);
    EXPECT_EQ(r.polygonCount, mesh.PolygonCount());
    // Opposite corner rooms are joined through the doorways.
    NavPath p = mesh.FindPath(navtest::RoomCentre(0, 0), navtest::RoomCentre(2, 2));
    EXPECT_EQ(p.status, PathStatus::Complete);
    // Strictly longer than the straight line, so the path has to bend through doorways instead of
    // cutting through the walls.
    EXPECT_GT(p.Length(), Distance(navtest::RoomCentre(0, 0), navtest::RoomCentre(2, 2)));
}

TEST_F(NavMeshTest, PathGoesAroundAWall) {
    ASSERT_TRUE(mesh.Build(RoomWithWall()).Ok());
    // Both points share x = -5 on opposite sides of the wall. The direct line is 10 m long and
    // would go straight through it.
    Vec3 start{-5, 0, -5}, end{-5, 0, 5};
    NavPath p = mesh.FindPath(start, end);
    ASSERT_EQ(p.status, PathStatus::Complete);
    // Fatal on purpose: front() and back() below need a corner list that is not empty.
    ASSERT_GE(p.corners.size(), 4u);  // start, around both ends of the gap, end
    EXPECT_NEAR(p.corners.front().x, start.x, 0.01f);
    EXPECT_NEAR(p.corners.back().z, end.z, 0.01f);
    // The only way through is the gap at x > 7: every crossing of z = 0 happens there.
    for (size_t i = 1; i < p.corners.size(); ++i) {
        Vec3 a = p.corners[i - 1], b = p.corners[i];
        // A crossing means the two ends have different signs of z, with z = 0 counted on the
        // positive side. That also guarantees b.z - a.z is not zero in the division below.
        if ((a.z < 0) != (b.z < 0)) {
            // Interpolates x at z = 0. From (6, -1) to (8, 1) this gives 6 + 2 * 1 / 2 = 7.
            float x = a.x + (b.x - a.x) * (0 - a.z) / (b.z - a.z);
            EXPECT_GT(x, 7.0f);
        }
        // And the path keeps the agent radius clear of the wall's end.
        EXPECT_GT(DistanceToSegment2D({7.2f, 0, 0}, a, b), 0.35f);
    }
    // From x = -5 to x = 7 is 12 m sideways each way. The straight line from (-5, -5) to (7, 0) is
    // already 13 m, so a real path clears 24 m with some margin.
    EXPECT_GT(p.Length(), 2 * 12.0f);  // at least out to x = 7 and back, on both sides
    EXPECT_TRUE(mesh.IsReachable(start, end));
    // The length shortcut must agree with the path that FindPath returns for the same two points.
    EXPECT_FLOAT_EQ(mesh.PathLength(start, end), p.Length());
}

TEST_F(NavMeshTest, WallsGivenAsTrianglesBlockLikeBoxes) {
    NavBuildInput in;
    AddFloorRect(in, -10, -10, 10, 10);
    // Two vertical triangles across z = 0 from x = -10 to 7, 3 m high.
    in.wallVertices = {{-10, 0, 0}, {7, 0, 0}, {7, 3, 0}, {-10, 3, 0}};
    // The two triangles share the diagonal 0-2 and together form one quad, 17 m long and 3 m high.
    // The gap from x = 7 to the floor edge at x = 10 stays open.
    in.wallIndices = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.Build(in).Ok());
    NavPath p = mesh.FindPath({-5, 0, -5}, {-5, 0, 5});
    ASSERT_EQ(p.status, PathStatus::Complete);
    // The same detour as with a box wall: 12 m sideways out and 12 m back. A wall that was ignored
    // would give 10 m.
    EXPECT_GT(p.Length(), 24.0f);
}

TEST_F(NavMeshTest, NearestPointOfAPointInsideAnObstacleIsOutsideIt) {
    NavBuildInput in;
    AddFloorRect(in, -10, -10, 10, 10);
    // An obstacle is its centre, its half sizes and a turn in degrees, so this box covers -1 to 1
    // in x and z and 0 to 1 in y.
    in.obstacles.push_back({{0, 0.5f, 0}, {1.0f, 0.5f, 1.0f}, 0.0f});
    ASSERT_TRUE(mesh.Build(in).Ok());
    // The query lies 0.1 m inside the +z face. The walkable area begins near z = 1.4, about 0.5 m
    // away, while the other sides are farther off.
    std::optional<Vec3> p = mesh.FindNearestPoint({0.2f, 0, 0.9f});
    ASSERT_TRUE(p.has_value());
    // Out of the 1 m half-size box plus the 0.4 m radius, on the floor, on the near side.
    EXPECT_GE(std::max(std::fabs(p->x), std::fabs(p->z)), 1.35f);
    EXPECT_GT(p->z, 1.0f);
    EXPECT_NEAR(p->y, 0.0f, 0.15f);
    EXPECT_LT(Distance(*p, {0.2f, 0, 0.9f}), 1.0f);
    // Far from the mesh there is nothing.
    EXPECT_FALSE(mesh.FindNearestPoint({0, 0, 100}).has_value());
    // A NaN coordinate must give an empty result, not a point computed from NaN.
    EXPECT_FALSE(mesh.FindNearestPoint({std::nanf(""), 0, 0}).has_value());
}

TEST_F(NavMeshTest, ObstacleTopsAreNotWalkable) {
    NavBuildInput in;
    AddFloorRect(in, -10, -10, 10, 10);
    // The top lies at y = 0.5. It is flat and wide enough to stand on, so slope and agent radius
    // alone would not rule it out.
    in.obstacles.push_back({{0, 0.25f, 0}, {2.0f, 0.25f, 2.0f}, 0.0f});  // a low, wide plinth
    ASSERT_TRUE(mesh.Build(in).Ok());
    // Right above the plinth's centre: no mesh within half a metre sideways, at any height.
    EXPECT_FALSE(mesh.FindNearestPoint({0, 0.5f, 0}, {0.5f, 3.0f, 0.5f}).has_value());
}

TEST_F(NavMeshTest, TurnedObstaclesCarveTheirTurnedFootprint) {
    NavBuildInput in;
    AddFloorRect(in, -10, -10, 10, 10);
    // A 10 m long, 1 m wide box along x, turned 90 degrees so it runs along z.
    in.obstacles.push_back({{0, 1, 0}, {5.0f, 1.0f, 0.5f}, 90.0f});
    ASSERT_TRUE(mesh.Build(in).Ok());
    // Half sizes of the search box. Sideways it must stay small, or the query inside the obstacle
    // would reach the free floor beside it.
    Vec3 small{0.2f, 2.0f, 0.2f};
    // The turned box covers x from -0.5 to 0.5, so with the 0.4 m radius the mesh starts near x =
    // 0.9, well outside the 0.2 m search. Had the turn been ignored, this spot would be open
    // floor.
    EXPECT_FALSE(mesh.FindNearestPoint({0, 0, 4}, small).has_value());  // inside the turned box
    EXPECT_TRUE(mesh.FindNearestPoint({4, 0, 0}, small).has_value());   // where the unturned one would be
}

TEST_F(NavMeshTest, IslandIsUnreachableAndThePathStopsAtTheClosestPoint) {
    ASSERT_TRUE(mesh.Build(MainlandAndIsland()).Ok());
    Vec3 start{-8, 0, 0}, island{7, 0, 1};
    NavPath p = mesh.FindPath(start, island);
    // Partial is a result of its own: there is a path to walk, but it ends short of the target.
    ASSERT_EQ(p.status, PathStatus::Partial);
    ASSERT_FALSE(p.corners.empty());
    // The closest reachable point is on the mainland's edge facing the island.
    EXPECT_GT(p.corners.back().x, -1.0f);
    // The path end has to lie within the last metre before x = 0, and its z should follow the
    // target's z of 1.
    EXPECT_LT(p.corners.back().x, 0.0f);
    EXPECT_NEAR(p.corners.back().z, 1.0f, 0.5f);
    EXPECT_FALSE(mesh.IsReachable(start, island));
    // An unreachable target has infinite length, so it compares as farther than any target that
    // can be reached.
    EXPECT_EQ(mesh.PathLength(start, island), std::numeric_limits<float>::infinity());
}

TEST_F(NavMeshTest, BuildingTheSameInputTwiceGivesTheSameMesh) {
    NavBuildInput in = navtest::MakeGalleryLevel();
    ASSERT_TRUE(mesh.Build(in).Ok());
    NavPath first = mesh.FindPath({-22, 0, -18}, {21, 0, 23});
    int polys = mesh.PolygonCount();
    // A second object, so nothing left over from the first build can make the results agree.
    NavMesh other;
    ASSERT_TRUE(other.Build(in).Ok());
    NavPath second = other.FindPath({-22, 0, -18}, {21, 0, 23});
    EXPECT_EQ(polys, other.PolygonCount());
    // Must be fatal, because the loop below indexes both lists with the first one's size.
    ASSERT_EQ(first.corners.size(), second.corners.size());
    // Compared without a tolerance: the same input has to give exactly the same corners.
    for (size_t i = 0; i < first.corners.size(); ++i) EXPECT_EQ(first.corners[i], second.corners[i]);
}

TEST_F(NavMeshTest, QueriesOnAnEmptyMeshFindNothing) {
    EXPECT_FALSE(mesh.IsBuilt());
    EXPECT_FALSE(mesh.FindNearestPoint({0, 0, 0}).has_value());
    // Without a mesh the status is Failed, not Partial, as there is no nearest point to walk to.
    EXPECT_EQ(mesh.FindPath({0, 0, 0}, {1, 0, 1}).status, PathStatus::Failed);
    EXPECT_FALSE(mesh.IsReachable({0, 0, 0}, {1, 0, 1}));
}

// One way to break a valid input. The spoil function edits a fresh RoomWithWall, so each case
// differs from a working level just by its own change; mentions is text the error message must
// contain.
struct BadInputCase {
    const char* name;
    std::function<void(NavBuildInput&)> spoil;
    NavBuildStatus expected;
    const char* mentions;
};

class NavMeshBadInputTest : public NavMeshTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(NavMeshBadInputTest, FailsCleanlyAndClearsTheOldMesh) {
    // A good build comes first, so that there is an old mesh which the failed build has to clear.
    ASSERT_TRUE(mesh.Build(RoomWithWall()).Ok());
    NavBuildInput in = RoomWithWall();
    GetParam().spoil(in);
    // Created after the good build, so the count below covers just the failing one.
    LogCapture capture;
    NavBuildResult r = mesh.Build(in);
    EXPECT_EQ(r.status, GetParam().expected);
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.message.find(GetParam().mentions), std::string::npos) << r.message;
    // Exactly one warning: a failed build must be reported, but not repeatedly.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "navigation mesh not built"), 1);
    // The previous level's mesh is gone.
    EXPECT_FALSE(mesh.IsBuilt());
    // This point and the path below lie on one side of the wall, where the old mesh would answer
    // both queries. Empty results therefore show that it was dropped.
    EXPECT_FALSE(mesh.FindNearestPoint({-5, 0, -5}).has_value());
    EXPECT_EQ(mesh.FindPath({-5, 0, -5}, {5, 0, -5}).status, PathStatus::Failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavMeshBadInputTest,
    ::testing::Values(BadInputCase{"NoFloor",
                                   [](NavBuildInput& in) {
                                       in.floorVertices.clear();
                                       in.floorIndices.clear();
                                   },
                                   NavBuildStatus::NoFloor, "no walkable floor"},
                      BadInputCase{"OnlySteepFloor",
                                   [](NavBuildInput& in) {
                                       // All four corners have x = 0, so this quad stands upright
                                       // at 90 degrees and no triangle is left to walk on.
                                       in.floorVertices = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}, {0, 0, 10}};
                                       in.floorIndices = {0, 1, 2, 0, 2, 3};
                                   },
                                   NavBuildStatus::NoFloor, "steeper"},
                      BadInputCase{"DegenerateFloor",
                                   [](NavBuildInput& in) {
                                       // The three points lie on the line x = z, so the triangle
                                       // has no area and no usable normal.
                                       in.floorVertices = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}};
                                       in.floorIndices = {0, 1, 2};
                                   },
                                   NavBuildStatus::NoFloor, "degenerate"},
                      BadInputCase{"FloorNarrowerThanTheAgent",
                                   [](NavBuildInput& in) {
                                       in.floorVertices.clear();
                                       in.floorIndices.clear();
                                       // The walls go too, so the floor's own size is the sole
                                       // reason for the failure. Taking 0.4 m off each side of a
                                       // 0.5 m square leaves nothing.
                                       in.wallBoxes.clear();
                                       AddFloorRect(in, 0, 0, 0.5f, 0.5f);
                                   },
                                   NavBuildStatus::NoFloor, "agent radius"},
                      BadInputCase{"FloorBuriedUnderAnObstacle",
                                   [](NavBuildInput& in) {
                                       // Reaches 12 m from the origin in x and z and stands 2 m
                                       // high from y = 0, so the floor is valid input that ends up
                                       // fully covered.
                                       in.obstacles.push_back({{0, 1, 0}, {12, 1, 12}, 0});
                                   },
                                   NavBuildStatus::NoFloor, "no walkable area"},
                      BadInputCase{"IndexOutOfRange", [](NavBuildInput& in) { in.floorIndices[4] = 99; },
                                   NavBuildStatus::InvalidInput, "floorIndices[4] = 99"},
                      BadInputCase{"NegativeIndex", [](NavBuildInput& in) { in.floorIndices[0] = -1; },
                                   NavBuildStatus::InvalidInput, "floorIndices[0]"},
                      BadInputCase{"IndicesNotInThrees", [](NavBuildInput& in) { in.floorIndices.push_back(0); },
                                   NavBuildStatus::InvalidInput, "multiple of 3"},
                      BadInputCase{"NaNVertex", [](NavBuildInput& in) { in.floorVertices[1].y = std::nanf(""); },
                                   NavBuildStatus::InvalidInput, "floorVertices[1]"},
                      BadInputCase{"WallIndexOutOfRange",
                                   [](NavBuildInput& in) {
                                       // With a single vertex, index 0 is valid and 1 is the first
                                       // bad one, which is why the message must name
                                       // wallIndices[1].
                                       in.wallVertices = {{0, 0, 0}};
                                       in.wallIndices = {0, 1, 2};
                                   },
                                   NavBuildStatus::InvalidInput, "wallIndices[1]"},
                      BadInputCase{
                          "InfiniteObstacle",
                          [](NavBuildInput& in) {
                              // The message is expected to name obstacles[0], so this case relies
                              // on RoomWithWall having no obstacles of its own.
                              in.obstacles.push_back({{std::numeric_limits<float>::infinity(), 0, 0}, {1, 1, 1}, 0});
                          },
                          NavBuildStatus::InvalidInput, "obstacles[0]"},
                      BadInputCase{"ZeroCellSize", [](NavBuildInput& in) { in.cellSize = 0; },
                                   NavBuildStatus::InvalidInput, "cellSize"},
                      BadInputCase{"NaNAgentRadius", [](NavBuildInput& in) { in.agentRadius = std::nanf(""); },
                                   NavBuildStatus::InvalidInput, "agentRadius"},
                      BadInputCase{"TooManyCells",
                                   [](NavBuildInput& in) {
                                       // 200 m at 0.05 m per cell is 4000 cells along each side,
                                       // or 16 million in all. The build must refuse this before
                                       // it works on such a grid.
                                       in.cellSize = 0.05f;
                                       AddFloorRect(in, -100, -100, 100, 100);
                                   },
                                   NavBuildStatus::InvalidInput, "cells"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

}  // namespace
