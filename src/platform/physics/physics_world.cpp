// PhysicsWorld: creation, the fixed step and the world-wide settings.
// Bodies, shapes, contacts and queries live in their own files of this piece.
#include "platform/physics/bullet_world.h"

#include <algorithm>
#include <string>

namespace engine {

using namespace physics_detail;

namespace physics_detail {
void WarnStale(std::string_view function) {
    std::string key = "physics.stale.";
    key += function;
    std::string text = "Physics: ";
    text += function;
    text += " called with a stale or null handle; ignored";
    log::WarningOnce(key, text);
}
}  // namespace physics_detail

ShapeDef BoxShapeDef(Vec3 halfExtents) {
    ShapeDef d;
    d.type = ShapeType::Box;
    d.halfExtents = halfExtents;
    return d;
}

ShapeDef SphereShapeDef(float radius) {
    ShapeDef d;
    d.type = ShapeType::Sphere;
    d.radius = radius;
    return d;
}

ShapeDef CapsuleShapeDef(float radius, float height) {
    ShapeDef d;
    d.type = ShapeType::Capsule;
    d.radius = radius;
    d.height = height;
    return d;
}

ShapeDef MeshShapeDef(std::span<const Vec3> vertices, std::span<const uint32_t> indices) {
    ShapeDef d;
    d.type = ShapeType::Mesh;
    d.vertices = vertices;
    d.indices = indices;
    return d;
}

namespace {

WorldDef SanitizeWorldDef(WorldDef def) {
    WorldDef defaults;
    if (!IsFinite(def.gravity)) {
        log::Error("Physics world: gravity is not a finite vector; using (0, -9.81, 0)");
        def.gravity = defaults.gravity;
    }
    if (def.solverIterations < 1 || def.solverIterations > 1000) {
        log::Warning("Physics world: solver iterations must be 1..1000; using 10");
        def.solverIterations = defaults.solverIterations;
    }
    if (!(def.sleepLinearSpeed >= 0) || !IsFinite(def.sleepLinearSpeed) || !(def.sleepAngularSpeed >= 0) ||
        !IsFinite(def.sleepAngularSpeed) || !(def.sleepTime >= 0) || !IsFinite(def.sleepTime)) {
        log::Warning("Physics world: sleep thresholds must be finite and not negative; using defaults");
        def.sleepLinearSpeed = defaults.sleepLinearSpeed;
        def.sleepAngularSpeed = defaults.sleepAngularSpeed;
        def.sleepTime = defaults.sleepTime;
    }
    auto usable = [](float v) { return v >= 0 && IsFinite(v); };  // false for NaN too
    if (!usable(def.settleTime) || !usable(def.settleLinearSpeed) || !usable(def.settleAngularSpeed) ||
        !usable(def.wakeSpeed)) {
        log::Warning("Physics world: settle time and speeds must be finite and not negative; using defaults");
        def.settleTime = defaults.settleTime;
        def.settleLinearSpeed = defaults.settleLinearSpeed;
        def.settleAngularSpeed = defaults.settleAngularSpeed;
        def.wakeSpeed = defaults.wakeSpeed;
    }
    return def;
}

}  // namespace

PhysicsWorld::Impl::Impl(const WorldDef& d) : def(SanitizeWorldDef(d)) {
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Pairs whose boxes are apart skip the narrowphase (see NearCallback).
    dispatcher.setNearCallback(NearCallback);
    world.setGravity(ToBt(def.gravity));
    // Sleeping and static objects keep their boxes; teleports refresh theirs explicitly.
    world.setForceUpdateAllAabbs(false);
    btContactSolverInfo& info = world.getSolverInfo();
    info.m_numIterations = def.solverIterations;
    // Two friction directions per contact: with one, piles of small pieces creep and twist on
    // the floor and never come to rest (so never fall asleep).
    info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world must not outlive-reference our objects: take everything out first.
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].alive && bodies[i].inWorld) RemoveBodyFromWorld(i);
    }
    for (BodySlot& b : bodies) {
        b.rb.reset();
        b.compound.reset();
    }
    for (ShapeSlot& s : shapes) {
        s.object.reset();
        s.shape.reset();
        s.meshInterface.reset();
    }
}

