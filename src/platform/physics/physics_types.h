// Plain data of the physics world: handles, definition structs, contact events and query hits.
//
// Units everywhere: metres, kilograms, seconds; rotations as quaternions, angular speeds in
// degrees per second. Depends on platform/base/math.h only; no physics library leaks out of here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/math.h"

namespace engine {

// Handle to a body. The default (all zero) is "no body". Once the body is destroyed the handle is
// stale: every call taking it does nothing and answers false or a default value.
struct BodyId {
    uint32_t index = 0;       // slot + 1, so that zero means none
    uint32_t generation = 0;  // bumped every time the slot is reused
    constexpr bool IsNull() const { return index == 0; }
    constexpr bool operator==(const BodyId&) const = default;
};

// Handle to a shape (a collider) attached to a body; same rules as BodyId.
struct ShapeId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool IsNull() const { return index == 0; }
    constexpr bool operator==(const ShapeId&) const = default;
};

constexpr int kPhysicsLayerCount = 32;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Mask bit of one layer (0..31); 0 for a layer out of range.
constexpr uint32_t LayerBit(int layer) { return (layer >= 0 && layer < kPhysicsLayerCount) ? (1u << layer) : 0u; }

enum class BodyType : uint8_t {
    Static,     // never moves by itself (walls, floors, zones); may be teleported
    Dynamic,    // moved by forces, gravity and contacts
    Kinematic,  // moved only by the game (MovePosition / SetPosition); pushes dynamic bodies
};

struct BodyDef {
    BodyType type = BodyType::Static;
    Vec3 position;                 // world position of the body origin (its centre of mass), m
    Quat rotation;                 // world rotation
    Vec3 linearVelocity;           // initial velocity of a dynamic body, m/s
    float mass = 1.0f;             // kg, > 0; a kinematic body keeps it for when it turns dynamic
    float linearDamping = 0.0f;    // fraction of linear speed lost per second, 0..1
    float angularDamping = 0.05f;  // fraction of angular speed lost per second, 0..1
    // Locks rotation about the world axes; a walking character locks X and Z so it cannot topple.
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    bool useGravity = true;
    // Sweeps fast motion so that small or quick bodies do not pass through thin walls. Costs a
    // sweep on every step in which the body moves more than half its smallest size.
    bool continuous = false;
    bool enabled = true;    // a disabled body is not in the world (no contacts, no queries)
    uint64_t userData = 0;  // for the caller; the physics never reads it
};

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh };

struct ShapeDef {
    ShapeType type = ShapeType::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // Box, m, each > 0
    float radius = 0.5f;                 // Sphere and Capsule, m, > 0
    float height = 2.0f;                 // Capsule: end to end along local Y, caps included, m
    // Mesh (static bodies only): triangles as three indices each; both arrays are copied.
    std::span<const Vec3> vertices;
    std::span<const uint32_t> indices;
    Vec3 localPosition;  // placement relative to the body, m
    Quat localRotation;
    bool isTrigger = false;  // reports overlaps instead of colliding
    bool enabled = true;
    int layer = 0;  // 0..31; queries filter on it (collisions do not)
    // Surface response; on a moving body with several solid shapes the first one's values apply
    // to the whole body.
    float friction = 0.5f;     // >= 0
    float restitution = 0.0f;  // 0..1
    uint64_t userData = 0;     // for the caller; the physics never reads it
};

ShapeDef BoxShapeDef(Vec3 halfExtents);
ShapeDef SphereShapeDef(float radius);
ShapeDef CapsuleShapeDef(float radius, float height);
ShapeDef MeshShapeDef(std::span<const Vec3> vertices, std::span<const uint32_t> indices);

enum class ContactKind : uint8_t { TriggerBegin, TriggerEnd, CollisionBegin, CollisionEnd };

// One begin or end of a touch between two shapes, produced by Step(). For trigger events `a` is
// the trigger. Ids and user data are copied, so an end event still names a shape that was
// destroyed (its id is then stale, its user data still tells the caller what it was).
struct ContactEvent {
    ContactKind kind = ContactKind::CollisionBegin;
    ShapeId a, b;
    BodyId bodyA, bodyB;
    uint64_t userDataA = 0, userDataB = 0;
    Vec3 point;               // world contact point (last known one for end events), m
    Vec3 normal;              // unit vector from a toward b
    float relativeSpeed = 0;  // speed of b relative to a at the point when the touch began, m/s
};

struct RayHit {
    ShapeId shape;
    BodyId body;
    Vec3 point;          // world hit point, m
    Vec3 normal;         // surface normal at the hit, facing the ray
    float distance = 0;  // from the ray origin, m
};

struct WorldDef {
    Vec3 gravity{0.0f, -9.81f, 0.0f};  // m/s²
    int solverIterations = 10;
    // A group of touching dynamic bodies all slower than both thresholds for sleepTime seconds
    // falls asleep (costs next to nothing until something touches or wakes it). The angular limit
    // is generous because small pieces resting in a heap jitter briefly above 60 degrees/s.
    float sleepLinearSpeed = 0.5f;     // m/s
    float sleepAngularSpeed = 120.0f;  // degrees per second
    float sleepTime = 0.5f;            // s
    // A heap sleeps only when all of it is still, and while pieces keep landing on it that never
    // happens. So a single dynamic body that rests on something and stays slower than the settle
    // speeds for settleTime seconds settles on its own: it holds still as the floor does (what lands
    // on it is solved as if against the floor) and costs nothing, until something comes at it
    // faster than wakeSpeed, the game moves or pushes it, a kinematic body moves into it, or what
    // it rests on moves away. 0 turns settling off.
    float settleTime = 0.25f;          // s
    float settleLinearSpeed = 0.1f;    // m/s
    float settleAngularSpeed = 30.0f;  // degrees per second
    float wakeSpeed = 0.5f;            // m/s, of the body coming at a settled one
};

}  // namespace engine
