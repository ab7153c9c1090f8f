// Shapes: validation of definitions, the Bullet shapes behind them, and their run-time switches
// (trigger, layer, enabled).
#include "platform/physics/bullet_world.h"

#include <algorithm>
#include <string>

namespace engine {

using namespace physics_detail;

namespace {

// Bullet's default collision margin, kept smaller on small boxes so their corners stay sharp.
constexpr btScalar kBoxMargin = 0.04f;
// Larger shapes overflow Bullet's bounding boxes (10 km is far beyond any level).
constexpr float kMaxSize = 1.0e4f;

bool Positive(float v) { return v > 0 && v <= kMaxSize; }  // false for NaN and infinity too

}  // namespace

// Why a definition cannot be used, or null when it can.
const char* PhysicsWorld::CheckShapeDef(const ShapeDef& def, BodyType bodyType) {
    // The first fault found is returned as a string literal, so the caller may keep the pointer
    // and need not free it.
    if (!IsUsablePosition(def.localPosition)) return "local position must be finite and within 1000 km";
    if (!IsUsableRotation(def.localRotation)) return "local rotation is not a finite, non-zero quaternion";
    if (def.layer < 0 || def.layer >= kPhysicsLayerCount) return "layer must be 0..31";
    // Written as !(x >= 0) because NaN fails every comparison: friction < 0 would let it through.
    // Infinity passes that half, hence isfinite; the closed range for restitution below rejects
    // both without it.
    if (!(def.friction >= 0) || !std::isfinite(def.friction)) return "friction must be a finite number >= 0";
    if (!(def.restitution >= 0 && def.restitution <= 1)) return "restitution must be between 0 and 1";
    switch (def.type) {
        case ShapeType::Box:
            if (!Positive(def.halfExtents.x) || !Positive(def.halfExtents.y) || !Positive(def.halfExtents.z))
                return "box half extents must be positive (at most 10 km)";
            return nullptr;
        case ShapeType::Sphere:
            if (!Positive(def.radius)) return "sphere radius must be positive (at most 10 km)";
            return nullptr;
        case ShapeType::Capsule:
            if (!Positive(def.radius)) return "capsule radius must be positive (at most 10 km)";
            // Height is measured over both caps. One shorter than twice the radius is accepted
            // here and stretched in BuildShape.
            if (!Positive(def.height)) return "capsule height must be positive (at most 10 km)";
            return nullptr;
        case ShapeType::Mesh:
            // Bullet's triangle tree shape is made for geometry that stays put: it has no inside
            // and no usable inertia.
            if (bodyType != BodyType::Static) return "a triangle mesh can only belong to a static body";
            if (def.vertices.empty() || def.indices.empty()) return "triangle mesh is empty";
            if (def.indices.size() % 3 != 0) return "triangle mesh index count is not a multiple of 3";
            // BuildShape stores three numbers per vertex and hands Bullet its counts as int, so
            // the vertex limit is a third of INT32_MAX (715,827,882).
            if (def.vertices.size() > static_cast<size_t>(INT32_MAX) / 3 ||
                def.indices.size() > static_cast<size_t>(INT32_MAX))
                return "triangle mesh is too large";
            for (const Vec3& v : def.vertices) {
                if (!IsUsablePosition(v)) return "triangle mesh has a non-finite or far-off vertex";
            }
            // BuildShape reads vertices through these indices without checking again, so a bad one
            // must stop here.
            for (uint32_t i : def.indices) {
                if (i >= def.vertices.size()) return "triangle mesh index out of range";
            }
            return nullptr;
    }
    // Reached when type matches none of the cases, such as a number cast to the enum.
    return "unknown shape type";
}

// Expects a definition that passed CheckShapeDef. The returned shape is self-contained except for
// a mesh, whose buffers stay in the slot and must outlive it. Null for a mesh means that no
// triangle was left.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::BuildShape(const ShapeDef& def, ShapeSlot& s) {
    switch (def.type) {
        case ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(def.halfExtents));
            float smallest = std::min({def.halfExtents.x, def.halfExtents.y, def.halfExtents.z});
            // The margin lies inside the box, so its outer size does not change. A smallest half
            // extent of 0.1 gives 0.025; from 0.16 up the full 0.04 applies.
            box->setMargin(std::min(kBoxMargin, 0.25f * smallest));
            return box;
        }
        case ShapeType::Sphere: return std::make_unique<btSphereShape>(def.radius);
        case ShapeType::Capsule: {
            // Bullet wants the length of the straight part, without the caps. Radius 0.5 and
            // height 2 give 1; radius 0.5 and height 0.6 give -0.4, which becomes 0, a capsule 1
            // high.
            float cylinder = def.height - 2 * def.radius;
            if (cylinder < 0) {
                log::WarningOnce("physics.capsule.short",
                                 "Physics: capsule height is less than twice its radius; made a sphere-ended "
                                 "capsule of height 2 x radius");
                cylinder = 0;
            }
            return std::make_unique<btCapsuleShape>(def.radius, cylinder);
        }
        case ShapeType::Mesh: {
            s.meshVertices.clear();
            s.meshIndices.clear();
            s.meshVertices.reserve(def.vertices.size() * 3);
            for (const Vec3& v : def.vertices) {
                s.meshVertices.push_back(v.x);
                s.meshVertices.push_back(v.y);
                s.meshVertices.push_back(v.z);
            }
            // Zero-area triangles give no contacts worth having and upset the tree; drop them.
            for (size_t i = 0; i + 2 < def.indices.size(); i += 3) {
                Vec3 a = def.vertices[def.indices[i]], b = def.vertices[def.indices[i + 1]],
                     c = def.vertices[def.indices[i + 2]];
                // The cross product is twice the area, so the limit is an area of 5e-7 square
                // metres. A right triangle with legs of 2 mm gives 1.6e-11 and stays; legs of 0.5
                // mm give 6.25e-14 and it goes. Its vertices are kept, so the other indices remain
                // valid.
                if (Cross(b - a, c - a).LengthSq() <= 1e-12f) continue;
                s.meshIndices.push_back(static_cast<int>(def.indices[i]));
                s.meshIndices.push_back(static_cast<int>(def.indices[i + 1]));
                s.meshIndices.push_back(static_cast<int>(def.indices[i + 2]));
            }
            if (s.meshIndices.empty()) return nullptr;
            // Bullet copies neither array: it keeps these pointers and strides. The vectors must
            // be full before this point and may not grow or be cleared while the shape lives.
            s.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(s.meshIndices.size() / 3), s.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(def.vertices.size()), s.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
            return std::make_unique<btBvhTriangleMeshShape>(s.meshInterface.get(), true, true);
        }
    }
    return nullptr;
}