BodySlot* PhysicsWorld::Impl::Body(BodyId id) {
    if (id.index == 0 || id.index > bodies.size()) return nullptr;
    BodySlot& b = bodies[id.index - 1];
    return (b.alive && b.generation == id.generation) ? &b : nullptr;
}

const BodySlot* PhysicsWorld::Impl::Body(BodyId id) const { return const_cast<Impl*>(this)->Body(id); }

ShapeSlot* PhysicsWorld::Impl::Shape(ShapeId id) {
    if (id.index == 0 || id.index > shapes.size()) return nullptr;
    ShapeSlot& s = shapes[id.index - 1];
    return (s.alive && s.generation == id.generation) ? &s : nullptr;
}

const ShapeSlot* PhysicsWorld::Impl::Shape(ShapeId id) const { return const_cast<Impl*>(this)->Shape(id); }

btTransform PhysicsWorld::Impl::BodyTransform(const BodySlot& b) const {
    return b.rb ? b.rb->getWorldTransform() : b.staticTransform;
}

btTransform PhysicsWorld::Impl::ShapeTransform(const ShapeSlot& s) const {
    return BodyTransform(bodies[s.body]) * MakeTransform(s.localPosition, s.localRotation);
}

void PhysicsWorld::Impl::EnsureFreshAabbs() {
    if (!aabbsStale) return;
    world.updateAabbs();
    aabbsStale = false;
}

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vec3 gravity) {
    Impl& w = *impl_;
    if (!IsFinite(gravity)) {
        log::WarningOnce("physics.gravity", "Physics: SetGravity with a non-finite vector; ignored");
        return;
    }
    w.def.gravity = gravity;
    w.world.setGravity(ToBt(gravity));
    // Bullet only updates awake bodies; sleeping ones must follow too.
    for (uint32_t i = 0; i < w.bodies.size(); ++i) {
        BodySlot& b = w.bodies[i];
        if (b.alive && b.rb && b.type == BodyType::Dynamic && b.useGravity) {
            w.WakeBody(i);
            b.rb->setGravity(ToBt(gravity));
        }
    }
}

Vec3 PhysicsWorld::GetGravity() const { return impl_->def.gravity; }

const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const { return impl_->events; }

int PhysicsWorld::GetBodyCount() const {
    int n = 0;
    for (const BodySlot& b : impl_->bodies) n += b.alive ? 1 : 0;
    return n;
}

int PhysicsWorld::GetAwakeBodyCount() const {
    int n = 0;
    for (const BodySlot& b : impl_->bodies) {
        if (b.alive && b.inWorld && b.type == BodyType::Dynamic && b.rb->getActivationState() != ISLAND_SLEEPING) {
            ++n;
        }
    }
    return n;
}

namespace {

// Projection of v onto the unit vector axis (zero axis gives zero).
btVector3 Along(const btVector3& v, const btVector3& axis) { return axis * v.dot(axis); }

}  // namespace

