// The world's physics: owns the physics server, keeps bodies and shapes in step with the scene
// objects' transforms, steps at the fixed step and delivers the contacts afterwards.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/physics_components.h"

namespace engine {

class PhysicsSystem : public WorldSystem {
public:
    explicit PhysicsSystem(World& w);
    ~PhysicsSystem() override;
    static PhysicsSystem& Of(World& w) { return w.Service<PhysicsSystem>(); }

    PhysicsWorld& server() { return server_; }
    // Why AddBody / AddCollider would be refused by the physics for the component as it stands
    // now, or "" when it would be taken. Nothing is made (the content checker asks).
    static std::string BodyFault(const Rigidbody& rb);
    std::string ColliderFault(Collider& c);

    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    Collider* ColliderOf(ShapeId id) const;
    Rigidbody* BodyOf(BodyId id) const;
    BodyId BodyIdOf(const Rigidbody& rb) const { return {rb.bodyIndex, rb.bodyGeneration}; }
    ShapeId ShapeIdOf(const Collider& c) const { return {c.shapeIndex, c.shapeGeneration}; }

    void OnFixedStep(World&, float dt) override;
    int stepCount() const { return steps_; }

private:
    struct BodyEntry {
        Ref<Rigidbody> rb;
        Vec3 lastPos{};
        Quat lastRot{};
    };
    struct StaticEntry {
        Ref<Collider> c;
        Vec3 lastPos{};
        Quat lastRot{};
    };
    void PushTransforms();
    void PullTransforms();
    void Dispatch();
    ShapeDef MakeShape(Collider& c, Vec3 localPos, Quat localRot, Vec3 scale, std::vector<Vec3>& verts,
                       std::vector<uint32_t>& idx);
    static BodyDef BodyDefOf(const Rigidbody& rb);
    // The collider's shape, and the body it goes on: its Rigidbody's, or a static one of its own.
    ShapeDef PlanCollider(Collider& c, std::vector<Vec3>& verts, std::vector<uint32_t>& idx, BodyDef& body);
    World& world_;
    PhysicsWorld server_;
    std::vector<Ref<Collider>> colliders_;  // by shape user data (slot + 1)
    std::vector<BodyEntry> bodies_;         // by body user data (slot + 1)
    std::vector<StaticEntry> statics_;
    int steps_ = 0;
};

}  // namespace engine
