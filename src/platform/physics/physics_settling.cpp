// Settling: the pieces of a heap come to rest one by one (see WorldDef::settleTime).
//
// Bullet puts bodies to sleep by islands: bodies whose boxes touch form one island, and it sleeps
// only when every one of them has been still for a while. A heap onto which pieces keep falling
// is one island that never sleeps, so every step solves all of it. A settled body leaves that
// bookkeeping because Bullet is told it is static (no mass, asleep): it joins no island, its
// pairs with other resting things are skipped, and what lands on it gently is solved as against
// the floor. To the game it stays a dynamic body that sleeps.
//
// A body settles when it has been slow for settleTime and it stands: its centre of mass is over
// the contact points that hold it up (a piece tipping over an edge never settles, however slowly
// it starts). It gets its mass back (it wakes) when:
//  - before a step, a body faster than the wake speed, a kinematic body that moves or a body that
//    the game moves could reach it within the step (so the hit is solved with its real mass);
//  - after a step, a body touches it faster than the wake speed (one that came from too far for
//    the check before the step), or what it rests on moves faster than the settle speed (it is
//    carried along or dropped);
//  - after a step, something it touches moved and it no longer stands: it never hangs in the air;
//  - the game moves, pushes or changes it, or something near it appears, goes or teleports.
// A body that has come to rest once (been still for kRestedTime) and is only jolted by its
// neighbours (it drops a few millimetres onto a piece that dropped under it, or is nudged)
// settles after kQuickSettleTime of rest; once it goes faster than the wake speed, or the game
// moves it, it needs settleTime again.
#include "platform/physics/bullet_world.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

namespace engine {

using namespace physics_detail;

namespace {

enum SettleFlag : uint8_t {
    kNearAwake = 1,  // touches a body Bullet moved during the step
    kStirred = 2,    // ... that moves at the contact
    kDisturbed = 4,  // touched faster than the wake speed, or by a moving kinematic body
    kCheck = 8,      // whether it stands is worked out this step
    kStands = 16,    // its centre of mass is over what holds it up
};

// A contact point holds a body up while the gap is at most this, m (Bullet keeps points a few
// millimetres apart; a support that dropped away further no longer counts).
constexpr btScalar kSupportGap = 0.002f;
// ... and its normal leans upward (up to about 84 degrees from straight up: pieces wedged
// between others are held by such contacts and friction).
constexpr btScalar kSupportCosine = 0.1f;
// How far the centre of mass may lie outside what holds it up and still stand, m.
constexpr btScalar kStandTolerance = 0.002f;
// A body still for this long has come to rest (it may not settle yet), s.
constexpr float kRestedTime = 0.1f;
// Still time before a body that has rested once and was jolted settles again, s.
constexpr float kQuickSettleTime = 0.04f;
// A body slower than this at a contact is standing still, m/s.
constexpr btScalar kStill = 1e-3f;
// A toucher faster than this at the contact may be taking a settled body's support away, m/s.
constexpr btScalar kStirSpeed = 0.02f;
// Steps between looks at a settled body that only touches still (awake) bodies.
constexpr uint32_t kRecheckSteps = 8;
// Around the path of a body checked before the step, m.
constexpr btScalar kAheadMargin = 0.02f;

// Speed of a point of a rigid body, from the given velocities.
btVector3 PointVelocity(const btRigidBody& rb, const btVector3& lin, const btVector3& ang, const btVector3& point) {
    return lin + ang.cross(point - rb.getCenterOfMassPosition());
}

btScalar Cross2(const SupportPoint& o, const SupportPoint& a, const SupportPoint& b) {
    return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

// Distance from the origin to the segment a-b in the support plane.
btScalar DistanceToSegment(const SupportPoint& a, const SupportPoint& b) {
    btScalar du = b.u - a.u, dv = b.v - a.v;
    btScalar len2 = du * du + dv * dv;
    btScalar t = len2 > 0 ? std::clamp(-(a.u * du + a.v * dv) / len2, btScalar(0), btScalar(1)) : btScalar(0);
    btScalar pu = a.u + t * du, pv = a.v + t * dv;
    return btSqrt(pu * pu + pv * pv);
}

// Whether the origin (the centre of mass, seen from above) lies within `tolerance` of the convex
// hull of the points. Reorders the points.
bool OverSupport(SupportPoint* first, SupportPoint* last, btScalar tolerance) {
    auto n = static_cast<int>(last - first);
    if (n == 0) return false;
    std::sort(first, last,
              [](const SupportPoint& a, const SupportPoint& b) { return a.u != b.u ? a.u < b.u : a.v < b.v; });
    // Monotone chain: lower then upper hull, counter-clockwise, no collinear points.
    SupportPoint hull[2 * kMaxSupportPoints + 2];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && Cross2(hull[k - 2], hull[k - 1], first[i]) <= 0) --k;
        hull[k++] = first[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && Cross2(hull[k - 2], hull[k - 1], first[i]) <= 0) --k;
        hull[k++] = first[i];
    }
    int m = std::max(1, k - 1);  // the last point repeats the first
    if (m == 1) return DistanceToSegment(hull[0], hull[0]) <= tolerance;
    if (m == 2) return DistanceToSegment(hull[0], hull[1]) <= tolerance;
    bool inside = true;
    for (int i = 0; i < m && inside; ++i) {
        const SupportPoint& a = hull[i];
        const SupportPoint& b = hull[(i + 1) % m];
        SupportPoint origin{};
        if (Cross2(a, b, origin) < 0) inside = false;
    }
    if (inside) return true;
    for (int i = 0; i < m; ++i) {
        if (DistanceToSegment(hull[i], hull[(i + 1) % m]) <= tolerance) return true;
    }
    return false;
}

// Wakes the settled bodies whose boxes really overlap [lo, hi].
struct AheadCallback : btBroadphaseAabbCallback {
    PhysicsWorld::Impl* impl = nullptr;
    btVector3 lo, hi;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (obj->getUserIndex() != kRoleBodyObject) return true;
        auto slot = static_cast<uint32_t>(obj->getUserIndex2());
        if (!impl->bodies[slot].settled) return true;
        // The tree holds padded boxes; only a real overlap with the path counts.
        if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) return true;
        impl->WakeBody(slot, true);
        return true;
    }
};

