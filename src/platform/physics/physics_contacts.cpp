// Contacts: which pairs Bullet may consider, and the begin/end events read after each step.
//
// After a step every manifold with points becomes a touching pair of shapes (one per pair of
// compound children). Pairs are sorted by shape slot and compared with the previous step's list:
// new pairs begin, missing pairs end (also those of destroyed or disabled shapes, whose ids are
// kept in the old list). Sleeping pairs keep their manifolds, so a box asleep on the floor stays
// in contact without events.
#include "platform/physics/bullet_world.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

namespace engine {

using namespace physics_detail;

namespace {

struct Side {
    uint32_t body = 0;
    BodyType type = BodyType::Static;
    bool trigger = false;
    bool placeholder = false;  // a moving body with no solid shape: never pairs
};

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    auto describe = [this](const btBroadphaseProxy* p, Side& out) {
        const auto* obj = static_cast<const btCollisionObject*>(p->m_clientObject);
        int role = obj->getUserIndex();
        auto slot = static_cast<uint32_t>(obj->getUserIndex2());
        if (role == kRoleBodyObject) {
            const BodySlot& b = impl->bodies[slot];
            out = {slot, b.type, false, b.solidChildren.empty()};
            return true;
        }
        if (role == kRoleShapeObject) {
            const ShapeSlot& s = impl->shapes[slot];
            out = {s.body, impl->bodies[s.body].type, s.isTrigger, false};
            return true;
        }
        return false;
    };
    Side a, b;
    if (!describe(proxy0, a) || !describe(proxy1, b)) return false;
    if (a.placeholder || b.placeholder) return false;
    if (a.body == b.body) return false;
    if (a.trigger && b.trigger) return false;
    // A dynamic solid touches everything; without one, only a trigger against something that
    // can move is worth tracking (static against static, or kinematic against static, is not).
    bool aDynamic = !a.trigger && a.type == BodyType::Dynamic;
    bool bDynamic = !b.trigger && b.type == BodyType::Dynamic;
    if (aDynamic || bDynamic) return true;
    if (!a.trigger && !b.trigger) return false;
    return a.type != BodyType::Static || b.type != BodyType::Static;
}

void physics_detail::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
    const btBroadphaseProxy* p0 = pair.m_pProxy0;
    const btBroadphaseProxy* p1 = pair.m_pProxy1;
    // The proxies' boxes are fresh (Bullet refreshes them before it dispatches) and already padded
    // by the contact margin: shapes whose boxes are apart cannot be within touching distance, and
    // the points a manifold kept from before would be dropped by the narrowphase anyway. The
    // pair's algorithm and manifold go too (as Bullet does when a pair leaves the broadphase), so
    // that only pairs near enough to touch are walked after the step.
    if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) {
        if (pair.m_algorithm) {
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

int PhysicsWorld::Impl::ShapeOfObject(const btCollisionObject* obj, int childIndex) const {
    int role = obj->getUserIndex();
    int slot = obj->getUserIndex2();
    if (role == kRoleShapeObject) return slot;
    if (role != kRoleBodyObject) return -1;
    const BodySlot& b = bodies[static_cast<size_t>(slot)];
    if (b.solidChildren.empty()) return -1;
    if (b.solidChildren.size() == 1) return static_cast<int>(b.solidChildren[0]);
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= b.solidChildren.size()) {
        return static_cast<int>(b.solidChildren[0]);
    }
    return static_cast<int>(b.solidChildren[static_cast<size_t>(childIndex)]);
}

Vec3 PhysicsWorld::Impl::VelocityAt(uint32_t bodySlot, Vec3 worldPoint) const {
    const BodySlot& b = bodies[bodySlot];
    if (!b.alive || !b.rb) return {};
    btVector3 lin, ang;
    if (b.type == BodyType::Dynamic) {
        lin = b.stepLinearVelocity;
        ang = b.stepAngularVelocity;
    } else {
        lin = b.rb->getLinearVelocity();  // what the last kinematic move amounted to
        ang = b.rb->getAngularVelocity();
    }
    btVector3 r = ToBt(worldPoint) - b.rb->getCenterOfMassPosition();
    return FromBt(lin + ang.cross(r));
}

void PhysicsWorld::Impl::GatherContacts() {
    raw.clear();
    auto addPair = [this](int s0, int s1, const btManifoldPoint& pt) {
        if (s0 < 0 || s1 < 0 || s0 == s1) return;
        const ShapeSlot& sh0 = shapes[static_cast<size_t>(s0)];
        const ShapeSlot& sh1 = shapes[static_cast<size_t>(s1)];
        bool trigger = sh0.isTrigger || sh1.isTrigger;
        // A trigger counts only real overlap; a solid pair counts from Bullet's contact margin,
        // which keeps resting contacts from flickering.
        if (trigger && pt.getDistance() > 0) return;
        bool aIs0 = trigger ? sh0.isTrigger : s0 < s1;
        auto a = static_cast<uint32_t>(aIs0 ? s0 : s1);
        auto b = static_cast<uint32_t>(aIs0 ? s1 : s0);
        ContactPair& p = raw.emplace_back();
        p.key = (static_cast<uint64_t>(a) << 32) | b;
        p.generationA = shapes[a].generation;
        p.generationB = shapes[b].generation;
        p.trigger = trigger;
        p.depth = pt.getDistance();
        p.bodyA = BodyHandle(shapes[a].body);
        p.bodyB = BodyHandle(shapes[b].body);
        p.userDataA = shapes[a].userData;
        p.userDataB = shapes[b].userData;
        p.pointWorld = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 toward body 0.
        btVector3 n = pt.m_normalWorldOnB;
        p.normal = FromBt(aIs0 ? -n : n);
    };

    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto isCompound = [this](const btCollisionObject* o) {
            return o->getUserIndex() == kRoleBodyObject &&
                   bodies[static_cast<size_t>(o->getUserIndex2())].solidChildren.size() > 1;
        };
        if (!isCompound(o0) && !isCompound(o1)) {
            int deepest = 0;
            for (int k = 1; k < points; ++k) {
                if (m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = k;
            }
            addPair(ShapeOfObject(o0, -1), ShapeOfObject(o1, -1), m->getContactPoint(deepest));
        } else {
            // Points of different children share one manifold; Bullet tags each with its child.
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                addPair(ShapeOfObject(o0, pt.m_index0), ShapeOfObject(o1, pt.m_index1), pt);
            }
        }
    }

    // Manifolds keep their order from step to step while nothing starts or stops touching, so
    // the sorted order of the last step is reused whenever the keys come in the same sequence.
    rawKeys.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) rawKeys[i] = raw[i].key;
    if (rawKeys != lastRawKeys || order.size() != raw.size()) {
        order.resize(raw.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::sort(order.begin(), order.end(), [this](uint32_t x, uint32_t y) {
            return rawKeys[x] != rawKeys[y] ? rawKeys[x] < rawKeys[y] : x < y;
        });
        lastRawKeys.swap(rawKeys);
    }
    // One entry per pair of shapes: the deepest of a compound's several.
    scratch.clear();
    for (uint32_t i : order) {
        const ContactPair& p = raw[i];
        if (!scratch.empty() && scratch.back().key == p.key) {
            if (p.depth < scratch.back().depth) scratch.back() = p;
        } else {
            scratch.push_back(p);
        }
    }
}

