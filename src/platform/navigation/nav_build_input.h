// What a navigation mesh is built from: the walkable floor, the walls and the obstacles that
// carve it, and the size of the agents that will walk it. Plain data; depends on base math only.
//
// Floors are triangles that agents may stand on (either winding; triangles steeper than
// agentMaxSlope are ignored). Walls and obstacles never become walkable, not even their tops, so
// a destination next to a plinth never snaps onto the plinth.
#pragma once

#include <vector>

#include "platform/base/math.h"

namespace engine {

// A box in world space, turned about +Y.
struct NavBox {
    Vec3 center;                         // metres
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // metres, before the turn
    float rotationY = 0.0f;              // degrees about +Y
};

struct NavBuildInput {
    std::vector<Vec3> floorVertices;  // metres
    std::vector<int> floorIndices;    // three per triangle, into floorVertices
    std::vector<Vec3> wallVertices;   // metres; static walls given as triangles
    std::vector<int> wallIndices;     // three per triangle, into wallVertices
    std::vector<NavBox> wallBoxes;    // static walls given as boxes
    std::vector<NavBox> obstacles;    // exhibits, benches, cars: carved out of the floor

    float agentRadius = 0.4f;     // metres kept clear of walls and obstacles
    float agentHeight = 2.0f;     // metres of headroom needed
    float agentMaxClimb = 0.4f;   // metres; higher steps block
    float agentMaxSlope = 45.0f;  // degrees
    // Voxel size. 0.25 m builds a 60 x 60 m level in a few milliseconds; smaller cells follow
    // walls more closely and cost roughly with the square of the ratio.
    float cellSize = 0.25f;   // metres, horizontal
    float cellHeight = 0.1f;  // metres, vertical
};

// Appends a flat floor rectangle (two triangles) at height y.
void AddFloorRect(NavBuildInput& input, float minX, float minZ, float maxX, float maxZ, float y = 0.0f);

}  // namespace engine
