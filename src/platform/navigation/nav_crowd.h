// A crowd of navigation agents walking one NavMesh: destinations, steering, mutual avoidance.
//
// Agents move only in Update(dt). A destination off the mesh goes to the nearest mesh point; one
// that cannot be reached sends the agent to the reachable point closest to it (PathStatus::Partial).
// Full path searches are spread over frames (CrowdSettings::maxSearchesPerFrame); small moves of
// a destination, as in a chase, slide the existing path instead of searching again.
//
// Lifetime: the NavMesh must outlive the crowd. When the mesh is rebuilt, the crowd puts its
// agents back on the new mesh (same handles, same destinations) on its next call.
// Depends on base math and log; DetourCrowd stays inside the .cpp files.
#pragma once

#include <memory>

#include "platform/base/math.h"
#include "platform/navigation/nav_agent.h"
#include "platform/navigation/nav_mesh.h"

namespace engine {

struct CrowdSettings {
    int maxAgents = 128;                              // agents moving at once (disabled ones do not count)
    float maxAgentRadius = 1.0f;                      // metres; larger radii are clamped to this
    int maxSearchesPerFrame = 8;                      // full path searches per frame; the rest wait their turn
    Vec3 spawnSearchExtents{1.0f, 2.0f, 1.0f};        // how far off the mesh a spawn or warp may be
    Vec3 destinationSearchExtents{4.0f, 3.0f, 4.0f};  // how far off the mesh a destination may be
};

class NavCrowd {
public:
    explicit NavCrowd(NavMesh& mesh, CrowdSettings settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Adds an agent at the mesh point nearest def.position. Returns none (and logs) when the
    // position is not near the mesh, there is no mesh, or the crowd is full.
    AgentId AddAgent(const AgentDef& def);
    void RemoveAgent(AgentId agent);
    bool IsValid(AgentId agent) const;
    int AgentCount() const;

    // Sends the agent to `destination`. False (and the agent keeps what it was doing) when the
    // destination is not near the mesh. True when the agent goes there, or, if it cannot be
    // reached, to the closest reachable point (GetPathStatus() then reads Partial).
    bool SetDestination(AgentId agent, Vec3 destination);
    // Forgets the destination; the agent slows to a stop.
    void ResetPath(AgentId agent);
    // Where the agent is going: the mesh point actually aimed at (its own position with none).
    Vec3 GetDestination(AgentId agent) const;
    PathStatus GetPathStatus(AgentId agent) const;
    // A path to the current destination exists and the agent has not arrived yet.
    bool HasPath(AgentId agent) const;
    // The path search for the last destination is waiting for its turn.
    bool IsPathPending(AgentId agent) const;
    // Distance left along the path. 0 with no destination and once arrived. While the search is
    // pending it reads the straight-line distance to the destination, never 0 early, so
    // "arrived when below 0.2" checks stay correct.
    float RemainingDistance(AgentId agent) const;

    void SetSpeed(AgentId agent, float metresPerSecond);
    float GetSpeed(AgentId agent) const;
    void SetStoppingDistance(AgentId agent, float metres);
    // A stopped agent keeps its path and destination but brakes to a halt until resumed.
    void SetStopped(AgentId agent, bool stopped);
    bool IsStopped(AgentId agent) const;

    Vec3 GetPosition(AgentId agent) const;
    Vec3 GetVelocity(AgentId agent) const;
    // Facing in degrees about +Y; turns toward the direction of motion at the angular speed.
    float GetRotationY(AgentId agent) const;
    // Moves the agent at once (snapped onto the mesh); it keeps its destination. False when
    // `position` is not near the mesh.
    bool Warp(AgentId agent, Vec3 position);

    // A disabled agent leaves the crowd: it stays where it is, others no longer steer around it,
    // and it keeps its destination; enabling it again resumes from the same place.
    void SetEnabled(AgentId agent, bool enabled);
    bool IsEnabled(AgentId agent) const;

    // Advances every enabled agent by dt seconds (long frames are split into steps of 1/20 s,
    // at most 0.25 s in all).
    void Update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
