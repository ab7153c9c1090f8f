// The physics world: rigid bodies with box, sphere, capsule and static mesh shapes, triggers,
// contact events pulled after each step, ray casts and sphere overlaps.
//
// A standalone server: it knows nothing of scene objects. The caller keeps its own mapping from
// bodies and shapes to scene objects (through the handles or the userData fields).
// Stepping is deterministic: the same calls in the same order give bit-identical results.
// Built on Bullet, which stays inside the .cpp files. Not thread-safe: main thread only.
//
//   PhysicsWorld world;                                       // gravity (0, -9.81, 0)
//   BodyId floor = world.CreateBody({});                      // static
//   world.CreateShape(floor, BoxShapeDef({10, 0.5f, 10}));
//   BodyDef def; def.type = BodyType::Dynamic; def.position = {0, 3, 0};
//   BodyId box = world.CreateBody(def);
//   world.CreateShape(box, BoxShapeDef({0.5f, 0.5f, 0.5f}));
//   world.Step(0.02f);
//   for (const ContactEvent& e : world.ContactEvents()) { ... }
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/physics_types.h"

namespace engine {

class PhysicsWorld {
public:
    explicit PhysicsWorld(const WorldDef& def = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- World ----------------------------------------------------------------------------
    // Advances the world by dt seconds in one solver step (the game steps at a fixed 0.02 s).
    // Pending MovePosition/MoveRotation targets are reached during this step.
    void Step(float dt);
    void SetGravity(Vec3 gravity);
    Vec3 GetGravity() const;
    // Touches that began or ended during the last Step(), ends first, each group in a stable
    // order (by shape slots). Cleared at the start of the next Step(). Touches are found where
    // the bodies stood when the step began (after teleports and kinematic moves), so a dynamic
    // body that moves into a trigger is reported one step later. Never reported: two triggers,
    // two shapes of one body, two shapes of static bodies, a kinematic solid against a static or
    // kinematic solid.
    const std::vector<ContactEvent>& ContactEvents() const;
    int GetBodyCount() const;
    int GetAwakeBodyCount() const;  // dynamic bodies in the world that are not asleep

    // Why CreateBody / CreateShape (on a body of `bodyType`) would refuse a definition, or null
    // when they would take it. For checking content before anything is made.
    static const char* CheckBodyDef(const BodyDef& def);
    static const char* CheckShapeDef(const ShapeDef& def, BodyType bodyType);

    // ---- Bodies ---------------------------------------------------------------------------
    BodyId CreateBody(const BodyDef& def);  // null id (and an error logged) on bad data
    bool DestroyBody(BodyId body);          // destroys its shapes too
    bool IsValid(BodyId body) const;
    BodyType GetBodyType(BodyId body) const;
    // Switches a dynamic body to kinematic or back (a kinematic piece turned dynamic starts to
    // fall). Not for static bodies.
    bool SetKinematic(BodyId body, bool kinematic);
    bool IsKinematic(BodyId body) const;
    bool SetBodyEnabled(BodyId body, bool enabled);  // disabled: out of the world, touches end
    bool IsBodyEnabled(BodyId body) const;

    Vec3 GetPosition(BodyId body) const;
    Quat GetRotation(BodyId body) const;
    bool SetPosition(BodyId body, Vec3 position);  // teleport, velocity kept
    bool SetRotation(BodyId body, Quat rotation);  // teleport
    // Reaches `target` during the next Step(). Kinematic: moves there, pushing dynamic bodies.
    // Dynamic: travels there at (target - position) / dt for that step and still collides, so a
    // character walking into a wall stops at the wall; its own velocity across gravity is put
    // back after the step, its fall speed is kept. Fast moves are swept against tunnelling.
    bool MovePosition(BodyId body, Vec3 target);
    // Kinematic: turns to `target` during the next Step(). Dynamic: set at the start of it.
    bool MoveRotation(BodyId body, Quat target);

    Vec3 GetLinearVelocity(BodyId body) const;                // m/s
    bool SetLinearVelocity(BodyId body, Vec3 velocity);       // dynamic bodies only
    Vec3 GetAngularVelocity(BodyId body) const;               // degrees per second
    bool SetAngularVelocity(BodyId body, Vec3 degPerSecond);  // dynamic bodies only
    bool AddForce(BodyId body, Vec3 force);                   // N, through the next Step()
    bool AddImpulse(BodyId body, Vec3 impulse);               // N·s, at the centre, at once
    bool AddImpulseAtPoint(BodyId body, Vec3 impulse, Vec3 worldPoint);
    bool SetGravityEnabled(BodyId body, bool enabled);
    bool IsGravityEnabled(BodyId body) const;
    bool IsSleeping(BodyId body) const;
    bool WakeUp(BodyId body);
    uint64_t GetBodyUserData(BodyId body) const;
    bool SetBodyUserData(BodyId body, uint64_t userData);
    std::vector<ShapeId> GetBodyShapes(BodyId body) const;  // in creation order

    // ---- Shapes ---------------------------------------------------------------------------
    ShapeId CreateShape(BodyId body, const ShapeDef& def);  // null id (and an error) on bad data
    bool DestroyShape(ShapeId shape);                       // touches end on the next Step()
    bool IsValid(ShapeId shape) const;
    BodyId GetShapeBody(ShapeId shape) const;
    ShapeType GetShapeType(ShapeId shape) const;
    bool SetTrigger(ShapeId shape, bool isTrigger);  // e.g. an exit volume that opens
    bool IsTrigger(ShapeId shape) const;
    bool SetLayer(ShapeId shape, int layer);  // 0..31
    int GetLayer(ShapeId shape) const;        // -1 for a stale handle
    bool SetShapeEnabled(ShapeId shape, bool enabled);
    bool IsShapeEnabled(ShapeId shape) const;
    uint64_t GetShapeUserData(ShapeId shape) const;
    bool SetShapeUserData(ShapeId shape, uint64_t userData);

    // ---- Queries (enabled shapes of enabled bodies whose layer is in layerMask) --------------
    // Nearest hit along the ray within maxDistance (an infinite distance is capped at 100 km).
    // A ray that starts inside a box, sphere or capsule does not hit that shape.
    std::optional<RayHit> Raycast(Vec3 origin, Vec3 direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(),
                                  uint32_t layerMask = kAllLayers, bool includeTriggers = false) const;
    // Every shape hit along the ray, nearest first (one hit per shape).
    std::vector<RayHit> RaycastAll(Vec3 origin, Vec3 direction,
                                   float maxDistance = std::numeric_limits<float>::infinity(),
                                   uint32_t layerMask = kAllLayers, bool includeTriggers = false) const;
    // Every shape touching the sphere, ordered by shape slot.
    std::vector<ShapeId> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                       bool includeTriggers = false) const;

    struct Impl;  // defined inside the physics piece

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
