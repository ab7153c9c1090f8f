// Queries: ray casts and sphere overlaps.
//
// Bullet's broadphase proposes candidate objects; each shape is then tested exactly here (closed
// forms for boxes, spheres and capsules, Bullet's tree for meshes), so results name the precise
// shape, also inside a compound, and come out in a fixed order.
#include "platform/physics/bullet_world.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <limits>

namespace engine {

using namespace physics_detail;

namespace {

// CheckRay cuts longer distances to this, infinity included, so the ray's end point, from + dir *
// maxDistance, stays finite.
constexpr float kMaxRayDistance = 100000.0f;  // "unlimited" rays stop here (100 km)

// Bullet asks needsCollision about each object whose box the ray crosses; the answer is used only
// to note the object. Since no hit is ever recorded, the closest fraction stays at 1 and the ray
// isn't shortened, so objects behind a near one are proposed too.
struct RayCandidates : btCollisionWorld::RayResultCallback {
    std::vector<const btCollisionObject*>* out = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return false;  // the exact test is ours
    }
    // The base class leaves this pure, so it needs a body; needsCollision refuses every proxy
    // before a narrow test could call it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return 1; }
};

struct BoxCandidates : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Both result and bound: the ray tests accept a hit only if it is nearer than the t already here,
// and leave the struct untouched on a miss. Infinity lets the first hit through.
struct LocalHit {
    float t = std::numeric_limits<float>::infinity();
    btVector3 normal{0, 0, 0};
};

// Rays start outside the shape to hit it; all tests are in the shape's own frame with a unit
// direction, so t is the distance.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float maxT, LocalHit& hit) {
    // With unit d the hit solves t² + 2bt + cc = 0, and the smaller root is the entry point. From
    // (0,0,-5) along +z at a unit sphere in the origin: b = -5, cc = 24, disc = 1, so t = 5 - 1 =
    // 4 and the normal is (0,0,-1).
    btVector3 oc = o - c;
    float b = oc.dot(d);
    float cc = oc.length2() - r * r;
    // A start inside is a miss. A start exactly on the surface has cc = 0: heading inward it hits
    // at t = 0, heading outward the root is negative and it misses.
    if (cc < 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0 || t > maxT || t >= hit.t) return false;
    hit.t = t;
    hit.normal = (oc + d * t) / r;
    return true;
}

// Slab test: each axis gives the interval of t in which the ray lies between two faces, and the
// box is hit where all three overlap. With h = (1,1,1), from (-5,0,0) along +x, the x slab gives 4
// to 6, so t = 4 and the normal is -x.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float maxT, LocalHit& hit) {
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, and the ray is between them for
        // its whole length or not at all.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv;
        float t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        // The last slab entered names the face that was hit. The strict comparison gives a ray
        // through an edge or corner the lowest of the tied axes.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = d[i] > 0 ? -1.0f : 1.0f;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // A negative tmin means the box is behind the start or the start is inside it; both count as
    // misses. The axis check also guards the index below.
    if (axis < 0 || tmin < 0 || tmin > maxT || tmin >= hit.t) return false;
    hit.t = tmin;
    hit.normal = btVector3(0, 0, 0);
    hit.normal[axis] = sign;
    return true;
}

// Capsule along local Y: a segment of half length hh swept by radius r.
bool RayCapsule(const btVector3& o, const btVector3& d, float r, float hh, float maxT, LocalHit& hit) {
    // Starts inside must be refused here, because the cap spheres alone would not notice them.
    // With r = 1 and hh = 2, a ray from the centre going up is outside both spheres and would
    // otherwise hit the upper one at t = 1, within the capsule.
    btVector3 nearest(0, std::clamp(o.y(), -hh, hh), 0);
    if ((o - nearest).length2() < r * r) return false;
    LocalHit best;
    // The side is a circle test in the xz plane. The projected direction is no longer of unit
    // length, hence the division by a; when a is almost zero the ray runs along the axis and only
    // the caps can be hit.
    float a = d.x() * d.x() + d.z() * d.z();
    if (a > 1e-12f) {
        float b = o.x() * d.x() + o.z() * d.z();
        float c = o.x() * o.x() + o.z() * o.z() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float t = (-b - std::sqrt(disc)) / a;
            float y = o.y() + t * d.y();
            // The quadratic describes an endless cylinder, so its hit counts only between the
            // segment's ends. Beyond them the cap spheres decide.
            if (t >= 0 && std::fabs(y) <= hh) {
                best.t = t;
                best.normal = btVector3(o.x() + t * d.x(), 0, o.z() + t * d.z()) / r;
            }
        }
    }
    // Both calls share best, so a cap replaces the side hit only when it is nearer.
    RaySphere(o, d, btVector3(0, hh, 0), r, maxT, best);
    RaySphere(o, d, btVector3(0, -hh, 0), r, maxT, best);
    // The side test above did not look at maxT, so it is checked here for all three candidates.
    if (best.t > maxT || best.t >= hit.t) return false;
    hit = best;
    return true;
}

