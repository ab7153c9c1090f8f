/*
 * Connects collider and rigidbody components to a physics server, which owns the bodies and shapes
 * while the components keep index and generation pairs that name them. Enabling or activating a
 * component registers it in a slot table, and slot number plus one travels as user data, so shapes
 * found by a query or contact lead back to components. Each fixed step pushes changed transforms
 * to the server, steps it, pulls the new poses back and then delivers contacts. A collider joins
 * the nearest registered rigidbody at or above it, or else gets a body of its own. Adding or
 * removing a rigidbody therefore re-registers the colliders that belong to it.
 */
#include "platform/scene/physics_components.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/scene/physics_system.h"

namespace engine {

namespace {
bool Usable(const Component& c) { return c.enabled() && c.gameObject().activeInHierarchy() && !c.IsDestroyPending(); }
}  // namespace

// --- Collider ------------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
    // The walk starts at the collider's own object, so a body there wins over one higher up.
    // Bodies that are not registered are passed over, which makes a collider enabled before its
    // body count as static until AddBody picks it up.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->registered) return rb;
    return nullptr;
}

// Only the flag changes here. PushTransforms compares it with appliedTrigger and tells the server
// at the start of the next fixed step.
void Collider::SetTrigger(bool trigger) { isTrigger = trigger; }

Vec3 Collider::boundsCenter() const { return transform().TransformPoint(center); }

// This can run as well as OnEnable for the same collider. That does no harm, because AddCollider
// and RemoveCollider return at once when the registered flag already has the wanted state.
void Collider::OnActiveChanged(bool active) {
    if (active && Usable(*this)) PhysicsSystem::Of(world()).AddCollider(*this);
    else if (!active) PhysicsSystem::Of(world()).RemoveCollider(*this);
}
void Collider::OnEnable() {
    if (Usable(*this)) PhysicsSystem::Of(world()).AddCollider(*this);
}
void Collider::OnDisable() {
    if (auto* ps = world().FindService<PhysicsSystem>()) ps->RemoveCollider(*this);
}
void Collider::OnDestroy() {
    if (auto* ps = world().FindService<PhysicsSystem>()) ps->RemoveCollider(*this);
}

// --- Rigidbody -----------------------------------------------------------------------------

static PhysicsWorld* Server(const Rigidbody& rb) {
    // Null when the world has no physics system, so callers test the result. They also test
    // registered, since an unregistered body has no valid id to pass on.
    auto* ps = rb.world().FindService<PhysicsSystem>();
    return ps ? &ps->server() : nullptr;
}
static BodyId Id(const Rigidbody& rb) { return {rb.bodyIndex, rb.bodyGeneration}; }

