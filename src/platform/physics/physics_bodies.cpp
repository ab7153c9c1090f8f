// Bodies: creation and destruction, world membership, type switches, placement and motion.
#include "platform/physics/bullet_world.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

namespace {

bool IsFraction(float v) { return v >= 0 && v <= 1; }  // false for NaN too

// Decides whether a lone solid shape can serve as the rigid body's shape directly. A rotation of
// (0, 0, 0, -1) is an identity too but fails the test on w; RebuildBody then wraps the shape in a
// compound, which places it the same way.
bool IsIdentityPlacement(const ShapeSlot& s) {
    return s.localPosition == Vec3{} && s.localRotation.x == 0 && s.localRotation.y == 0 && s.localRotation.z == 0 &&
           s.localRotation.w > 0;
}

// Smallest half size of one shape: a box with half extents (1, 0.2, 3) gives 0.2. A mesh gives 0,
// and since RebuildBody takes the minimum over the solid shapes, one mesh switches swept motion
// off for the whole body in ApplyContinuous.
float InnerRadiusOf(const ShapeSlot& s) {
    switch (s.type) {
        case ShapeType::Box: return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
        case ShapeType::Sphere:
        case ShapeType::Capsule: return s.radius;
        case ShapeType::Mesh: return 0;
    }
    return 0;
}

}  // namespace

// ---- Internal helpers ------------------------------------------------------------------------