void PhysicsWorld::Step(float dt) {
    Impl& w = *impl_;
    if (!(dt > 0) || !IsFinite(dt)) {
        log::WarningOnce("physics.step.dt",
                         "Physics: Step needs a positive, finite time step in seconds; step skipped");
        return;
    }
    w.events.clear();
    // Bullet keeps the time-to-sleep in a global; each world sets its own before it steps.
    gDeactivationTime = w.def.sleepTime;

    btVector3 gravity = w.world.getGravity();
    btVector3 down = gravity.length2() > 0 ? gravity.normalized() : btVector3(0, 0, 0);
    std::vector<MoveRestore>& restores = w.restores;
    restores.clear();
    int awake = 0;

    for (uint32_t i = 0; i < w.bodies.size(); ++i) {
        BodySlot& b = w.bodies[i];
        if (!b.alive || !b.rb) continue;
        if (!b.inWorld) {
            b.hasMoveTarget = b.hasRotationTarget = false;
            continue;
        }
        btRigidBody& rb = *b.rb;
        b.movedThisStep = b.hasMoveTarget || b.hasRotationTarget;
        if (b.type == BodyType::Kinematic) {
            if (b.hasMoveTarget || b.hasRotationTarget) {
                // Bullet derives the kinematic velocity from the previous transform, which is
                // what lets the body push dynamic ones on its way.
                btTransform t = rb.getWorldTransform();
                if (b.hasMoveTarget) t.setOrigin(ToBt(b.moveTarget));
                if (b.hasRotationTarget) t.setRotation(ToBt(b.rotationTarget));
                rb.setWorldTransform(t);
                rb.forceActivationState(DISABLE_DEACTIVATION);
                b.kinematicIdleSteps = 0;
                w.SyncShapeObjects(b, false);
            } else {
                ++b.kinematicIdleSteps;
            }
        } else {
            if (b.movedThisStep) w.WakeBody(i);
            if (b.hasRotationTarget) {
                btTransform t = rb.getWorldTransform();
                t.setRotation(ToBt(b.rotationTarget));
                rb.setWorldTransform(t);
                rb.setInterpolationWorldTransform(t);
            }
            if (b.hasMoveTarget) {
                btVector3 delta = ToBt(b.moveTarget) - rb.getWorldTransform().getOrigin();
                btVector3 v0 = rb.getLinearVelocity();
                btVector3 fall = b.useGravity ? Along(v0, down) : btVector3(0, 0, 0);
                MoveRestore r;
                r.slot = i;
                r.acrossGravity = v0 - fall;
                r.moveAlongGravity = b.useGravity ? Along(delta, down) / dt : btVector3(0, 0, 0);
                r.friction = rb.getFriction();
                r.sweptForMove = false;
                // The move must arrive exactly: no damping and no floor friction for this step.
                rb.setLinearVelocity(delta / dt + fall);
                rb.setDamping(0, b.angularDamping);
                rb.setFriction(0);
                if (!b.continuous && b.innerRadius > 0 && delta.length() > 0.5f * b.innerRadius) {
                    rb.setCcdMotionThreshold(0.5f * b.innerRadius);
                    rb.setCcdSweptSphereRadius(b.innerRadius);
                    r.sweptForMove = true;
                }
                restores.push_back(r);
            }
            b.stepLinearVelocity = rb.getLinearVelocity();
            b.stepAngularVelocity = rb.getAngularVelocity();
            if (rb.getActivationState() != ISLAND_SLEEPING) ++awake;
        }
        b.hasMoveTarget = b.hasRotationTarget = false;
    }

    // Settled bodies in the way of what moves this step get their mass back first.
    w.WakeSettledAhead(dt);
    w.world.stepSimulation(dt, 0);

    for (const MoveRestore& r : restores) {
        BodySlot& b = w.bodies[r.slot];
        btRigidBody& rb = *b.rb;
        btVector3 v = rb.getLinearVelocity();
        btVector3 result = r.acrossGravity;
        if (b.useGravity && down.length2() > 0) {
            // Keep what gravity and contacts did along the vertical, minus the part the move
            // injected, without ever turning the vertical motion around.
            btScalar after = v.dot(down);
            btScalar kept = after - r.moveAlongGravity.dot(down);
            btScalar lo = std::min<btScalar>(0, after), hi = std::max<btScalar>(0, after);
            result += down * std::clamp(kept, lo, hi);
        }
        rb.setLinearVelocity(result);
        rb.setDamping(b.linearDamping, b.angularDamping);
        rb.setFriction(r.friction);
        if (r.sweptForMove) w.ApplyContinuous(b);
    }

    for (BodySlot& b : w.bodies) {
        if (!b.alive || !b.rb || !b.inWorld) continue;
        if (!b.triggerShapes.empty()) w.SyncShapeObjects(b, false);
        // A kinematic body left where it was has just had its velocity worked out as zero; from
        // now on it is a still obstacle and need not keep its neighbours awake.
        if (b.type == BodyType::Kinematic && b.kinematicIdleSteps > 0 &&
            b.rb->getActivationState() != ISLAND_SLEEPING) {
            b.rb->forceActivationState(ISLAND_SLEEPING);
        }
    }
    w.UpdateSettling(dt);
    w.aabbsStale = true;
    // A world at rest that nobody touched keeps its contacts as they were: skip the walk over
    // every manifold.
    if (awake > 0 || w.contactsMayChange) {
        w.GatherContacts();
        w.DiffContacts();
    }
    w.contactsMayChange = false;
}

}  // namespace engine