// Keeps the nearest mesh hit: returning the new fraction makes Bullet drop triangles farther
// along. The caller must set frame before the cast, as it turns local normals into world ones.
struct MeshRay : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 0, 0};
    btTransform frame;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        // hasHit() looks at this pointer, so without it each hit would read as a miss.
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : frame.getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // Finds which region p falls in, corner, edge or face, from six dot products. With a =
    // (0,0,0), b = (2,0,0), c = (0,2,0) and p = (1,-1,0): d1 = 2, d2 = d3 = d4 = -2, so vc = -8
    // and edge ab applies; the result is a + ab * 2/4 = (1,0,0).
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    btVector3 bp = p - b;
    float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // No corner or edge claimed p, so it projects onto the face; va, vb and vc scaled to sum to 1
    // are the weights of a, b and c.
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The center must be in the mesh's own frame, like the triangles. The callback returns nothing and
// so can't stop the walk; once touching is set, the remaining triangles are skipped cheaply.
struct SphereTriangleTouch : btTriangleCallback {
    btVector3 center;
    float radiusSq = 0;
    bool touching = false;
    void processTriangle(btVector3* tri, int, int) override {
        if (touching) return;
        if ((ClosestOnTriangle(center, tri[0], tri[1], tri[2]) - center).length2() <= radiusSq) touching = true;
    }
};

bool ShapeAccepted(const ShapeSlot& s, uint32_t layerMask, bool includeTriggers) {
    return s.alive && s.enabled && (layerMask & LayerBit(s.layer)) != 0 && (includeTriggers || !s.isTrigger);
}

}  // namespace

namespace {

// Tests a ray against one shape placed at `frame`; fills hit (world distance and normal).
bool RayShape(const ShapeSlot& s, const btCollisionObject* obj, const btTransform& frame, const btVector3& from,
              const btVector3& dir, float maxT, LocalHit& hit) {
    // Bullet wants world-space end points here and reports the hit as a fraction of the segment.
    // As dir has unit length, the fraction times maxT is the distance: 0.25 of 40 is 10.
    if (s.type == ShapeType::Mesh) {
        btVector3 to = from + dir * maxT;
        MeshRay cb;
        cb.frame = frame;
        btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(obj), s.shape.get(), frame, cb);
        if (!cb.hasHit()) return false;
        float t = cb.m_closestHitFraction * maxT;
        if (t >= hit.t) return false;
        hit.t = t;
        hit.normal = cb.normal.normalized();
        return true;
    }
    // The frame only rotates and moves, so lengths survive and the local t is also the world
    // distance. The direction takes the rotation alone, whose transpose is its inverse.
    btVector3 o = frame.invXform(from);
    btVector3 d = frame.getBasis().transpose() * dir;
    LocalHit local;
    // Carries the caller's bound into the local tests, so a hit no nearer than the known one is
    // refused there.
    local.t = hit.t;
    bool found = false;
    switch (s.type) {
        case ShapeType::Box: found = RayBox(o, d, ToBt(s.halfExtents), maxT, local); break;
        case ShapeType::Sphere: found = RaySphere(o, d, btVector3(0, 0, 0), s.radius, maxT, local); break;
        case ShapeType::Capsule:
            // height includes both caps: height 2 with radius 0.5 leaves hh = 0.5. If the caps
            // take up the whole height, hh is 0 and the capsule acts as a sphere.
            found = RayCapsule(o, d, s.radius, std::max(0.0f, 0.5f * s.height - s.radius), maxT, local);
            break;
        case ShapeType::Mesh: break;
    }
    if (!found) return false;
    hit.t = local.t;
    hit.normal = frame.getBasis() * local.normal;
    return true;
}