void PhysicsWorld::Impl::ApplyBodyMotionSettings(BodySlot& b) {
    // Needs a rigid body, so callers keep static bodies out. It branches on b.type, so a type
    // switch must store the new type before calling it.
    btRigidBody& rb = *b.rb;
    rb.setDamping(b.linearDamping, b.angularDamping);
    // A factor of 0 stops torques and impulses from turning the body about that axis: freezing
    // only Y gives (1, 0, 1).
    rb.setAngularFactor(btVector3(b.freeze[0] ? 0 : 1, b.freeze[1] ? 0 : 1, b.freeze[2] ? 0 : 1));
    // Bullet compares angular speed in radians per second, while the world definition holds
    // degrees.
    rb.setSleepingThresholds(def.sleepLinearSpeed, def.sleepAngularSpeed * kDeg2Rad);
    int flags = rb.getFlags();
    // Bullet hands the world's gravity to a dynamic body when it is added, unless this flag is
    // set. Setting the vector to zero without the flag would therefore last only until the body
    // next leaves and re-enters the world.
    if (b.useGravity && b.type == BodyType::Dynamic) {
        rb.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world.getGravity());
    } else {
        rb.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    int cf = rb.getCollisionFlags();
    if (b.type == BodyType::Kinematic) {
        rb.setCollisionFlags(cf | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        rb.setCollisionFlags(cf & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    ApplyContinuous(b);
}

void PhysicsWorld::Impl::ApplyMassProperties(BodySlot& b) {
    btRigidBody& rb = *b.rb;
    if (b.type == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        rb.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        rb.setMassProps(b.mass, inertia);
    } else {
        // Bullet marks a massless body static; the kinematic flag is kept beside it.
        rb.setMassProps(0, btVector3(0, 0, 0));
    }
    // setMassProps stores the inverse inertia in the body's own axes; the world-space tensor that
    // impulses use has to be worked out again from the current rotation.
    rb.updateInertiaTensor();
}

// With an inner radius of 0.2, Bullet sweeps a sphere of radius 0.2 once the body travels more
// than 0.1 in a step. A motion threshold of 0 turns the sweep off, which is what kinematic bodies
// and bodies with an inner radius of 0 get.
void PhysicsWorld::Impl::ApplyContinuous(BodySlot& b) {
    if (b.continuous && b.type == BodyType::Dynamic && b.innerRadius > 0) {
        b.rb->setCcdMotionThreshold(0.5f * b.innerRadius);
        b.rb->setCcdSweptSphereRadius(b.innerRadius);
    } else {
        b.rb->setCcdMotionThreshold(0);
        b.rb->setCcdSweptSphereRadius(0);
    }
}

void PhysicsWorld::Impl::AddBodyToWorld(uint32_t slot) {
    BodySlot& b = bodies[slot];
    // A second call does nothing, so callers need not track membership, but they must check that
    // the body is enabled: this function does not.
    if (b.inWorld) return;
    contactsMayChange = true;
    b.inWorld = true;
    if (b.rb) {
        // Filtering is all done by PairFilter, so every object takes every group.
        world.addRigidBody(b.rb.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        // Bullet treats a massless body as static on adding and may put it to sleep, and a still
        // kinematic body may have been asleep when it was taken out. Forcing the state after the
        // add makes it start awake in either case.
        if (b.type == BodyType::Kinematic) b.rb->forceActivationState(DISABLE_DEACTIVATION);
    }
    for (uint32_t s : b.shapes) {
        ShapeSlot& sh = shapes[s];
        if (sh.enabled && sh.object) AddShapeObject(sh);
    }
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (!b.inWorld) return;
    contactsMayChange = true;
    // Bullet files a body as moving or static when it is added: it must leave with its mass.
    Unsettle(slot);
    for (uint32_t s : b.shapes) RemoveShapeObject(shapes[s]);
    if (b.rb) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

// Static bodies have no rigid body and return at once. For the others the body leaves the world
// before its shape changes and is added afterwards, so that Bullet makes a new broadphase entry
// from the new shape instead of keeping pairs and contacts found with the old one.
void PhysicsWorld::Impl::RebuildBody(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (!b.rb) return;
    bool wasInWorld = b.inWorld;
    RemoveBodyFromWorld(slot);

    // The rigid body may still point at the compound that the next line frees; parking it on the
    // placeholder keeps that pointer valid.
    b.rb->setCollisionShape(&placeholder);
    b.compound.reset();
    b.solidChildren.clear();
    b.triggerShapes.clear();
    b.innerRadius = 0;
    for (uint32_t s : b.shapes) {
        ShapeSlot& sh = shapes[s];
        sh.childIndex = -1;
        if (sh.isTrigger) {
            // A disabled trigger gets its object too, but AddBodyToWorld leaves it out of the
            // world.
            if (!sh.object) MakeShapeObject(sh, s);
            b.triggerShapes.push_back(s);
        } else {
            sh.object.reset();
            sh.objectInWorld = false;
            if (sh.enabled) {
                // The compound below is filled in the order of solidChildren, so this index is
                // also the child's index in the compound. Disabled shapes keep -1 and take no
                // place: with the second of three solid shapes disabled, the indices are 0, -1, 1.
                sh.childIndex = static_cast<int>(b.solidChildren.size());
                b.solidChildren.push_back(s);
            }
        }
    }

    btCollisionShape* shape = &placeholder;
    if (b.solidChildren.size() == 1 && IsIdentityPlacement(shapes[b.solidChildren[0]])) {
        shape = shapes[b.solidChildren[0]].shape.get();
    } else if (!b.solidChildren.empty()) {
        // The compound only borrows its child shapes, which the shape slots own, so a slot's shape
        // must outlive it. Children are placed relative to the body's origin, which stays the
        // centre of mass however far off centre they sit.
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solidChildren.size()));
        for (uint32_t s : b.solidChildren) {
            const ShapeSlot& sh = shapes[s];
            b.compound->addChildShape(MakeTransform(sh.localPosition, sh.localRotation), sh.shape.get());
        }
        shape = b.compound.get();
    }
    b.rb->setCollisionShape(shape);
    // A rigid body has one friction and one restitution, so the first enabled solid shape decides
    // both and the values of later shapes have no effect here. The inner radius is the minimum
    // over them: 0.5 and 0.2 give 0.2. With no solid shape the defaults stay and the radius is 0.
    float friction = 0.5f, restitution = 0.0f;
    float inner = 0;
    for (size_t i = 0; i < b.solidChildren.size(); ++i) {
        const ShapeSlot& sh = shapes[b.solidChildren[i]];
        if (i == 0) {
            friction = sh.friction;
            restitution = sh.restitution;
            inner = InnerRadiusOf(sh);
        } else {
            inner = std::min(inner, InnerRadiusOf(sh));
        }
    }
    b.innerRadius = inner;
    b.rb->setFriction(friction);
    b.rb->setRestitution(restitution);
    // Both calls read what was just set: the mass properties use the new collision shape, the
    // sweep settings the new innerRadius.
    ApplyMassProperties(b);
    ApplyContinuous(b);
    if (wasInWorld) AddBodyToWorld(slot);
}

// Solid shapes of a moving body have no object of their own and are skipped. Without updateAabbs
// the broadphase boxes stay where they were. A box can be refreshed only for an object in the
// world, since it lives in the broadphase entry.
void PhysicsWorld::Impl::SyncShapeObjects(BodySlot& b, bool updateAabbs) {
    for (uint32_t s : b.shapes) {
        ShapeSlot& sh = shapes[s];
        if (!sh.object) continue;
        sh.object->setWorldTransform(ShapeTransform(sh));
        sh.object->setInterpolationWorldTransform(sh.object->getWorldTransform());
        if (updateAabbs && sh.objectInWorld) world.updateSingleAabb(sh.object.get());
    }
}

namespace {

struct WakeCallback : btBroadphaseAabbCallback {
    PhysicsWorld::Impl* impl = nullptr;
    bool arriving = false;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Passes over the separate objects of static shapes and triggers, and bodies that are
        // awake already. A settled body is asleep to Bullet, so it gets through.
        if (obj->getUserIndex() != kRoleBodyObject || obj->getActivationState() != ISLAND_SLEEPING) return true;
        auto slot = static_cast<uint32_t>(obj->getUserIndex2());
        // A still kinematic body sleeps too; awake for one step it notices what came near it.
        if (obj->isKinematicObject()) obj->forceActivationState(DISABLE_DEACTIVATION);
        // A settled body next to something that went wakes only if it no longer stands (the next
        // step looks); a dynamic body that arrives and hits it wakes it anyway.
        else if (impl->bodies[slot].settled && !arriving) impl->bodies[slot].standCheck = true;
        else impl->WakeBody(slot, true);
        return true;
    }
};

}  // namespace

void PhysicsWorld::Impl::WakeBodiesIn(const btVector3& aabbMin, const btVector3& aabbMax, bool arriving) {
    WakeCallback cb;
    cb.impl = this;
    cb.arriving = arriving;
    broadphase.aabbTest(aabbMin, aabbMax, cb);
}

// Works only while the body is in the world, because it reads the broadphase entries. Callers that
// take a body out must call this first, and callers that add one must call it afterwards. The
// body's own box lies in the region as well, so the body itself is woken like a neighbour if it
// sleeps.
void PhysicsWorld::Impl::WakeAround(uint32_t slot, bool arriving) {
    BodySlot& b = bodies[slot];
    if (!b.inWorld) return;
    auto wakeObject = [&](btCollisionObject* obj) {
        if (!obj || !obj->getBroadphaseHandle()) return;
        btVector3 lo, hi;
        obj->getCollisionShape()->getAabb(obj->getWorldTransform(), lo, hi);
        // The broadphase box still holds where the object was; wake both places.
        const btBroadphaseProxy* p = obj->getBroadphaseHandle();
        // Joins the two boxes into one: an object now spanning 10 to 11 on an axis, with a
        // broadphase box still at 0 to 1, gives 0 to 11, and -0.05 to 11.05 with the margin.
        // Bodies in between are reached too.
        lo.setMin(p->m_aabbMin);
        hi.setMax(p->m_aabbMax);
        btVector3 margin(0.05f, 0.05f, 0.05f);
        WakeBodiesIn(lo - margin, hi + margin, arriving);
    };
    if (b.rb) wakeObject(b.rb.get());
    for (uint32_t s : b.shapes) {
        if (shapes[s].objectInWorld) wakeObject(shapes[s].object.get());
    }
}

// ---- Creation and destruction ----------------------------------------------------------------

const char* PhysicsWorld::CheckBodyDef(const BodyDef& def) {
    if (!IsUsablePosition(def.position)) return "position must be finite and within 1000 km of the origin";
    if (!IsUsableRotation(def.rotation)) return "rotation is not a finite, non-zero quaternion";
    if (!IsFinite(def.linearVelocity)) return "linear velocity is not a finite vector";
    // Written as a negated test so that NaN, which fails every comparison, is refused. A kinematic
    // body needs a mass as well, because SetKinematic(false) applies it later.
    if (def.type != BodyType::Static && !(def.mass > 0 && IsFinite(def.mass)))
        return "mass must be a positive number of kilograms";
    if (!IsFraction(def.linearDamping) || !IsFraction(def.angularDamping)) return "damping must be between 0 and 1";
    if (def.type != BodyType::Static && def.type != BodyType::Dynamic && def.type != BodyType::Kinematic)
        return "unknown body type";
    return nullptr;
}

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    Impl& w = *impl_;
    if (const char* fault = CheckBodyDef(def)) {
        log::Error(std::string("Physics: body not created: ") + fault);
        return {};
    }

    uint32_t slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.bodies.size());
        // Growing the table may move every BodySlot, so a reference or pointer to a slot must not
        // be held across CreateBody. That is why the reference below is taken only now.
        w.bodies.emplace_back();
    }
    BodySlot& b = w.bodies[slot];
    // The generation must outlive the reset of the slot, as it is what tells a new handle from old
    // ones to the same slot. Reusing slot 3 at generation 4 gives the handle {4, 5}. When the
    // counter wraps from 4294967295 to 0 it skips to 1.
    uint32_t generation = b.generation + 1;
    b = BodySlot{};
    b.generation = generation == 0 ? 1 : generation;
    b.alive = true;
    b.type = def.type;
    b.mass = def.mass;
    b.linearDamping = def.linearDamping;
    b.angularDamping = def.angularDamping;
    b.freeze[0] = def.freezeRotationX;
    b.freeze[1] = def.freezeRotationY;
    b.freeze[2] = def.freezeRotationZ;
    b.useGravity = def.useGravity;
    b.continuous = def.continuous;
    b.enabled = def.enabled;
    b.userData = def.userData;
    // The check above accepts lengths other than 1, so (0, 0, 0, 2) gets here and becomes (0, 0,
    // 0, 1).
    btTransform t = MakeTransform(def.position, def.rotation.Normalized());
    if (def.type == BodyType::Static) {
        b.staticTransform = t;
    } else {
        // Starts massless on the placeholder with no motion state; ApplyMassProperties below sets
        // the real mass. Without a motion state, the transforms set here are what Bullet works
        // from.
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, &w.placeholder, btVector3(0, 0, 0));
        b.rb = std::make_unique<btRigidBody>(ci);
        b.rb->setWorldTransform(t);
        b.rb->setInterpolationWorldTransform(t);
        b.rb->setUserIndex(kRoleBodyObject);
        // The way back from a Bullet object to its slot, used by callbacks such as WakeCallback.
        b.rb->setUserIndex2(static_cast<int>(slot));
        w.ApplyBodyMotionSettings(b);
        w.ApplyMassProperties(b);
        if (def.type == BodyType::Dynamic) b.rb->setLinearVelocity(ToBt(def.linearVelocity));
        b.rb->forceActivationState(def.type == BodyType::Kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }
    if (def.enabled) w.AddBodyToWorld(slot);
    return w.BodyHandle(slot);
}

