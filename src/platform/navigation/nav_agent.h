// Agents of a navigation crowd: the handle and the definition struct.
#pragma once

#include <cstdint>

#include "platform/base/math.h"

namespace engine {

// Handle to an agent of a NavCrowd. Zero is none; a removed agent's handle goes stale (its
// generation no longer matches) and every call with it is a safe no-op.
struct AgentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool IsNone() const { return generation == 0; }
    bool operator==(const AgentId&) const = default;
};

// How hard an agent works at steering around the other agents. Each step up samples more
// candidate velocities (smoother, costlier). None still keeps agents from overlapping.
enum class AvoidanceQuality { None, Low, Medium, Good, High };

struct AgentDef {
    Vec3 position;                  // spawn point; snapped onto the mesh
    float radius = 0.5f;            // metres
    float height = 2.0f;            // metres
    float speed = 3.5f;             // metres per second, the top speed
    float acceleration = 8.0f;      // metres per second squared
    float angularSpeed = 120.0f;    // degrees per second the facing turns toward the motion
    float stoppingDistance = 0.0f;  // metres short of the destination where it stops
    float rotationY = 0.0f;         // initial facing, degrees about +Y (0 looks along +Z)
    AvoidanceQuality avoidance = AvoidanceQuality::Medium;
};

}  // namespace engine
