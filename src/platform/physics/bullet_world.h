// Private to the physics piece: the Bullet objects behind PhysicsWorld and the slot tables that
// the handles index. Only the piece's .cpp files include this; game code sees physics_world.h.
//
// How shapes map onto Bullet:
//  - every shape of a static body, and every trigger shape, is its own btCollisionObject
//    ("shape object"), placed at body transform * local transform;
//  - the solid shapes of a dynamic or kinematic body form the collision shape of its btRigidBody
//    (the shape itself when there is one without offset, else a compound in creation order);
//  - a moving body with no solid shape carries a tiny placeholder sphere that never pairs.
// Which pairs Bullet may consider is decided by PairFilter (see physics_contacts.cpp).
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/log.h"
#include "platform/physics/physics_world.h"

namespace engine {
namespace physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform MakeTransform(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(Vec3 v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
inline bool IsFinite(Quat q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }
// Positions beyond this (1000 km) overflow Bullet's bounding boxes; no level comes near it.
constexpr float kMaxCoordinate = 1.0e6f;
inline bool IsUsablePosition(Vec3 v) {
    return IsFinite(v) && std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate &&
           std::fabs(v.z) <= kMaxCoordinate;
}
// A usable rotation: finite and not (near) zero length.
inline bool IsUsableRotation(Quat q) { return IsFinite(q) && (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) > 1e-8f; }

// What a btCollisionObject stands for (its user index); user index 2 holds the slot.
enum ObjectRole : int { kRoleShapeObject = 1, kRoleBodyObject = 2 };

struct ShapeSlot {
    uint32_t generation = 0;
    bool alive = false;
    uint32_t body = 0;  // body slot
    ShapeType type = ShapeType::Box;
    Vec3 halfExtents;
    float radius = 0;
    float height = 0;
    Vec3 localPosition;
    Quat localRotation;
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;
    float friction = 0.5f;
    float restitution = 0.0f;
    uint64_t userData = 0;
    std::unique_ptr<btCollisionShape> shape;
    // Mesh storage that Bullet reads in place.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    // Own collision object (static body shapes and triggers); null while the shape is a child of
    // its body's rigid body.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int childIndex = -1;  // position in the body's solid shape list when it is a rigid body child
};

struct BodySlot {
    uint32_t generation = 0;
    bool alive = false;
    BodyType type = BodyType::Static;
    btTransform staticTransform = btTransform::getIdentity();  // static bodies
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool freeze[3] = {false, false, false};
    bool useGravity = true;
    bool continuous = false;
    bool enabled = true;
    bool inWorld = false;
    uint64_t userData = 0;
    std::unique_ptr<btRigidBody> rb;  // dynamic and kinematic bodies
    std::unique_ptr<btCompoundShape> compound;
    std::vector<uint32_t> shapes;         // all shape slots, creation order
    std::vector<uint32_t> solidChildren;  // shape slots in the rigid body's shape, in order
    std::vector<uint32_t> triggerShapes;  // shape slots with their own object following the body
    float innerRadius = 0;                // smallest half size of the solid shapes (sweeps)
    // Steps since a kinematic body was last moved; an unmoved one is put to sleep so that it
    // stops waking everything resting against it.
    int kinematicIdleSteps = 0;
    // Pending moves for the next step.
    bool hasMoveTarget = false;
    Vec3 moveTarget;
    bool hasRotationTarget = false;
    Quat rotationTarget;
    // Velocity at the start of the step, for the speed of new contacts.
    btVector3 stepLinearVelocity{0, 0, 0};
    btVector3 stepAngularVelocity{0, 0, 0};
    // Settling (see WorldDef::settleTime): how long the body has been slower than the settle
    // speeds, and whether it is settled now. A settled body is a dynamic body that Bullet is told
    // is static (no mass, asleep); everything else about it stays as it was.
    float stillTime = 0;
    bool settled = false;
    // Has come to rest since it last went faster than the wake speed or the game last moved it:
    // jolted by its neighbours, it settles after a short rest.
    bool rested = false;
    bool standCheck = false;     // settled, and something near it changed: does it still stand?
    uint16_t nearPoints = 0;     // settled: contact points against moving bodies at the last look
    bool movedThisStep = false;  // MovePosition or MoveRotation reached during the current step
};

// One pair of touching shapes after a step; `a` is the trigger for trigger pairs, otherwise the
// lower slot.
struct ContactPair {
    uint64_t key = 0;  // a slot << 32 | b slot, the sort order
    uint32_t generationA = 0, generationB = 0;
    bool trigger = false;
    float depth = 0;  // distance of the deepest point, for merging duplicates
    BodyId bodyA, bodyB;
    uint64_t userDataA = 0, userDataB = 0;
    Vec3 pointWorld;
    Vec3 normal;
};

// What a dynamic body driven by MovePosition had before the step, to be put back after it.
struct MoveRestore {
    uint32_t slot = 0;
    btVector3 acrossGravity{0, 0, 0};     // velocity across gravity before the move
    btVector3 moveAlongGravity{0, 0, 0};  // the velocity the move injected along gravity
    btScalar friction = 0;
    bool sweptForMove = false;
};

// A contact point holding up a body whose settling is decided, seen from above relative to the
// body's centre of mass.
struct SupportPoint {
    uint32_t slot = 0;
    btScalar u = 0, v = 0;
};
constexpr int kMaxSupportPoints = 16;  // per body; more add nothing to whether it stands

// A body that moves this step and the box its path sweeps, for waking settled bodies ahead of it.
struct Mover {
    uint32_t slot = 0;
    btVector3 lo, hi;
};

// A manifold with points, as the settling pass sees it: each side's body slot (-1 when it is not
// a body's own object), whether Bullet moved it this step and whether it is solid.
struct ManifoldTouch {
    const btPersistentManifold* manifold = nullptr;
    int slot[2] = {-1, -1};
    bool active[2] = {false, false};
    bool solid[2] = {false, false};
};

struct PairFilter : btOverlapFilterCallback {
    PhysicsWorld::Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Runs Bullet's narrowphase on a broadphase pair only when the two boxes really overlap (the
// broadphase keeps pairs of padded boxes, most of them a few centimetres apart in a heap).
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

}  // namespace physics_detail

// Bullet sizes its manifold and collision-algorithm pools for 4,096 each up front (about 4 MB
// per world); a level keeps well under a thousand contacts going at once, and a pool that runs
// out hands further requests to the heap, so smaller pools only cost memory they would not use.
inline btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

struct PhysicsWorld::Impl {
    explicit Impl(const WorldDef& def);
    ~Impl();

    WorldDef def;
    btDefaultCollisionConfiguration config{CollisionPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter filter;
    btSphereShape placeholder{0.01f};

    std::vector<physics_detail::BodySlot> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<physics_detail::ShapeSlot> shapes;
    std::vector<uint32_t> freeShapes;

    std::vector<physics_detail::ContactPair> pairs;    // touching after the last step, sorted
    std::vector<physics_detail::ContactPair> scratch;  // being built during a step
    std::vector<physics_detail::ContactPair> raw;      // this step's pairs in manifold order
    std::vector<uint64_t> rawKeys, lastRawKeys;        // their keys, now and a step ago
    std::vector<uint32_t> order;                       // raw indices sorted by key
    std::vector<ContactEvent> events;
    std::vector<ContactEvent> beginScratch;
    std::vector<physics_detail::MoveRestore> restores;
    bool aabbsStale = false;  // bodies moved since Bullet last refreshed the broadphase boxes
    // Something was added, removed, switched or moved by hand since the last step; when this is
    // false and every dynamic body sleeps, no touch can have started or ended.
    bool contactsMayChange = true;
    int settledCount = 0;
    // Per body slot, rebuilt by every settling pass: what its manifolds told about it.
    std::vector<uint8_t> settleFlags;
    std::vector<physics_detail::SupportPoint> supportPoints;
    std::vector<physics_detail::ManifoldTouch> touches;
    std::vector<uint16_t> nearPoints;
    std::vector<physics_detail::Mover> movers;
    std::vector<int32_t> moverIndex;  // per body slot: its entry in movers, or -1
    uint32_t settleStep = 0;

    // Handle lookups: null for a null, stale or out-of-range handle.
    physics_detail::BodySlot* Body(BodyId id);
    const physics_detail::BodySlot* Body(BodyId id) const;
    physics_detail::ShapeSlot* Shape(ShapeId id);
    const physics_detail::ShapeSlot* Shape(ShapeId id) const;
    BodyId BodyHandle(uint32_t slot) const { return {slot + 1, bodies[slot].generation}; }
    ShapeId ShapeHandle(uint32_t slot) const { return {slot + 1, shapes[slot].generation}; }

    // World transform of a body, and of a shape (body * local).
    btTransform BodyTransform(const physics_detail::BodySlot& b) const;
    btTransform ShapeTransform(const physics_detail::ShapeSlot& s) const;

    // Body membership in the Bullet world.
    void AddBodyToWorld(uint32_t bodySlot);
    void RemoveBodyFromWorld(uint32_t bodySlot);
    // Rebuilds a moving body's collision shape from its enabled solid shapes, and the own
    // objects of its triggers; keeps world membership.
    void RebuildBody(uint32_t bodySlot);
    // Damping, rotation locks, gravity, sleep thresholds and the kinematic flag onto the rigid body.
    void ApplyBodyMotionSettings(physics_detail::BodySlot& b);
    void ApplyMassProperties(physics_detail::BodySlot& b);
    void ApplyContinuous(physics_detail::BodySlot& b);
    // Puts a body's own shape objects at body * local (after a teleport or a step).
    void SyncShapeObjects(physics_detail::BodySlot& b, bool updateAabbs);
    // Wakes every sleeping body whose box touches the given box (something changed there). A
    // settled body there is only looked at after the next step (does it still stand?) unless
    // something static or kinematic `arrives` in the box, which it could never push away.
    void WakeBodiesIn(const btVector3& aabbMin, const btVector3& aabbMax, bool arriving = false);
    void WakeAround(uint32_t bodySlot, bool arriving = false);
    // Wakes one dynamic body: a settled one gets its mass back, a sleeping one is activated.
    // `keepRest` for wakes by its neighbours; the game moving or changing it starts it afresh.
    void WakeBody(uint32_t bodySlot, bool keepRest = false);

    // Settling (physics_settling.cpp).
    void Settle(uint32_t bodySlot);
    void Unsettle(uint32_t bodySlot);
    // Before the step: wakes settled bodies that a fast or moved body may reach during it.
    void WakeSettledAhead(float dt);
    // After the step: wakes settled bodies that were hit, pushed or lost their support, and
    // settles the bodies that have rested long enough.
    void UpdateSettling(float dt);
    void EnsureFreshAabbs();

    // Shape objects.
    std::unique_ptr<btCollisionShape> BuildShape(const ShapeDef& def, physics_detail::ShapeSlot& s);
    void MakeShapeObject(physics_detail::ShapeSlot& s, uint32_t shapeSlot);
    void AddShapeObject(physics_detail::ShapeSlot& s);
    void RemoveShapeObject(physics_detail::ShapeSlot& s);
    bool ShapeHasOwnObject(const physics_detail::ShapeSlot& s) const;

    // Contacts.
    void GatherContacts();
    void DiffContacts();
    // Shape slot that a manifold point belongs to on one side; -1 when it cannot be told.
    int ShapeOfObject(const btCollisionObject* obj, int childIndex) const;
    Vec3 VelocityAt(uint32_t bodySlot, Vec3 worldPoint) const;
};

namespace physics_detail {
// Logs a refused call once per kind, so that a fault repeated every frame does not flood the log.
void WarnStale(std::string_view function);
}  // namespace physics_detail

}  // namespace engine