bool PhysicsWorld::DestroyBody(BodyId id) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("DestroyBody");
        return false;
    }
    uint32_t slot = id.index - 1;
    // Has to come before the removal: neighbours are found through the body's broadphase entries,
    // which are gone afterwards.
    w.WakeAround(slot);
    w.RemoveBodyFromWorld(slot);
    // Teardown runs from user to used. The shapes' own objects go first, then the rigid body and
    // its compound, and only then the collision shapes they point to. Each mesh shape goes before
    // its mesh interface, and that before the arrays Bullet reads in place.
    for (uint32_t s : b->shapes) {
        ShapeSlot& sh = w.shapes[s];
        sh.alive = false;
        sh.object.reset();
        sh.objectInWorld = false;
        w.freeShapes.push_back(s);
    }
    b->rb.reset();
    b->compound.reset();
    for (uint32_t s : b->shapes) {
        ShapeSlot& sh = w.shapes[s];
        sh.shape.reset();
        sh.meshInterface.reset();
        sh.meshVertices.clear();
        sh.meshIndices.clear();
    }
    b->shapes.clear();
    b->solidChildren.clear();
    b->triggerShapes.clear();
    b->alive = false;
    w.freeBodies.push_back(slot);
    return true;
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl_->Body(id) != nullptr; }

