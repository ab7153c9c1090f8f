// Navigation on scene objects. A NavMeshSurface on a level root builds that level's navigation
// mesh when the root becomes active, from the static colliders below it: colliders on objects
// tagged "Ground" are walkable floor, other solid static colliders are walls and obstacles.
// NavMeshAgent moves its object along the mesh, avoiding other agents.
#pragma once

#include <limits>

#include "platform/core/game_object.h"

namespace engine {

class NavMeshSurface : public Component {
public:
    NavMeshSurface() { ticks_ = false; }
    float agentRadius = 0.35f;
    float agentHeight = 1.8f;
    float cellSize = 0.25f;
    // Builds (again) from the colliders below this object.
    bool Build();
    bool built() const { return built_; }
    void OnEnable() override;
    void OnDisable() override;

private:
    bool built_ = false;
};

class NavMeshAgent : public Component {
public:
    NavMeshAgent() { ticks_ = false; }
    float speed = 3.5f;          // m/s
    float angularSpeed = 360;    // degrees per second the object turns toward its motion
    float acceleration = 8;      // m/s²
    float stoppingDistance = 0;  // m
    float radius = 0.35f;
    float height = 1.8f;
    bool updateRotation = true;
    bool autoBraking = true;

    // Plans a path to the point (the nearest point on the mesh when it is off the mesh).
    bool SetDestination(Vec3 target);
    Vec3 destination() const { return destination_; }
    // Metres left along the path; infinity while no path has been planned yet.
    float remainingDistance() const;
    bool hasPath() const;
    // Where the current path ends: the mesh point the agent is actually going to (the closest
    // reachable one when the destination cannot be reached, the nearest mesh point when it is off
    // the mesh). Stays put when the agent settles short of it, held back by others standing there.
    // The agent's own position when it has no destination or is not on the mesh.
    Vec3 pathEndPosition() const;
    bool pathPending() const;
    bool isStopped = false;
    Vec3 velocity() const;
    void ResetPath();
    bool Warp(Vec3 position);
    // On the mesh and moving with the crowd.
    bool isOnNavMesh() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    uint32_t agentIndex = 0, agentGeneration = 0;
    bool hasDestination = false;
    bool destinationDirty = false;

private:
    friend class NavigationSystem;
    Vec3 destination_{};
};

void RegisterNavigationComponents();

}  // namespace engine