// Solid shapes of dynamic and kinematic bodies are part of the body's rigid body instead, so
// changing one means RebuildBody.
bool PhysicsWorld::Impl::ShapeHasOwnObject(const ShapeSlot& s) const {
    return s.isTrigger || bodies[s.body].type == BodyType::Static;
}

// Makes the object but leaves it outside the world; AddShapeObject puts it in.
void PhysicsWorld::Impl::MakeShapeObject(ShapeSlot& s, uint32_t slot) {
    s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    // The role tells what index2 refers to: here a shape slot, on a rigid body a body slot.
    // Settling checks the role first, so it never takes a shape slot for a body slot.
    o.setUserIndex(kRoleShapeObject);
    o.setUserIndex2(static_cast<int>(slot));
    bool onStatic = bodies[s.body].type == BodyType::Static;
    int flags = onStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet still reports the overlaps of such an object but solves no push from them.
    if (s.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setFriction(s.friction);
    o.setRestitution(s.restitution);
    o.setWorldTransform(ShapeTransform(s));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    s.objectInWorld = false;
}

void PhysicsWorld::Impl::AddShapeObject(ShapeSlot& s) {
    // Adding twice does nothing, so callers need not check; a second entry in Bullet's world would
    // be an error.
    if (!s.object || s.objectInWorld) return;
    contactsMayChange = true;
    // The body may have moved since the object was made or last removed. This comes before adding
    // because Bullet works out the broadphase box from the transform at that moment.
    s.object->setWorldTransform(ShapeTransform(s));
    s.object->setInterpolationWorldTransform(s.object->getWorldTransform());
    // Bullet is told to accept all pairs. The shape's layer is not part of its filter, which is
    // why SetLayer can change it without adding the object again.
    world.addCollisionObject(s.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    // Objects on static bodies never move by themselves; those riding a moving body stay awake
    // so that their overlaps are tracked every step.
    bool onStatic = bodies[s.body].type == BodyType::Static;
    s.object->forceActivationState(onStatic ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    s.objectInWorld = true;
}

void PhysicsWorld::Impl::RemoveShapeObject(ShapeSlot& s) {
    // The object itself survives and can be added again. It has to leave the world before it is
    // freed, since the world holds a plain pointer to it.
    if (!s.object || !s.objectInWorld) return;
    contactsMayChange = true;
    world.removeCollisionObject(s.object.get());
    s.objectInWorld = false;
}

namespace {

// Wakes what rests on or in a shape before it changes or goes away.
void WakeAroundShape(PhysicsWorld::Impl& w, const ShapeSlot& s, bool arriving = false) {
    // A disabled shape, or one whose body is out of the world, touches nothing. Callers must
    // therefore call this while the shape is enabled: before switching it off, after switching it
    // on.
    if (!w.bodies[s.body].inWorld || !s.enabled) return;
    btVector3 lo, hi;
    s.shape->getAabb(w.ShapeTransform(s), lo, hi);
    // Resting bodies may sit a small gap away from the surface; 5 cm on each side finds them as
    // well.
    btVector3 margin(0.05f, 0.05f, 0.05f);
    w.WakeBodiesIn(lo - margin, hi + margin, arriving);
}

}  // namespace

ShapeId PhysicsWorld::CreateShape(BodyId bodyId, const ShapeDef& def) {
    Impl& w = *impl_;
    BodySlot* b = w.Body(bodyId);
    if (!b) {
        log::Error("Physics: shape not created: the body handle is stale or null");
        return {};
    }
    if (const char* fault = CheckShapeDef(def, b->type)) {
        log::Error(std::string("Physics: shape not created: ") + fault);
        return {};
    }
    // Handles count from 1, so index 1 is slot 0.
    uint32_t bodySlot = bodyId.index - 1;
    uint32_t slot;
    if (!w.freeShapes.empty()) {
        slot = w.freeShapes.back();
        w.freeShapes.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.shapes.size());
        w.shapes.emplace_back();
    }
    ShapeSlot& s = w.shapes[slot];
    // Saved before the slot is wiped. A reused slot gets a new generation, so handles to its
    // former shape no longer match; after 0xFFFFFFFF the count goes to 1, skipping 0.
    uint32_t generation = s.generation + 1;
    s = ShapeSlot{};
    s.generation = generation == 0 ? 1 : generation;
    s.body = bodySlot;
    s.type = def.type;
    s.halfExtents = def.halfExtents;
    s.radius = def.radius;
    // Stores the height the capsule really gets, matching the stretch in BuildShape.
    s.height = std::max(def.height, 2 * def.radius);
    s.localPosition = def.localPosition;
    s.localRotation = def.localRotation.Normalized();
    s.isTrigger = def.isTrigger;
    s.enabled = def.enabled;
    s.layer = def.layer;
    s.friction = def.friction;
    s.restitution = def.restitution;
    s.userData = def.userData;
    s.shape = w.BuildShape(def, s);
    // CheckShapeDef does not look at areas, so a mesh of flat triangles gets this far. The body
    // has not been touched yet; the slot goes back to the free list with its raised generation.
    if (!s.shape) {
        log::Error("Physics: shape not created: triangle mesh has no triangle with an area");
        s = ShapeSlot{};
        s.generation = generation == 0 ? 1 : generation;
        w.freeShapes.push_back(slot);
        return {};
    }
    s.alive = true;
    BodySlot& body = w.bodies[bodySlot];
    body.shapes.push_back(slot);
    if (body.type == BodyType::Static) {
        w.MakeShapeObject(s, slot);
        if (s.enabled && body.inWorld) {
            w.AddShapeObject(s);
            WakeAroundShape(w, s, true);
        }
    } else {
        // The rigid body takes in the new shape first, so that the waking after it works with the
        // body's new extent.
        w.RebuildBody(bodySlot);
        w.WakeBody(bodySlot);
        w.WakeAround(bodySlot, body.type == BodyType::Kinematic);
    }
    return w.ShapeHandle(slot);
}

bool PhysicsWorld::DestroyShape(ShapeId id) {
    Impl& w = *impl_;
    ShapeSlot* s = w.Shape(id);
    if (!s) {
        WarnStale("DestroyShape");
        return false;
    }
    uint32_t slot = id.index - 1;
    // Must come first, while the shape still has its geometry and its place in the world.
    WakeAroundShape(w, *s);
    BodySlot& body = w.bodies[s->body];
    // Off the list before RebuildBody runs, so the rebuilt body leaves it out.
    body.shapes.erase(std::find(body.shapes.begin(), body.shapes.end(), slot));
    w.RemoveShapeObject(*s);
    s->alive = false;
    s->object.reset();
    // The rigid body may be holding this very shape: give it its new one before freeing.
    if (body.rb) w.RebuildBody(s->body);
    // The shape goes before the mesh interface, and that before the arrays, because each reads
    // from the next.
    s->shape.reset();
    s->meshInterface.reset();
    s->meshVertices.clear();
    s->meshIndices.clear();
    // The generation is left alone here; CreateShape raises it when the slot is used again.
    w.freeShapes.push_back(slot);
    return true;
}

bool PhysicsWorld::IsValid(ShapeId id) const { return impl_->Shape(id) != nullptr; }

BodyId PhysicsWorld::GetShapeBody(ShapeId id) const {
    const ShapeSlot* s = impl_->Shape(id);
    return s ? impl_->BodyHandle(s->body) : BodyId{};
}

ShapeType PhysicsWorld::GetShapeType(ShapeId id) const {
    const ShapeSlot* s = impl_->Shape(id);
    // Box is also a real answer; use IsValid to tell a stale handle apart.
    return s ? s->type : ShapeType::Box;
}

bool PhysicsWorld::SetTrigger(ShapeId id, bool isTrigger) {
    Impl& w = *impl_;
    ShapeSlot* s = w.Shape(id);
    if (!s) {
        WarnStale("SetTrigger");
        return false;
    }
    if (s->isTrigger == isTrigger) return true;
    // Turned solid on a body that does not move by itself: what sits in it must get out.
    WakeAroundShape(w, *s, !isTrigger && w.bodies[s->body].type != BodyType::Dynamic);
    s->isTrigger = isTrigger;
    BodySlot& body = w.bodies[s->body];
    if (body.type == BodyType::Static) {
        // Re-adding drops the pairs Bullet cached for the old role.
        bool wasIn = s->objectInWorld;
        // A shape that was out of the world, disabled for example, stays out and just gets the new
        // flag.
        w.RemoveShapeObject(*s);
        int flags = s->object->getCollisionFlags();
        if (isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        else flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s->object->setCollisionFlags(flags);
        if (wasIn) w.AddShapeObject(*s);
    } else {
        // The shape moves between the rigid body and an object of its own, so the body is built
        // anew.
        w.RebuildBody(s->body);
        w.WakeBody(s->body);
    }
    return true;
}

bool PhysicsWorld::IsTrigger(ShapeId id) const {
    const ShapeSlot* s = impl_->Shape(id);
    return s && s->isTrigger;
}

bool PhysicsWorld::SetLayer(ShapeId id, int layer) {
    ShapeSlot* s = impl_->Shape(id);
    if (!s) {
        WarnStale("SetLayer");
        return false;
    }
    if (layer < 0 || layer >= kPhysicsLayerCount) {
        log::WarningOnce("physics.layer.range", "Physics: SetLayer needs a layer 0..31; ignored");
        return false;
    }
    // Nothing is woken or rebuilt, as Bullet does not know the layer.
    s->layer = layer;
    return true;
}

int PhysicsWorld::GetLayer(ShapeId id) const {
    const ShapeSlot* s = impl_->Shape(id);
    // -1 is no valid layer, so it marks a stale handle.
    return s ? s->layer : -1;
}

bool PhysicsWorld::SetShapeEnabled(ShapeId id, bool enabled) {
    Impl& w = *impl_;
    ShapeSlot* s = w.Shape(id);
    if (!s) {
        WarnStale("SetShapeEnabled");
        return false;
    }
    if (s->enabled == enabled) return true;
    BodySlot& body = w.bodies[s->body];
    // WakeAroundShape skips disabled shapes, so it runs before the flag is cleared here and after
    // it is set below.
    if (!enabled) WakeAroundShape(w, *s);
    s->enabled = enabled;
    if (s->object && (s->isTrigger || body.type == BodyType::Static)) {
        // While the body is out of the world, enabling just records the flag.
        if (!enabled) w.RemoveShapeObject(*s);
        else if (body.inWorld) w.AddShapeObject(*s);
    } else {
        w.RebuildBody(s->body);
    }
    // Does nothing for static and kinematic bodies; a dynamic one may have lost or gained what it
    // stands on.
    w.WakeBody(s->body);
    if (enabled) WakeAroundShape(w, *s, body.type != BodyType::Dynamic);
    return true;
}

bool PhysicsWorld::IsShapeEnabled(ShapeId id) const {
    const ShapeSlot* s = impl_->Shape(id);
    // This is the shape's own switch: it can be true while the body is out of the world.
    return s && s->enabled;
}

uint64_t PhysicsWorld::GetShapeUserData(ShapeId id) const {
    const ShapeSlot* s = impl_->Shape(id);
    // 0 can also be a stored value, so it does not prove the handle stale.
    return s ? s->userData : 0;
}

bool PhysicsWorld::SetShapeUserData(ShapeId id, uint64_t userData) {
    ShapeSlot* s = impl_->Shape(id);
    if (!s) {
        WarnStale("SetShapeUserData");
        return false;
    }
    s->userData = userData;
    impl_->contactsMayChange = true;  // touching pairs carry a copy for their end events
    return true;
}

}  // namespace engine