Vec3 Rigidbody::velocity() const {
    auto* s = Server(*this);
    return s && registered ? s->GetLinearVelocity(Id(*this)) : Vec3{};
}
// Ignored for a kinematic body and for one that is not registered; the value is not kept for
// later.
void Rigidbody::SetVelocity(Vec3 v) {
    if (auto* s = Server(*this); s && registered && !isKinematic) s->SetLinearVelocity(Id(*this), v);
}
Vec3 Rigidbody::angularVelocity() const {
    auto* s = Server(*this);
    return s && registered ? s->GetAngularVelocity(Id(*this)) : Vec3{};
}
void Rigidbody::SetAngularVelocity(Vec3 v) {
    if (auto* s = Server(*this); s && registered && !isKinematic) s->SetAngularVelocity(Id(*this), v);
}
// Reads the simulated pose while the body is registered, and the transform otherwise. The two can
// differ between a direct transform change and the next PushTransforms.
Vec3 Rigidbody::position() const {
    auto* s = Server(*this);
    return s && registered ? s->GetPosition(Id(*this)) : transform().position();
}
Quat Rigidbody::rotation() const {
    auto* s = Server(*this);
    return s && registered ? s->GetRotation(Id(*this)) : transform().rotation();
}
// A registered body gets the request on the server and its transform stays untouched.
// PushTransforms then sees no change against lastPos and does not override the move. Without a
// body the transform jumps straight to the target.
void Rigidbody::MovePosition(Vec3 target) {
    if (auto* s = Server(*this); s && registered) s->MovePosition(Id(*this), target);
    else transform().SetPosition(target);
}
void Rigidbody::MoveRotation(Quat target) {
    if (auto* s = Server(*this); s && registered) s->MoveRotation(Id(*this), target);
    else transform().SetRotation(target);
}
// Forces on an unregistered body are dropped, not queued.
void Rigidbody::AddForce(Vec3 f) {
    if (auto* s = Server(*this); s && registered) s->AddForce(Id(*this), f);
}
void Rigidbody::AddImpulse(Vec3 i) {
    if (auto* s = Server(*this); s && registered) s->AddImpulse(Id(*this), i);
}
void Rigidbody::SetKinematic(bool k) {
    isKinematic = k;
    // appliedKinematic holds what the server was last told. Comparing with it keeps repeated calls
    // from waking the body each time, and lets PushTransforms notice when isKinematic was written
    // directly. Before registration only the field is stored, and BodyDefOf reads it when the body
    // is created.
    if (auto* s = Server(*this); s && registered && appliedKinematic != k) {
        s->SetKinematic(Id(*this), k);
        appliedKinematic = k;
        s->WakeUp(Id(*this));
    }
}
bool Rigidbody::IsSleeping() const {
    auto* s = Server(*this);
    return s && registered && s->IsSleeping(Id(*this));
}
void Rigidbody::WakeUp() {
    if (auto* s = Server(*this); s && registered) s->WakeUp(Id(*this));
}

// Unlike colliders, a body does not look at its own enabled flag here: it is added when its object
// is active in the hierarchy and removed when it is deactivated.
void Rigidbody::OnActiveChanged(bool active) {
    if (active && gameObject().activeInHierarchy() && !IsDestroyPending()) PhysicsSystem::Of(world()).AddBody(*this);
    else if (!active)
        if (auto* ps = world().FindService<PhysicsSystem>()) ps->RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
    if (auto* ps = world().FindService<PhysicsSystem>()) ps->RemoveBody(*this);
}

// --- System --------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& w) : world_(w) { w.AddSystem(this); }
PhysicsSystem::~PhysicsSystem() { world_.RemoveSystem(this); }

// User data is slot plus one so that 0 can mean "no collider": slot 4 is stored as 5 and read back
// as colliders_[4]. The result is also null when the slot has been emptied or its collider is
// gone, so callers must test it.
Collider* PhysicsSystem::ColliderOf(ShapeId id) const {
    uint64_t ud = server_.GetShapeUserData(id);
    if (ud == 0 || ud > colliders_.size()) return nullptr;
    return colliders_[ud - 1].Get();
}

Rigidbody* PhysicsSystem::BodyOf(BodyId id) const {
    uint64_t ud = server_.GetBodyUserData(id);
    if (ud == 0 || ud > bodies_.size()) return nullptr;
    return bodies_[ud - 1].rb.Get();
}

BodyDef PhysicsSystem::BodyDefOf(const Rigidbody& rb) {
    BodyDef def;
    def.type = rb.isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    def.position = rb.transform().position();
    def.rotation = rb.transform().rotation();
    // A mass of zero or less becomes 1, and both drags are cut to the range 0 to 1, so a drag of 5
    // acts as 1. The component's own fields keep their values.
    def.mass = rb.mass > 0 ? rb.mass : 1;
    def.linearDamping = std::clamp(rb.drag, 0.f, 1.f);
    def.angularDamping = std::clamp(rb.angularDrag, 0.f, 1.f);
    // freezeRotation locks all three axes whatever the per-axis flags say.
    def.freezeRotationX = rb.freezeRotation || rb.freezeRotationX;
    def.freezeRotationY = rb.freezeRotation || rb.freezeRotationY;
    def.freezeRotationZ = rb.freezeRotation || rb.freezeRotationZ;
    def.useGravity = rb.useGravity;
    return def;
}