// Around one settled body: wakes it when the path of a mover found nearby overlaps its box.
struct AroundSettledCallback : btBroadphaseAabbCallback {
    PhysicsWorld::Impl* impl = nullptr;
    uint32_t settled = 0;
    bool woken = false;
    bool process(const btBroadphaseProxy* proxy) override {
        if (woken) return true;
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (obj->getUserIndex() != kRoleBodyObject) return true;
        int32_t mover = impl->moverIndex[static_cast<size_t>(obj->getUserIndex2())];
        if (mover < 0) return true;
        const Mover& m = impl->movers[static_cast<size_t>(mover)];
        const btBroadphaseProxy* own = impl->bodies[settled].rb->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(m.lo, m.hi, own->m_aabbMin, own->m_aabbMax)) return true;
        woken = true;
        impl->WakeBody(settled, true);
        return true;
    }
};

}  // namespace

void PhysicsWorld::Impl::Settle(uint32_t slot) {
    BodySlot& b = bodies[slot];
    btRigidBody& rb = *b.rb;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    // Zero mass is how Bullet knows a static body; it stays in the world's list of moving
    // bodies, which is where it must be when it gets its mass back.
    rb.setMassProps(0, btVector3(0, 0, 0));
    rb.updateInertiaTensor();
    rb.forceActivationState(ISLAND_SLEEPING);
    b.settled = true;
    b.rested = true;
    ++settledCount;
}

void PhysicsWorld::Impl::Unsettle(uint32_t slot) {
    BodySlot& b = bodies[slot];
    if (!b.settled) return;
    b.settled = false;
    b.standCheck = false;
    --settledCount;
    b.stillTime = 0;
    ApplyMassProperties(b);
    b.rb->forceActivationState(ACTIVE_TAG);
    b.rb->setDeactivationTime(0);
    contactsMayChange = true;
}