// A stale handle also reads as Static; IsValid tells the two apart.
BodyType PhysicsWorld::GetBodyType(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return b ? b->type : BodyType::Static;
}

bool PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("SetKinematic");
        return false;
    }
    if (b->type == BodyType::Static) {
        log::WarningOnce("physics.kinematic.static",
                         "Physics: SetKinematic on a static body; create it dynamic or kinematic instead");
        return false;
    }
    // No change of type: the call succeeds and leaves velocity and pending moves alone.
    if (kinematic == (b->type == BodyType::Kinematic)) return true;
    uint32_t slot = id.index - 1;
    bool wasInWorld = b->inWorld;
    // The type may change only outside the world, because Bullet files a body as moving or static
    // when it is added.
    w.RemoveBodyFromWorld(slot);
    btRigidBody& rb = *b->rb;
    // Moves asked for but not yet carried out are dropped, so MovePosition has to be called after
    // the switch to take effect.
    b->hasMoveTarget = b->hasRotationTarget = false;
    if (kinematic) {
        b->type = BodyType::Kinematic;
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.clearForces();
        // Bullet derives a kinematic body's velocity from the distance between its interpolation
        // and world transforms. Making them equal keeps leftover dynamic motion from being read as
        // a kinematic move.
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        w.ApplyBodyMotionSettings(*b);
        w.ApplyMassProperties(*b);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // The velocity that the last kinematic move gave it is kept: a carried piece flies on.
        b->type = BodyType::Dynamic;
        b->stillTime = 0;
        w.ApplyBodyMotionSettings(*b);
        w.ApplyMassProperties(*b);
        rb.forceActivationState(ACTIVE_TAG);
        // Restarts Bullet's own sleep timer, so that rest counted earlier does not send the body
        // to sleep early.
        rb.setDeactivationTime(0);
    }
    if (wasInWorld) w.AddBodyToWorld(slot);
    w.WakeAround(slot);
    return true;
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return b && b->type == BodyType::Kinematic;
}