void PhysicsWorld::Impl::DiffContacts() {
    beginScratch.clear();
    auto event = [](const ContactPair& p, bool begin) {
        ContactEvent e;
        if (p.trigger) e.kind = begin ? ContactKind::TriggerBegin : ContactKind::TriggerEnd;
        else e.kind = begin ? ContactKind::CollisionBegin : ContactKind::CollisionEnd;
        e.a = {static_cast<uint32_t>(p.key >> 32) + 1, p.generationA};
        e.b = {static_cast<uint32_t>(p.key & 0xFFFFFFFFu) + 1, p.generationB};
        e.bodyA = p.bodyA;
        e.bodyB = p.bodyB;
        e.userDataA = p.userDataA;
        e.userDataB = p.userDataB;
        e.point = p.pointWorld;
        e.normal = p.normal;
        return e;
    };
    auto begin = [&](const ContactPair& p) {
        ContactEvent e = event(p, true);
        e.relativeSpeed =
            (VelocityAt(p.bodyB.index - 1, p.pointWorld) - VelocityAt(p.bodyA.index - 1, p.pointWorld)).Length();
        beginScratch.push_back(e);
    };
    auto end = [&](const ContactPair& p) { events.push_back(event(p, false)); };

    size_t i = 0, j = 0;
    while (i < pairs.size() || j < scratch.size()) {
        if (j == scratch.size() || (i < pairs.size() && pairs[i].key < scratch[j].key)) {
            end(pairs[i++]);
        } else if (i == pairs.size() || scratch[j].key < pairs[i].key) {
            begin(scratch[j++]);
        } else {
            const ContactPair& was = pairs[i++];
            const ContactPair& now = scratch[j++];
            // Same slots but a reused slot or a switched role is a different touch.
            if (was.generationA != now.generationA || was.generationB != now.generationB ||
                was.trigger != now.trigger) {
                end(was);
                begin(now);
            }
        }
    }
    events.insert(events.end(), beginScratch.begin(), beginScratch.end());
    pairs.swap(scratch);
}

}  // namespace engine