void PhysicsWorld::Impl::WakeBody(uint32_t slot, bool keepRest) {
    BodySlot& b = bodies[slot];
    if (!b.rb || b.type != BodyType::Dynamic) return;
    b.stillTime = 0;
    if (!keepRest) b.rested = false;
    if (b.settled) Unsettle(slot);
    else b.rb->activate(true);
}

void PhysicsWorld::Impl::WakeSettledAhead(float dt) {
    if (settledCount == 0) return;
    const btScalar wake = def.wakeSpeed;
    // The movers of this step and the boxes they sweep.
    movers.clear();
    btScalar maxReach = 0;
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        BodySlot& b = bodies[i];
        if (!b.alive || !b.rb || !b.inWorld || b.settled || b.solidChildren.empty()) continue;
        btRigidBody& rb = *b.rb;
        if (!rb.isActive()) continue;
        const btCollisionShape* shape = rb.getCollisionShape();
        btVector3 lo, hi;
        shape->getAabb(rb.getWorldTransform(), lo, hi);
        btVector3 now = hi - lo;
        if (b.type == BodyType::Kinematic) {
            // Moved for this step (Step has put it at its target already): any speed pushes.
            if (b.kinematicIdleSteps > 0) continue;
            btVector3 lo0, hi0;
            shape->getAabb(rb.getInterpolationWorldTransform(), lo0, hi0);
            lo.setMin(lo0);
            hi.setMax(hi0);
        } else {
            btVector3 v = rb.getLinearVelocity();
            btVector3 centre;
            btScalar radius = 0;
            shape->getBoundingSphere(centre, radius);
            btScalar spin = rb.getAngularVelocity().length() * radius;
            btScalar speed = v.length();
            // A body the game moves this step pushes at any speed; a free one only when it flies
            // (pieces jiggling in a heap spin briskly now and then without going anywhere).
            bool moved = b.movedThisStep && speed + spin > kStill;
            if (!moved && speed <= wake) continue;
            btVector3 travel = v * dt;
            btVector3 lo1 = lo + travel, hi1 = hi + travel;
            lo.setMin(lo1);
            hi.setMax(hi1);
            btVector3 turn(spin * dt, spin * dt, spin * dt);
            lo -= turn;
            hi += turn;
        }
        btVector3 margin(kAheadMargin, kAheadMargin, kAheadMargin);
        lo -= margin;
        hi += margin;
        movers.push_back({i, lo, hi});
        // How far the path reaches beyond the body's box.
        btVector3 grown = (hi - lo) - now;
        maxReach = std::max(maxReach, std::max({grown.x(), grown.y(), grown.z()}));
    }
    if (movers.empty()) return;
    if (static_cast<int>(movers.size()) <= settledCount) {
        AheadCallback cb;
        cb.impl = this;
        for (const Mover& m : movers) {
            cb.lo = m.lo;
            cb.hi = m.hi;
            broadphase.aabbTest(cb.lo, cb.hi, cb);
            if (settledCount == 0) return;
        }
        return;
    }
    // Many movers (a collapse in full flight) and few settled bodies: look around those instead.
    moverIndex.assign(bodies.size(), -1);
    for (size_t k = 0; k < movers.size(); ++k) moverIndex[movers[k].slot] = static_cast<int32_t>(k);
    AroundSettledCallback cb;
    cb.impl = this;
    btVector3 reach(maxReach, maxReach, maxReach);
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        BodySlot& b = bodies[i];
        if (!b.alive || !b.settled) continue;
        const btBroadphaseProxy* own = b.rb->getBroadphaseHandle();
        cb.settled = i;
        cb.woken = false;
        broadphase.aabbTest(own->m_aabbMin - reach, own->m_aabbMax + reach, cb);
    }
}