bool PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("SetBodyEnabled");
        return false;
    }
    if (b->enabled == enabled) return true;
    uint32_t slot = id.index - 1;
    b->enabled = enabled;
    // The two branches mirror each other because WakeAround needs the body in the world: enabling
    // adds first, disabling wakes first. A static or kinematic body counts as arriving, so settled
    // neighbours wake outright instead of only being checked after the next step.
    if (enabled) {
        w.AddBodyToWorld(slot);
        w.WakeBody(slot);
        w.WakeAround(slot, b->type != BodyType::Dynamic);
    } else {
        w.WakeAround(slot);
        w.RemoveBodyFromWorld(slot);
    }
    return true;
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return b && b->enabled;
}

// ---- Placement ------------------------------------------------------------------------------

Vec3 PhysicsWorld::GetPosition(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return b ? FromBt(impl_->BodyTransform(*b).getOrigin()) : Vec3{};
}

Quat PhysicsWorld::GetRotation(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    // The rotation is rebuilt from a matrix, so the sign may differ from the one that was set: (0,
    // 0, 0, -1) reads back as (0, 0, 0, 1), the same rotation.
    return b ? FromBt(impl_->BodyTransform(*b).getRotation()) : Quat{};
}

namespace {

// The first WakeAround must run before anything moves: once the broadphase boxes are refreshed,
// nothing records the old place. For a body outside the world both wake calls return at once and
// only the transforms change.
void Teleport(PhysicsWorld::Impl& w, uint32_t slot, const btTransform& t) {
    BodySlot& b = w.bodies[slot];
    w.contactsMayChange = true;
    w.WakeAround(slot);  // whatever rested on it at the old place
    if (b.rb) {
        b.rb->setWorldTransform(t);
        // For a kinematic body a gap between the two transforms would count as motion: a 10 m jump
        // in a step of 1/60 s would become 600 m/s, passed on to whatever it touches.
        b.rb->setInterpolationWorldTransform(t);
        if (b.inWorld) w.world.updateSingleAabb(b.rb.get());
        w.WakeBody(slot);
    } else {
        b.staticTransform = t;
    }
    // Shape objects are placed at body * local, so the body's new transform has to be stored
    // first.
    w.SyncShapeObjects(b, true);
    w.WakeAround(slot, b.type != BodyType::Dynamic);  // and whatever it now lands on
}

}  // namespace