// An empty string means no fault was found. The def is the one AddBody would create from, so the
// answer matches what registration would attempt.
std::string PhysicsSystem::BodyFault(const Rigidbody& rb) {
    const char* fault = PhysicsWorld::CheckBodyDef(BodyDefOf(rb));
    return fault ? fault : "";
}

// Plans the collider just as AddCollider does but creates nothing. The body is checked first, and
// its type is then needed to judge the shape, since the shape check takes both.
std::string PhysicsSystem::ColliderFault(Collider& c) {
    std::vector<Vec3> verts;
    std::vector<uint32_t> idx;
    BodyDef body;
    ShapeDef def = PlanCollider(c, verts, idx, body);
    if (const char* fault = PhysicsWorld::CheckBodyDef(body)) return fault;
    const char* fault = PhysicsWorld::CheckShapeDef(def, body.type);
    return fault ? fault : "";
}

// Fills in the body and the shape's pose relative to it. With a rigidbody that pose is the
// collider's offset from the body. Without one the new body takes the collider's whole pose and
// the shape sits at its origin, so PushTransforms can move a static collider by moving its body
// alone. verts and idx are filled for mesh shapes only, and both callers keep them alive until the
// def has been used.
ShapeDef PhysicsSystem::PlanCollider(Collider& c, std::vector<Vec3>& verts, std::vector<uint32_t>& idx, BodyDef& body) {
    if (Rigidbody* rb = c.attachedRigidbody()) {
        body = BodyDefOf(*rb);
        Transform& bt = rb->transform();
        Vec3 lp = bt.InverseTransformPoint(c.transform().position());
        // InverseTransformPoint divides the scale out, and this puts it back. A child 2 units
        // along an axis of a body scaled by 3 comes out as 2 and becomes 6, its real distance.
        lp = Scale(lp, bt.lossyScale());  // body space is unscaled
        Quat lr = bt.rotation().Inverse() * c.transform().rotation();
        return MakeShape(c, lp, lr, c.transform().lossyScale(), verts, idx);
    }
    body = BodyDef{};
    body.position = c.transform().position();
    body.rotation = c.transform().rotation();
    return MakeShape(c, {}, Quat::Identity(), c.transform().lossyScale(), verts, idx);
}

void PhysicsSystem::AddBody(Rigidbody& rb) {
    if (rb.registered) return;
    BodyDef def = BodyDefOf(rb);
    size_t slot = bodies_.size();
    // Takes the first slot whose body is gone, so the table grows only when every slot is in use.
    // Slots never shift, because the user data of live bodies refers to them by position.
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (!bodies_[i].rb) {
            slot = i;
            break;
        }
    if (slot == bodies_.size()) bodies_.push_back({});
    def.userData = slot + 1;
    BodyId id = server_.CreateBody(def);
    // The slot is still empty at this point, so a failed body leaves nothing behind and the slot
    // is free for the next one.
    if (id.IsNull()) {
        log::ErrorOnce("rb:" + rb.gameObject().Path(),
                       "Rigidbody on " + rb.gameObject().Path() + " could not be created");
        return;
    }
    // Recording the creation pose makes the first PushTransforms find no change and leave the new
    // body alone.
    bodies_[slot] = {Ref<Rigidbody>(&rb), def.position, def.rotation};
    rb.bodyIndex = id.index;
    rb.bodyGeneration = id.generation;
    // Must be set before the colliders are visited below, because attachedRigidbody skips
    // unregistered bodies and would not find this one.
    rb.registered = true;
    rb.appliedKinematic = rb.isKinematic;
    // Colliders below that were static until now join this body.
    std::vector<Collider*> cs = rb.gameObject().GetComponentsInChildren<Collider>();
    for (Collider* c : cs) {
        // Colliders under a nested registered rigidbody belong to that one and stay there. The
        // rest are removed first, since AddCollider ignores a collider that is already registered.
        if (c->attachedRigidbody() != &rb) continue;
        RemoveCollider(*c);
        if (Usable(*c)) AddCollider(*c);
    }
}