// Each case measures from the sphere's centre to the nearest point of the shape or of its core, in
// the shape's frame. Equality counts as touching, so a sphere of radius 0 works as a point test.
bool SphereTouchesShape(const ShapeSlot& s, const btTransform& frame, const btVector3& center, float r) {
    btVector3 c = frame.invXform(center);
    switch (s.type) {
        case ShapeType::Sphere: return c.length2() <= (r + s.radius) * (r + s.radius);
        case ShapeType::Box: {
            btVector3 h = ToBt(s.halfExtents);
            // Clamping gives the box's nearest point; for a centre inside, q equals c and the
            // distance is 0.
            btVector3 q(std::clamp(c.x(), -h.x(), h.x()), std::clamp(c.y(), -h.y(), h.y()),
                        std::clamp(c.z(), -h.z(), h.z()));
            return (c - q).length2() <= r * r;
        }
        case ShapeType::Capsule: {
            float hh = std::max(0.0f, 0.5f * s.height - s.radius);
            btVector3 q(0, std::clamp(c.y(), -hh, hh), 0);
            return (c - q).length2() <= (r + s.radius) * (r + s.radius);
        }
        // A mesh is tested as a surface: a sphere enclosed by it without reaching a triangle does
        // not touch. The box passed to Bullet only narrows down the triangles; the callback makes
        // the exact test.
        case ShapeType::Mesh: {
            SphereTriangleTouch cb;
            cb.center = c;
            cb.radiusSq = r * r;
            btVector3 ext(r, r, r);
            static_cast<const btConcaveShape*>(s.shape.get())->processAllTriangles(&cb, c - ext, c + ext);
            return cb.touching;
        }
    }
    return false;
}

bool CheckRay(Vec3 origin, Vec3 direction, float& maxDistance) {
    if (!IsFinite(origin) || !IsFinite(direction) || direction.LengthSq() < 1e-12f) {
        log::WarningOnce("physics.ray.bad",
                         "Physics: ray cast needs a finite origin and a non-zero finite direction; no hit");
        return false;
    }
    // Written as a negation so that NaN lands here as well. Zero is a quiet miss, while negative
    // values and NaN also warn.
    if (!(maxDistance > 0)) {
        if (!(maxDistance == 0)) {
            log::WarningOnce("physics.ray.distance", "Physics: ray cast with a negative or NaN distance; no hit");
        }
        return false;
    }
    maxDistance = std::min(maxDistance, kMaxRayDistance);
    return true;
}

}  // namespace