void PhysicsWorld::Impl::UpdateSettling(float dt) {
    if (!(def.settleTime > 0)) return;
    ++settleStep;
    const btScalar linLimit2 = def.settleLinearSpeed * def.settleLinearSpeed;
    const btScalar angLimit = def.settleAngularSpeed * kDeg2Rad;
    const btScalar angLimit2 = angLimit * angLimit;
    const btScalar wake2 = def.wakeSpeed * def.wakeSpeed;
    const float quickTime = std::min(def.settleTime, kQuickSettleTime);
    const float restedTime = std::min(def.settleTime, kRestedTime);
    auto stillEnough = [&](const BodySlot& b) { return b.stillTime >= (b.rested ? quickTime : def.settleTime); };
    int candidates = 0;
    bool anyActive = false;
    bool anyStandCheck = false;
    for (BodySlot& b : bodies) {
        if (!b.alive || !b.rb || !b.inWorld) continue;
        if (b.settled) {
            anyStandCheck = anyStandCheck || b.standCheck;
            continue;
        }
        if (!b.rb->isActive()) continue;
        anyActive = true;
        if (b.type != BodyType::Dynamic || b.solidChildren.empty()) continue;
        btScalar lin2 = b.rb->getLinearVelocity().length2();
        bool still = lin2 < linLimit2 && b.rb->getAngularVelocity().length2() < angLimit2;
        b.stillTime = still ? b.stillTime + dt : 0;
        if (b.stillTime >= restedTime) b.rested = true;
        if (lin2 > wake2) b.rested = false;  // got going: a full rest again before it settles
        if (stillEnough(b)) ++candidates;
    }
    // Nothing moved and nothing changed near a settled body: all of them stand as they did.
    if (candidates == 0 && (settledCount == 0 || (!anyActive && !anyStandCheck))) return;

    settleFlags.assign(bodies.size(), 0);
    nearPoints.assign(bodies.size(), 0);
    const btVector3 gravity = world.getGravity();
    const bool hasGravity = gravity.length2() > 0;
    const btVector3 up = hasGravity ? -gravity.normalized() : btVector3(0, 1, 0);
    btVector3 across1, across2;
    btPlaneSpace1(up, across1, across2);

    // One pass over the manifolds with points (the others hold nothing up and push nothing):
    // remember them for the support points below, and see what the moving bodies do to the
    // settled bodies and the candidates they touch.
    touches.clear();
    const int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
        const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        const int points = man->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* objs[2] = {man->getBody0(), man->getBody1()};
        ManifoldTouch t;
        t.manifold = man;
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* o = objs[side];
            t.slot[side] = o->getUserIndex() == kRoleBodyObject ? o->getUserIndex2() : -1;
            t.active[side] = o->isActive();
            // Triggers neither hold a body up nor push it.
            t.solid[side] = o->hasContactResponse();
        }
        if (t.slot[0] < 0 && t.slot[1] < 0) continue;
        touches.push_back(t);
        if (!t.active[0] && !t.active[1]) continue;
        for (int side = 0; side < 2; ++side) {
            const int self = t.slot[side], other = t.slot[1 - side];
            if (self < 0 || other < 0 || !t.active[1 - side] || !t.solid[1 - side]) continue;
            const BodySlot& sb = bodies[static_cast<size_t>(self)];
            if (sb.type != BodyType::Dynamic || (!sb.settled && !stillEnough(sb))) continue;
            uint8_t& flags = settleFlags[static_cast<size_t>(self)];
            flags |= kNearAwake;
            nearPoints[static_cast<size_t>(self)] += static_cast<uint16_t>(points);
            if (flags & kDisturbed) continue;
            const BodySlot& ob = bodies[static_cast<size_t>(other)];
            const btRigidBody& mover = *ob.rb;
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = man->getContactPoint(k);
                const btVector3& p = side == 0 ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
                btScalar now2 =
                    PointVelocity(mover, mover.getLinearVelocity(), mover.getAngularVelocity(), p).length2();
                if (ob.type == BodyType::Kinematic) {
                    if (now2 > kStill * kStill) flags |= kDisturbed;
                    continue;
                }
                // What it came in with, too: a hit that the settled body stopped dead.
                btScalar before = PointVelocity(mover, ob.stepLinearVelocity, ob.stepAngularVelocity, p).length2();
                btScalar speed2 = std::max(now2, before);
                if (speed2 > wake2) flags |= kDisturbed;
                if (speed2 > kStirSpeed * kStirSpeed) flags |= kStirred;
                // What it rests on moves off (it would carry it along, or drop it): wake.
                btVector3 n = side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;  // toward self
                if (n.dot(up) >= kSupportCosine && now2 > linLimit2) flags |= kDisturbed;
            }
        }
    }

    // Which bodies must stand: the candidates, and settled bodies that something changed next to
    // (a toucher that moves, fewer points against moving bodies than last time, or the game
    // changed something near it). One that only touches still bodies is looked at now and then,
    // for a neighbour creeping too slowly to count as moving.
    bool anyCheck = false;
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        BodySlot& b = bodies[i];
        if (!b.alive || !b.rb || !b.inWorld || b.type != BodyType::Dynamic) continue;
        uint8_t& flags = settleFlags[i];
        bool check;
        if (b.settled) {
            check = b.standCheck || (flags & kStirred) || nearPoints[i] < b.nearPoints ||
                    ((flags & kNearAwake) && (settleStep + i) % kRecheckSteps == 0);
            b.nearPoints = nearPoints[i];
        } else {
            check = b.rb->isActive() && stillEnough(b);
        }
        // Nothing pulls a body without gravity off its place; a disturbed one wakes anyway.
        if (!check || (flags & kDisturbed) || !b.useGravity || !hasGravity) continue;
        flags |= kCheck;
        anyCheck = true;
    }

    // The points that hold them up, seen from above relative to the centre of mass.
    if (anyCheck) {
        supportPoints.clear();
        for (const ManifoldTouch& t : touches) {
            for (int side = 0; side < 2; ++side) {
                if (t.slot[side] < 0 || !t.solid[1 - side]) continue;
                auto slot = static_cast<uint32_t>(t.slot[side]);
                if (!(settleFlags[slot] & kCheck)) continue;
                const btVector3 com = bodies[slot].rb->getCenterOfMassPosition();
                const btPersistentManifold* man = t.manifold;
                for (int k = 0; k < man->getNumContacts(); ++k) {
                    const btManifoldPoint& pt = man->getContactPoint(k);
                    // Bullet's normal points from body 1 toward body 0.
                    btVector3 n = side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                    if (pt.getDistance() > kSupportGap || n.dot(up) < kSupportCosine) continue;
                    btVector3 r = (side == 0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB()) - com;
                    supportPoints.push_back({slot, r.dot(across1), r.dot(across2)});
                }
            }
        }
        std::stable_sort(supportPoints.begin(), supportPoints.end(),
                         [](const SupportPoint& a, const SupportPoint& b) { return a.slot < b.slot; });
        for (size_t i = 0; i < supportPoints.size();) {
            size_t j = i;
            while (j < supportPoints.size() && supportPoints[j].slot == supportPoints[i].slot) ++j;
            // A body in a heap rarely has more than a dozen; the hull of the first ones is enough.
            size_t n = std::min<size_t>(j - i, kMaxSupportPoints);
            if (OverSupport(&supportPoints[i], &supportPoints[i] + n, kStandTolerance)) {
                settleFlags[supportPoints[i].slot] |= kStands;
            }
            i = j;
        }
    }

    for (uint32_t i = 0; i < bodies.size(); ++i) {
        BodySlot& b = bodies[i];
        if (!b.alive || !b.rb || !b.inWorld || b.type != BodyType::Dynamic) continue;
        uint8_t flags = settleFlags[i];
        b.standCheck = false;
        bool falls = (flags & kCheck) && !(flags & kStands);
        if (b.settled) {
            if ((flags & kDisturbed) || falls) WakeBody(i, true);
        } else if (b.rb->isActive() && stillEnough(b) && !(flags & kDisturbed) && !falls) {
            Settle(i);
            b.nearPoints = nearPoints[i];
        }
    }
}

}  // namespace engine