void PhysicsSystem::RemoveBody(Rigidbody& rb) {
    if (!rb.registered) return;
    BodyId id{rb.bodyIndex, rb.bodyGeneration};
    // Its colliders go with it; they come back as static ones if still active.
    std::vector<Collider*> mine;
    // The list has to be gathered while the body exists, because the server is asked which body
    // each shape belongs to. A nonzero ownBodyIndex marks a static collider, which is never part
    // of this body.
    for (auto& cr : colliders_)
        if (Collider* c = cr.Get(); c && c->registered && c->ownBodyIndex == 0 &&
                                    server_.GetShapeBody({c->shapeIndex, c->shapeGeneration}) == id)
            mine.push_back(c);
    // Read before DestroyBody, while the id still names a live body.
    uint64_t ud = server_.GetBodyUserData(id);
    server_.DestroyBody(id);
    if (ud > 0 && ud <= bodies_.size()) bodies_[ud - 1] = {};
    // Cleared before colliders are added again, so that attachedRigidbody passes over this body
    // and finds the next one up, or none.
    rb.registered = false;
    rb.bodyIndex = rb.bodyGeneration = 0;
    for (Collider* c : mine) {
        // The shapes went with the body, so only the bookkeeping is reset here; calling
        // RemoveCollider would destroy them a second time. Nothing is added back while the
        // rigidbody or the whole world is being destroyed.
        c->registered = false;
        for (auto& cr : colliders_)
            if (cr.Get() == c) cr.Reset();
        if (Usable(*c) && !rb.IsDestroyPending() && !world_.InDestroy()) AddCollider(*c);
    }
}