bool PhysicsWorld::SetPosition(BodyId id, Vec3 position) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("SetPosition");
        return false;
    }
    if (!IsUsablePosition(position)) {
        log::WarningOnce("physics.setposition.bad",
                         "Physics: SetPosition needs a finite position within 1000 km of the origin; ignored");
        return false;
    }
    btTransform t = w.BodyTransform(*b);
    t.setOrigin(ToBt(position));
    // Cancels a pending MovePosition, which would otherwise pull the body away again; a pending
    // rotation stays.
    b->hasMoveTarget = false;
    Teleport(w, id.index - 1, t);
    return true;
}

bool PhysicsWorld::SetRotation(BodyId id, Quat rotation) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("SetRotation");
        return false;
    }
    if (!IsUsableRotation(rotation)) {
        log::WarningOnce("physics.setrotation.nan", "Physics: SetRotation with an unusable quaternion; ignored");
        return false;
    }
    btTransform t = w.BodyTransform(*b);
    t.setRotation(ToBt(rotation.Normalized()));
    b->hasRotationTarget = false;
    Teleport(w, id.index - 1, t);
    return true;
}

// Only records the target, so GetPosition gives the old place until a step carries out the move. A
// second call before then replaces the first. A static body is teleported at once instead.
bool PhysicsWorld::MovePosition(BodyId id, Vec3 target) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("MovePosition");
        return false;
    }
    if (!IsUsablePosition(target)) {
        log::WarningOnce("physics.moveposition.bad",
                         "Physics: MovePosition needs a finite target within 1000 km of the origin; ignored");
        return false;
    }
    if (b->type == BodyType::Static) return SetPosition(id, target);
    // Without this, a step in which every dynamic body sleeps could take the touching pairs as
    // unchanged.
    w.contactsMayChange = true;
    b->hasMoveTarget = true;
    b->moveTarget = target;
    return true;
}

bool PhysicsWorld::MoveRotation(BodyId id, Quat target) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("MoveRotation");
        return false;
    }
    if (!IsUsableRotation(target)) {
        log::WarningOnce("physics.moverotation.nan", "Physics: MoveRotation with an unusable quaternion; ignored");
        return false;
    }
    if (b->type == BodyType::Static) return SetRotation(id, target);
    w.contactsMayChange = true;
    b->hasRotationTarget = true;
    // Kept apart from the position target, so one step can carry out both.
    b->rotationTarget = target.Normalized();
    return true;
}

// ---- Motion ---------------------------------------------------------------------------------

namespace {

// The body behind `id` when it is dynamic; a stale handle is reported, another type is not.
BodySlot* DynamicBody(PhysicsWorld::Impl& w, BodyId id, std::string_view function) {
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale(function);
        return nullptr;
    }
    return b->type == BodyType::Dynamic ? b : nullptr;
}

// Wakes a body that is about to be pushed: a settled one has no mass for an impulse to act on.
void WakeFor(PhysicsWorld::Impl& w, BodyId id) { w.WakeBody(id.index - 1); }

bool CheckFinite(Vec3 v, std::string_view function) {
    if (IsFinite(v)) return true;
    // The key contains the function's name, so a bad vector given to AddForce does not silence the
    // warning for AddImpulse.
    std::string key = "physics.nan.";
    key += function;
    std::string text = "Physics: ";
    text += function;
    text += " with a non-finite vector; ignored";
    log::WarningOnce(key, text);
    return false;
}

}  // namespace

Vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return (b && b->rb) ? FromBt(b->rb->getLinearVelocity()) : Vec3{};
}

bool PhysicsWorld::SetLinearVelocity(BodyId id, Vec3 velocity) {
    BodySlot* b = DynamicBody(*impl_, id, "SetLinearVelocity");
    if (!b || !CheckFinite(velocity, "SetLinearVelocity")) return false;
    // Setting zero does not wake the body, so a game that stops a resting body every frame lets it
    // go on sleeping.
    if (velocity.LengthSq() > 0) WakeFor(*impl_, id);
    b->rb->setLinearVelocity(ToBt(velocity));
    return true;
}

Vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return (b && b->rb) ? FromBt(b->rb->getAngularVelocity()) * kRad2Deg : Vec3{};
}

