// Physics on scene objects: Rigidbody and the collider components over the physics server.
// Colliders join the body of the nearest Rigidbody above them (or on their own object); a
// collider without one is static but follows its transform when something moves it (a lift, a
// door being scaled). Contacts are collected during the physics step and delivered afterwards,
// in a stable order, as OnTriggerEnter/Exit and OnCollisionEnter/Exit on every component of
// both objects (and of the Rigidbody's object when that differs).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

class Rigidbody;

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    Collider() { ticks_ = false; }
    bool isTrigger = false;
    Vec3 center{};

    // The Rigidbody this collider moves with (null for a static collider).
    Rigidbody* attachedRigidbody() const;
    // Switches between solid and trigger at run time.
    void SetTrigger(bool trigger);
    virtual ColliderShape shape() const = 0;
    // World-space bounds centre and half extents (approximate for rotated shapes).
    Vec3 boundsCenter() const;

    void OnActiveChanged(bool active) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Physics-server bookkeeping (used by the physics system).
    uint32_t shapeIndex = 0, shapeGeneration = 0;
    uint32_t ownBodyIndex = 0, ownBodyGeneration = 0;
    Vec3 builtScale{1, 1, 1};
    bool registered = false;
    bool appliedTrigger = false;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

// Upright capsule (along local Y).
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// Static triangle mesh, from a procedural mesh name ("plane", "box", ...) or vertex data.
class MeshCollider : public Collider {
public:
    std::string mesh = "box";
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    ColliderShape shape() const override { return ColliderShape::Mesh; }
};

class Rigidbody : public Component {
public:
    Rigidbody() { ticks_ = false; }
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    // Keeps the body upright (characters).
    bool freezeRotation = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 degPerSecond);
    Vec3 position() const;
    Quat rotation() const;
    // Reaches the target during the next physics step; a dynamic body still collides on the way.
    void MovePosition(Vec3 target);
    void MoveRotation(Quat target);
    void AddForce(Vec3 force);
    void AddImpulse(Vec3 impulse);
    // Switch at run time (a kinematic piece that becomes dynamic starts to fall).
    void SetKinematic(bool kinematic);
    bool IsSleeping() const;
    void WakeUp();

    void OnActiveChanged(bool active) override;
    void OnDestroy() override;

    uint32_t bodyIndex = 0, bodyGeneration = 0;
    bool appliedKinematic = false;
    bool registered = false;
};

// What a contact reports to OnCollisionEnter/Exit.
struct Collision {
    Collider* collider = nullptr;  // the other object's collider
    GameObject* gameObject = nullptr;
    Vec3 point{};
    Vec3 normal{};
    float relativeSpeed = 0;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

constexpr uint32_t kAllLayersMask = 0xffffffffu;

namespace physics {
std::optional<RaycastHit> Raycast(World& w, Vec3 origin, Vec3 direction, float maxDistance = 1e6f,
                                  uint32_t layerMask = kAllLayersMask, bool includeTriggers = false);
std::vector<Collider*> OverlapSphere(World& w, Vec3 center, float radius, uint32_t layerMask = kAllLayersMask,
                                     bool includeTriggers = true);
}  // namespace physics

void RegisterPhysicsComponents();

}  // namespace engine