ShapeDef PhysicsSystem::MakeShape(Collider& c, Vec3 localPos, Quat localRot, Vec3 scale, std::vector<Vec3>& verts,
                                  std::vector<uint32_t>& idx) {
    ShapeDef d;
    // Sizes use the absolute scale, so a mirrored object keeps positive dimensions. The centre
    // offset below uses the signed scale, so it moves to the mirrored side.
    Vec3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    // Keeps flat or zero-sized shapes from collapsing: a box of size (2, 0, 2) at scale 1 gets
    // half extents (1, 0.001, 1).
    auto atLeast = [](float v) { return std::max(v, 0.001f); };
    d.localPosition = localPos + localRot * Scale(c.center, scale);
    d.localRotation = localRot;
    switch (c.shape()) {
        case ColliderShape::Box: {
            auto& b = static_cast<BoxCollider&>(c);
            Vec3 he = Scale(b.size, s) * 0.5f;
            d = [&] {
                ShapeDef x = BoxShapeDef({atLeast(he.x), atLeast(he.y), atLeast(he.z)});
                return x;
            }();
            // The assignment above replaced the whole def, including the pose, so it is set again.
            // The other cases do the same.
            d.localPosition = localPos + localRot * Scale(c.center, scale);
            d.localRotation = localRot;
            break;
        }
        case ColliderShape::Sphere: {
            auto& sp = static_cast<SphereCollider&>(c);
            // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
            // gives 1.5.
            d = SphereShapeDef(atLeast(sp.radius * std::max({s.x, s.y, s.z})));
            d.localPosition = localPos + localRot * Scale(c.center, scale);
            d.localRotation = localRot;
            break;
        }
        case ColliderShape::Capsule: {
            auto& cp = static_cast<CapsuleCollider&>(c);
            float r = atLeast(cp.radius * std::max(s.x, s.z));
            // The height must stay above two radii. Radius 0.5 and height 2 at scale (2, 1, 1)
            // give r = 1 and a scaled height of 2, which is raised to 2.001.
            float h = std::max(cp.height * s.y, 2 * r + 0.001f);
            d = CapsuleShapeDef(r, h);
            d.localPosition = localPos + localRot * Scale(c.center, scale);
            d.localRotation = localRot;
            break;
        }
        case ColliderShape::Mesh: {
            auto& m = static_cast<MeshCollider&>(c);
            verts.clear();
            // The signed scale is baked into the vertices, so mirroring an object mirrors its mesh
            // too.
            for (Vec3 v : m.vertices) verts.push_back(Scale(v, scale));
            idx = m.indices;
            // Without vertices the collider becomes a cube of side 1 before scaling, made of 8
            // corners and 12 triangles. The indices are replaced as well, since the mesh's own
            // would not fit these corners.
            if (verts.empty()) {  // a unit box
                const float h = 0.5f;
                Vec3 box[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                               {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
                for (Vec3 v : box) verts.push_back(Scale(v, scale));
                idx = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
            }
            d = MeshShapeDef(verts, idx);
            d.localPosition = localPos + localRot * Scale(c.center, scale);
            d.localRotation = localRot;
            break;
        }
    }
    // Set after the switch, because each case overwrites the def. The layer is held to 0 to 31 to
    // fit a 32-bit layer mask, so layer 40 counts as 31.
    d.isTrigger = c.isTrigger;
    d.layer = std::clamp(c.gameObject().layer, 0, 31);
    return d;
}

// Works in this order: find a free slot, plan the shape, find or create the body, create the
// shape, and only then fill the slot and mark the collider registered.
void PhysicsSystem::AddCollider(Collider& c) {
    if (c.registered) return;
    size_t slot = colliders_.size();
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (!colliders_[i]) {
            slot = i;
            break;
        }
    if (slot == colliders_.size()) colliders_.push_back({});
    std::vector<Vec3> verts;
    std::vector<uint32_t> idx;
    Rigidbody* rb = c.attachedRigidbody();
    BodyId body;
    BodyDef bd;
    ShapeDef def = PlanCollider(c, verts, idx, bd);
    if (rb) {
        body = {rb->bodyIndex, rb->bodyGeneration};
        if (c.shape() == ColliderShape::Mesh) {
            log::WarningOnce("meshrb:" + c.gameObject().Path(),
                             "MeshCollider on " + c.gameObject().Path() + " cannot move with a Rigidbody; using a box");
        }
    } else {
        body = server_.CreateBody(bd);
        // A nonzero ownBodyIndex records that this collider owns its body. RemoveCollider uses it
        // to decide what to destroy, and RemoveBody to leave static colliders alone.
        c.ownBodyIndex = body.index;
        c.ownBodyGeneration = body.generation;
        statics_.push_back({Ref<Collider>(&c), bd.position, bd.rotation});
    }
    def.userData = slot + 1;
    ShapeId id = server_.CreateShape(body, def);
    if (id.IsNull()) {
        log::ErrorOnce("shape:" + c.gameObject().Path(), "Collider on " + c.gameObject().Path() + " has a bad shape");
        // Only a body made for this collider is destroyed; a rigidbody's body stays, with its
        // other shapes.
        if (c.ownBodyIndex) server_.DestroyBody({c.ownBodyIndex, c.ownBodyGeneration});
        c.ownBodyIndex = c.ownBodyGeneration = 0;
        return;
    }
    colliders_[slot] = Ref<Collider>(&c);
    c.shapeIndex = id.index;
    c.shapeGeneration = id.generation;
    // Shape sizes are fixed at creation, so the scale they were built with is kept for
    // PushTransforms to compare.
    c.builtScale = c.transform().lossyScale();
    c.appliedTrigger = c.isTrigger;
    c.registered = true;
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    if (!c.registered) return;
    ShapeId id{c.shapeIndex, c.shapeGeneration};
    // The slot number must be read before the shape is destroyed. Destroying a collider's own body
    // takes the shape with it, so only a shape on a rigidbody is destroyed separately.
    uint64_t ud = server_.GetShapeUserData(id);
    if (c.ownBodyIndex) server_.DestroyBody({c.ownBodyIndex, c.ownBodyGeneration});
    else server_.DestroyShape(id);
    if (ud > 0 && ud <= colliders_.size()) colliders_[ud - 1].Reset();
    std::erase_if(statics_, [&](const StaticEntry& e) { return e.c.RawPtr() == &c; });
    c.registered = false;
    c.shapeIndex = c.shapeGeneration = c.ownBodyIndex = c.ownBodyGeneration = 0;
}

// Sends the server only what differs from the last known state. The comparisons are exact, which
// works because lastPos and lastRot hold values read from the transforms themselves.
void PhysicsSystem::PushTransforms() {
    for (auto& e : bodies_) {
        Rigidbody* rb = e.rb.Get();
        if (!rb || !rb->registered) continue;
        BodyId id{rb->bodyIndex, rb->bodyGeneration};
        if (rb->appliedKinematic != rb->isKinematic) rb->SetKinematic(rb->isKinematic);
        Vec3 p = rb->transform().position();
        Quat q = rb->transform().rotation();
        // Something moved or turned the object directly (a tween, a teleport): the body follows,
        // in what changed only, so a turn does not cancel a move asked for this step.
        if (!(p == e.lastPos)) {
            // A kinematic body is asked to move to the new pose, while a dynamic one is placed
            // there directly.
            if (rb->isKinematic) server_.MovePosition(id, p);
            else server_.SetPosition(id, p);
            e.lastPos = p;
        }
        if (!(q == e.lastRot)) {
            if (rb->isKinematic) server_.MoveRotation(id, q);
            else server_.SetRotation(id, q);
            e.lastRot = q;
        }
    }
    for (size_t i = 0; i < statics_.size(); ++i) {
        Collider* c = statics_[i].c.Get();
        if (!c || !c->registered) continue;
        Vec3 s = c->transform().lossyScale();
        if (!(s == c->builtScale)) {
            // Rebuild at the new size (a door scaled open or shut).
            RemoveCollider(*c);
            AddCollider(*c);
            // RemoveCollider erased entry i and AddCollider appended a new one at the end, so the
            // next unvisited entry is now at i. At i = 0 the unsigned index wraps and the loop's
            // ++i brings it back to 0.
            --i;
            continue;
        }
        BodyId id{c->ownBodyIndex, c->ownBodyGeneration};
        Vec3 p = c->transform().position();
        Quat q = c->transform().rotation();
        if (!(p == statics_[i].lastPos) || !(q == statics_[i].lastRot)) {
            server_.SetPosition(id, p);
            server_.SetRotation(id, q);
            statics_[i].lastPos = p;
            statics_[i].lastRot = q;
        }
    }
    // Covers static colliders and those on rigidbodies alike, since both keep their trigger flag
    // on the shape.
    for (auto& cr : colliders_) {
        Collider* c = cr.Get();
        if (c && c->registered && c->appliedTrigger != c->isTrigger) {
            server_.SetTrigger({c->shapeIndex, c->shapeGeneration}, c->isTrigger);
            c->appliedTrigger = c->isTrigger;
        }
    }
}

void PhysicsSystem::PullTransforms() {
    for (auto& e : bodies_) {
        Rigidbody* rb = e.rb.Get();
        if (!rb || !rb->registered) continue;
        BodyId id{rb->bodyIndex, rb->bodyGeneration};
        // A sleeping body has not moved since its pose was last written back.
        if (server_.IsSleeping(id)) continue;
        Vec3 p = server_.GetPosition(id);
        Quat q = server_.GetRotation(id);
        rb->transform().SetPosition(p);
        rb->transform().SetRotation(q);
        // Read back from the transform instead of copying p and q, because going through a
        // parent's transform can round the values. Storing p could make the next PushTransforms
        // take that rounding for a move made by hand.
        e.lastPos = rb->transform().position();
        e.lastRot = rb->transform().rotation();
    }
}

void PhysicsSystem::Dispatch() {
    // Copy: handlers may add or remove bodies.
    std::vector<ContactEvent> events = server_.ContactEvents();
    for (const ContactEvent& e : events) {
        Ref<Collider> a(ColliderOf(e.a)), b(ColliderOf(e.b));
        // The slot number carried by the event takes precedence over the lookup by shape id. If
        // that slot has been emptied, the reference is null and the event is skipped.
        if (e.userDataA && e.userDataA <= colliders_.size()) a = colliders_[e.userDataA - 1];
        if (e.userDataB && e.userDataB <= colliders_.size()) b = colliders_[e.userDataB - 1];
        if (!a || !b) continue;
        auto deliver = [&](Collider& self, Collider& other, Vec3 normal) {
            std::vector<GameObject*> targets{&self.gameObject()};
            // The object holding the rigidbody hears about contacts of colliders below it, after
            // the collider's own object. When both are the same object it is told once.
            if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != &self.gameObject())
                targets.push_back(&rb->gameObject());
            for (GameObject* go : targets) {
                // Handlers may add or destroy components, so the loop runs over a copied list of
                // references. Each one is tested again just before its call, as an earlier handler
                // may have disabled or removed it.
                std::vector<Ref<Component>> comps;
                for (auto& c : go->components()) comps.emplace_back(c.get());
                for (auto& cr : comps) {
                    Component* comp = cr.Get();
                    if (!comp || !comp->enabled() || comp->IsDestroyPending() || !go->activeInHierarchy()) continue;
                    if (!Ref<Collider>(&other)) return;
                    switch (e.kind) {
                        case ContactKind::TriggerBegin: comp->OnTriggerEnter(other); break;
                        case ContactKind::TriggerEnd: comp->OnTriggerExit(other); break;
                        case ContactKind::CollisionBegin:
                        case ContactKind::CollisionEnd: {
                            Collision col{&other, &other.gameObject(), e.point, normal, e.relativeSpeed};
                            if (e.kind == ContactKind::CollisionBegin) comp->OnCollisionEnter(col);
                            else comp->OnCollisionExit(col);
                            break;
                        }
                    }
                }
            }
        };
        deliver(*a, *b, e.normal);
        // The second side gets the reversed normal, and is told only if both colliders survived
        // the handlers of the first.
        if (a && b) deliver(*b, *a, -e.normal);
    }
}

// The order matters: pushing first lets the step see changes made since the last one, and
// dispatching last gives handlers transforms that already match the simulation. Transform changes
// made by handlers reach the server at the next step.
void PhysicsSystem::OnFixedStep(World&, float dt) {
    PushTransforms();
    server_.Step(dt);
    ++steps_;
    PullTransforms();
    Dispatch();
}

namespace physics {

std::optional<RaycastHit> Raycast(World& w, Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                  bool includeTriggers) {
    auto& ps = PhysicsSystem::Of(w);
    auto hits = ps.server().RaycastAll(origin, direction, maxDistance, layerMask, includeTriggers);
    // Takes the first hit, in the server's order, that still leads to a live collider, and passes
    // over shapes that do not.
    for (auto& h : hits)
        if (Collider* c = ps.ColliderOf(h.shape)) return RaycastHit{c, h.point, h.normal, h.distance};
    return std::nullopt;
}

std::vector<Collider*> OverlapSphere(World& w, Vec3 center, float radius, uint32_t layerMask, bool includeTriggers) {
    auto& ps = PhysicsSystem::Of(w);
    std::vector<Collider*> out;
    for (ShapeId s : ps.server().OverlapSphere(center, radius, layerMask, includeTriggers))
        if (Collider* c = ps.ColliderOf(s)) out.push_back(c);
    return out;
}

}  // namespace physics

// The names given here are the keys the registry knows the types and fields by. Derived colliders
// name Collider as their base and add only their own fields.
void RegisterPhysicsComponents() {
    auto& r = Registry::Get();
    r.Type<Collider>("Collider", false).Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
    r.Type<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
    r.Type<SphereCollider>("SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
    r.Type<CapsuleCollider>("CapsuleCollider")
        .Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height);
    r.Type<MeshCollider>("MeshCollider").Base<Collider>().Field("mesh", &MeshCollider::mesh);
    r.Type<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezeRotation", &Rigidbody::freezeRotation);
}

}  // namespace engine