bool PhysicsWorld::SetAngularVelocity(BodyId id, Vec3 degPerSecond) {
    BodySlot* b = DynamicBody(*impl_, id, "SetAngularVelocity");
    if (!b || !CheckFinite(degPerSecond, "SetAngularVelocity")) return false;
    if (degPerSecond.LengthSq() > 0) WakeFor(*impl_, id);
    // The interface uses degrees and Bullet radians: 180 degrees per second becomes about 3.14.
    b->rb->setAngularVelocity(ToBt(degPerSecond * kDeg2Rad));
    return true;
}

bool PhysicsWorld::AddForce(BodyId id, Vec3 force) {
    BodySlot* b = DynamicBody(*impl_, id, "AddForce");
    if (!b || !CheckFinite(force, "AddForce")) return false;
    // Wakes the body even for a zero force. Bullet adds the force to a running total that acts
    // over a step, whereas an impulse changes the velocity at once: 10 on a mass of 2 adds 5 m/s.
    WakeFor(*impl_, id);
    b->rb->applyCentralForce(ToBt(force));
    return true;
}

bool PhysicsWorld::AddImpulse(BodyId id, Vec3 impulse) {
    BodySlot* b = DynamicBody(*impl_, id, "AddImpulse");
    if (!b || !CheckFinite(impulse, "AddImpulse")) return false;
    WakeFor(*impl_, id);
    b->rb->applyCentralImpulse(ToBt(impulse));
    return true;
}

bool PhysicsWorld::AddImpulseAtPoint(BodyId id, Vec3 impulse, Vec3 worldPoint) {
    BodySlot* b = DynamicBody(*impl_, id, "AddImpulseAtPoint");
    if (!b || !CheckFinite(impulse, "AddImpulseAtPoint") || !CheckFinite(worldPoint, "AddImpulseAtPoint")) return false;
    WakeFor(*impl_, id);
    // Bullet wants the point relative to the centre of mass. For a body at (0, 1, 0) hit at (0, 2,
    // 0) the offset is (0, 1, 0), and an impulse of (10, 0, 0) also gives a turning impulse of (0,
    // 0, -10).
    b->rb->applyImpulse(ToBt(impulse), ToBt(worldPoint) - b->rb->getCenterOfMassPosition());
    return true;
}

bool PhysicsWorld::SetGravityEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(id);
    if (!b) {
        WarnStale("SetGravityEnabled");
        return false;
    }
    b->useGravity = enabled;
    if (b->rb) {
        // Waking comes first because a settled body has no mass, and Bullet turns gravity into a
        // force with the mass. It also lets a sleeping body react to the change.
        w.WakeBody(id.index - 1);
        w.ApplyBodyMotionSettings(*b);
    }
    return true;
}

bool PhysicsWorld::IsGravityEnabled(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    return b && b->useGravity;
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    // Settled bodies count as sleeping. A still kinematic body sleeps in Bullet too but reports
    // false here, as does a body outside the world.
    return b && b->type == BodyType::Dynamic && b->inWorld && b->rb->getActivationState() == ISLAND_SLEEPING;
}

bool PhysicsWorld::WakeUp(BodyId id) {
    BodySlot* b = impl_->Body(id);
    if (!b) {
        WarnStale("WakeUp");
        return false;
    }
    impl_->WakeBody(id.index - 1);
    return true;
}

uint64_t PhysicsWorld::GetBodyUserData(BodyId id) const {
    const BodySlot* b = impl_->Body(id);
    // A stale handle gives 0, the same as a body whose user data is 0.
    return b ? b->userData : 0;
}

bool PhysicsWorld::SetBodyUserData(BodyId id, uint64_t userData) {
    BodySlot* b = impl_->Body(id);
    if (!b) {
        WarnStale("SetBodyUserData");
        return false;
    }
    b->userData = userData;
    return true;
}

// Lists every shape in creation order, triggers and disabled ones included. The list is a copy, so
// the caller may add or remove shapes while walking it.
std::vector<ShapeId> PhysicsWorld::GetBodyShapes(BodyId id) const {
    std::vector<ShapeId> out;
    const BodySlot* b = impl_->Body(id);
    if (!b) return out;
    out.reserve(b->shapes.size());
    for (uint32_t s : b->shapes) out.push_back(impl_->ShapeHandle(s));
    return out;
}

}  // namespace engine