namespace {

// Runs `visit(shapeSlot, hit)` for every accepted shape that the ray hits (nearest hit each).
template <class Visit>
void CastRay(PhysicsWorld::Impl& w, Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
             bool includeTriggers, Visit&& visit) {
    // Must precede rayTest: the broadphase selects by stored boxes, so a shape with an outdated
    // box might not be proposed at all.
    w.EnsureFreshAabbs();
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(direction).normalized();
    btVector3 to = from + dir * maxDistance;
    std::vector<const btCollisionObject*> candidates;
    RayCandidates cb;
    cb.out = &candidates;
    w.world.rayTest(from, to, cb);
    for (const btCollisionObject* obj : candidates) {
        int role = obj->getUserIndex();
        auto slot = static_cast<uint32_t>(obj->getUserIndex2());
        if (role == kRoleShapeObject) {
            const ShapeSlot& s = w.shapes[slot];
            if (!ShapeAccepted(s, layerMask, includeTriggers)) continue;
            // A new hit for each shape, so an earlier shape's distance can't suppress this one;
            // RaycastAll relies on that.
            LocalHit hit;
            if (RayShape(s, obj, obj->getWorldTransform(), from, dir, maxDistance, hit)) visit(slot, hit);
        } else if (role == kRoleBodyObject) {
            const BodySlot& b = w.bodies[slot];
            // One body object stands for all its solid children, so each is filtered and placed by
            // its own transform, and several may report a hit.
            for (uint32_t child : b.solidChildren) {
                const ShapeSlot& s = w.shapes[child];
                if (!ShapeAccepted(s, layerMask, includeTriggers)) continue;
                LocalHit hit;
                if (RayShape(s, obj, w.ShapeTransform(s), from, dir, maxDistance, hit)) visit(child, hit);
            }
        }
    }
}

// dir must be normalized, since hit.t is a distance and the point is found by walking that far
// along it.
RayHit MakeHit(const PhysicsWorld::Impl& w, uint32_t slot, const LocalHit& hit, Vec3 origin, Vec3 dir) {
    RayHit h;
    h.shape = w.ShapeHandle(slot);
    h.body = w.BodyHandle(w.shapes[slot].body);
    h.distance = hit.t;
    h.point = origin + dir * hit.t;
    h.normal = FromBt(hit.normal);
    return h;
}

}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            bool includeTriggers) const {
    if (!CheckRay(origin, direction, maxDistance)) return std::nullopt;
    Impl& w = *impl_;
    bool found = false;
    uint32_t bestSlot = 0;
    LocalHit best;
    CastRay(w, origin, direction, maxDistance, layerMask, includeTriggers, [&](uint32_t slot, const LocalHit& hit) {
        // Equal distances go to the lower slot, so the answer does not depend on the order in
        // which the broadphase lists candidates.
        if (!found || hit.t < best.t || (hit.t == best.t && slot < bestSlot)) {
            found = true;
            best = hit;
            bestSlot = slot;
        }
    });
    if (!found) return std::nullopt;
    return MakeHit(w, bestSlot, best, origin, direction.Normalized());
}

std::vector<RayHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                             bool includeTriggers) const {
    std::vector<RayHit> out;
    if (!CheckRay(origin, direction, maxDistance)) return out;
    Impl& w = *impl_;
    Vec3 dir = direction.Normalized();
    CastRay(w, origin, direction, maxDistance, layerMask, includeTriggers,
            [&](uint32_t slot, const LocalHit& hit) { out.push_back(MakeHit(w, slot, hit, origin, dir)); });
    // Nearest first, with ties by shape index for the same fixed order on each call.
    std::sort(out.begin(), out.end(), [](const RayHit& a, const RayHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.shape.index < b.shape.index;
    });
    return out;
}

std::vector<ShapeId> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                 bool includeTriggers) const {
    std::vector<ShapeId> out;
    // The negated comparison also catches NaN, and IsFinite then stops an infinite radius.
    if (!IsFinite(center) || !(radius >= 0) || !IsFinite(radius)) {
        log::WarningOnce("physics.overlap.bad",
                         "Physics: sphere overlap needs a finite centre and a finite radius >= 0; nothing found");
        return out;
    }
    Impl& w = *impl_;
    w.EnsureFreshAabbs();
    btVector3 c = ToBt(center);
    btVector3 ext(radius, radius, radius);
    std::vector<const btCollisionObject*> candidates;
    BoxCandidates cb;
    cb.out = &candidates;
    // The box around the sphere proposes more than the sphere can reach, for example near its
    // corners; SphereTouchesShape removes the excess.
    w.broadphase.aabbTest(c - ext, c + ext, cb);
    std::vector<uint32_t> found;
    for (const btCollisionObject* obj : candidates) {
        int role = obj->getUserIndex();
        auto slot = static_cast<uint32_t>(obj->getUserIndex2());
        if (role == kRoleShapeObject) {
            const ShapeSlot& s = w.shapes[slot];
            if (ShapeAccepted(s, layerMask, includeTriggers) &&
                SphereTouchesShape(s, obj->getWorldTransform(), c, radius)) {
                found.push_back(slot);
            }
        } else if (role == kRoleBodyObject) {
            for (uint32_t child : w.bodies[slot].solidChildren) {
                const ShapeSlot& s = w.shapes[child];
                if (ShapeAccepted(s, layerMask, includeTriggers) &&
                    SphereTouchesShape(s, w.ShapeTransform(s), c, radius)) {
                    found.push_back(child);
                }
            }
        }
    }
    // unique drops only neighbouring duplicates, so the sort must come first. It also returns
    // shapes in slot order whatever the broadphase's order was.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    for (uint32_t slot : found) out.push_back(w.ShapeHandle(slot));
    return out;
}

}  // namespace engine
