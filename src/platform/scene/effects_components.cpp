/*
 * Simulates particle systems and keeps a paint layer for boxes. A ParticleSystem emits by rate and
 * by burst into its own list, which Update moves and ages. A PaintCanvas maps the six faces of a
 * box onto one texture: Paint turns a world hit into a disc on each face the brush reaches, and
 * PaintDisc blends the texels and counts newly covered ones. Texture, mask and counters belong
 * together: they are created by the first Paint and reset together in Awake.
 */
#include "platform/scene/effects_components.h"

#include <algorithm>
#include <cmath>

#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace engine {

namespace {
template <class F>
void ForSelfAndChildren(ParticleSystem& ps, bool withChildren, F&& f) {
    if (!withChildren) {
        f(ps);
        return;
    }
    for (ParticleSystem* p : ps.gameObject().GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}
}  // namespace

void ParticleSystem::Awake() {
    // Starts this system alone; a child starts by its own `playOnAwake`.
    if (playOnAwake) Play(false);
}

// Restarting a system that is already playing keeps its cycle time and its emission carry, but
// still counts as a play and fires another burst.
void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) {
        if (!p.playing_) {
            p.cycleTime_ = 0;
            p.emitCarry_ = 0;
        }
        p.playing_ = true;
        ++p.playCount_;
        // A system on an inactive object is marked as playing but gets no burst.
        if (p.burstCount > 0 && p.gameObject().activeInHierarchy()) p.Emit(p.burstCount);
    });
}

// Without `clear`, the live particles go on moving until their lifetime ends, because Update moves
// them even when not playing.
void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(*this, withChildren, [clear](ParticleSystem& p) {
        p.playing_ = false;
        if (clear) p.particles_.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

// Drops the particles but leaves `playing_` set, so emission can resume when the object is enabled
// again.
void ParticleSystem::OnDisable() { particles_.clear(); }

// Adds up to n particles at the current position of the object. Once `maxParticles` are alive the
// rest of the request is dropped, not postponed.
void ParticleSystem::Emit(int n) {
    Random& rng = EffectsRandom();
    Transform& t = transform();
    Vec3 origin = t.position();
    Quat rot = t.rotation();
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        Vec3 dir;
        if (sphere) {
            dir = rng.InsideUnitSphere().Normalized();
            // A random point at the very centre has no direction, so up is used instead.
            if (dir.LengthSq() == 0) dir = Vec3::Up();
            p.position = origin + dir * shapeRadius;
        } else {
            // The square root pushes angles outward. A plain random factor would crowd particles
            // around the axis, as a ring near the rim covers more area than one near the middle.
            // The cone opens along local +z.
            float a = coneAngle * kDeg2Rad * std::sqrt(rng.Value());
            float phi = rng.Range(0.f, 2 * kPi);
            Vec3 local{std::sin(a) * std::cos(phi), std::sin(a) * std::sin(phi), std::cos(a)};
            dir = rot * local;
            Vec2 c = rng.InsideUnitCircle() * shapeRadius;
            p.position = origin + rot * Vec3{c.x, c.y, 0};
        }
        p.velocity = dir * startSpeed;
        p.color = startColor;
        p.size = startSize;
        // At least 0.01 s, which also keeps the lifetime above zero for anything that divides by
        // it.
        p.lifetime = std::max(0.01f, startLifetime);
        // Particles that are not in world space store their offset from the object; the offset is
        // already rotated, so only the position is taken out.
        if (!worldSpace) p.position = p.position - origin;
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() {
    float dt = world().time().deltaTime;
    if (playing_) {
        cycleTime_ += dt;
        // The fraction of a particle is carried over: at 10 per second and steps of 0.25 s, the
        // first step gives 2.5 and emits 2, and the next reaches 3.0 and emits 3.
        emitCarry_ += rateOverTime * dt;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        if (n > 0) Emit(n);
        if (cycleTime_ >= duration) {
            if (looping) {
                // Subtracting instead of zeroing keeps the overshoot, so loops do not drift with
                // the frame rate.
                cycleTime_ -= duration;
                if (burstCount > 0) Emit(burstCount);
            } else {
                playing_ = false;
            }
        }
    }
    // Gravity acts along y, downward for a positive modifier. Velocity is updated before position,
    // and particles emitted above already move and age by this step.
    Vec3 g{0, -9.81f * gravityModifier, 0};
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

// Picks the face from the largest component of the normal, or of the offset from the centre when
// the normal is nearly zero. Faces are numbered +x, -x, +y, -y, +z, -z from 0 to 5; on a tie x
// goes before y and y before z. The other two axes give u and v, with 0.5 in the middle.
CanvasSpot ProjectOntoCanvas(Vec3 lp, Vec3 ln, Vec3 centre, Vec3 size) {
    Vec3 d = lp - centre;
    Vec3 a = ln.LengthSq() > 1e-8f ? ln : d;
    // An offset of 0.5 on an extent of 2 gives 0.75. Points beyond the box are clamped to its
    // edge, and the minimum extent avoids a division by zero.
    auto frac = [](float offset, float extent) { return Clamp01(offset / std::max(extent, 1e-6f) + 0.5f); };
    CanvasSpot s;
    float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    if (ax >= ay && ax >= az) {
        s.face = a.x > 0 ? 0 : 1;
        s.u = frac(d.z, size.z);
        s.v = frac(d.y, size.y);
    } else if (ay >= az) {
        s.face = a.y > 0 ? 2 : 3;
        s.u = frac(d.x, size.x);
        s.v = frac(d.z, size.z);
    } else {
        s.face = a.z > 0 ? 4 : 5;
        s.u = frac(d.x, size.x);
        s.v = frac(d.y, size.y);
    }
    return s;
}

// Uses a unit box at the origin, as only the direction matters for the face.
int CanvasFaceToward(Vec3 dir) { return ProjectOntoCanvas({}, dir, {}, {1, 1, 1}).face; }

bool PaintCanvas::Paint(const PaintBrush& brush, Vec3 worldPoint, Vec3 worldNormal) {
    return Paint(brush.color, brush.size, brush.hardness, worldPoint, worldNormal);
}

void PaintCanvas::Awake() {
    // The texture is made with the first paint: most cars are never sprayed.
    texture_.reset();
    mask_.clear();
    painted_ = 0;
    std::fill(std::begin(facePainted_), std::end(facePainted_), 0);
}

void PaintCanvas::Allocate() {
    // The clamped value fixes the layout until the next Awake; changing `resolution` in between
    // has no effect.
    int res = std::clamp(resolution, 8, 1024);
    // Six faces in a 3 x 2 grid of squares.
    texture_ = std::make_shared<Texture>(gameObject().name + " paint", res * 3, res * 2, Color::Clear());
    // One entry for each texel, six squares in all; an entry turns to 1 when its texel first
    // counts as painted.
    mask_.assign(static_cast<size_t>(res) * 3 * static_cast<size_t>(res) * 2, 0);
    painted_ = 0;
    std::fill(std::begin(facePainted_), std::end(facePainted_), 0);
}

// Returns true if any texel was written, so spraying an opaque colour over a spot that already has
// it returns false. The point and normal are in world space, and `size` is the brush diameter in
// world units.
bool PaintCanvas::Paint(Color color, float size, float hardness, Vec3 worldPoint, Vec3 worldNormal) {
    // How far below the top edge a side's hit counts toward the top, as a share of its drop.
    constexpr float kDrift = 0.35f;
    if (!texture_) Allocate();
    Transform& t = transform();
    Vec3 lp = t.InverseTransformPoint(worldPoint);
    Vec3 ln = t.InverseTransformDirection(worldNormal);
    const int hitFace = ProjectOntoCanvas(lp, ln, boxCenter, boxSize).face;
    // Metres on the object: the box's half extents and the point's offset from its centre.
    Vec3 scale = t.lossyScale();
    // Absolute values, so a mirrored object with a negative scale still has positive extents.
    Vec3 abs{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    Vec3 half = Scale(Vec3{std::fabs(boxSize.x), std::fabs(boxSize.y), std::fabs(boxSize.z)}, abs) * 0.5f;
    Vec3 d = Scale(lp - boxCenter, abs);
    const float radius = std::max(0.f, size) * 0.5f;
    bool changed = false;
    // The brush is a ball of paint: it covers the face it hit and spills over the edges onto the
    // faces next to it (the cross-section of the ball with each face's plane), never farther.
    // Paint that hits a side also drifts up over its top edge (where a car seen from above shows
    // it): toward the top the ball counts as nearer, the more so the higher it hit.
    for (int face = 0; face < 6; ++face) {
        // Undoes the face numbering: face 3 is axis 1 with sign -1.
        int axis = face / 2;
        float sign = face % 2 == 0 ? 1.f : -1.f;
        float h[3] = {half.x, half.y, half.z}, p[3] = {d.x, d.y, d.z}, q[3];
        // With half height 1 and a side hit at y 0, the point counts as y 0.65, so its gap to the
        // top is 0.35 instead of 1. A brush of radius 0.5 then reaches the top, which it otherwise
        // would not.
        if (face == 2 && hitFace != 3 && hitFace != 2) p[1] = h[1] - (h[1] - std::min(p[1], h[1])) * kDrift;
        for (int k = 0; k < 3; ++k) q[k] = std::clamp(p[k], -h[k], h[k]);
        // With the other coordinates clamped to the box, q is now the point of this face nearest
        // to the brush centre.
        q[axis] = sign * h[axis];
        // The hit face has no gap, so it receives the full brush radius even if the point lies
        // slightly off the box.
        float gap = face == hitFace ? 0.f : Vec3{p[0] - q[0], p[1] - q[1], p[2] - q[2]}.Length();
        if (gap >= radius) continue;
        // Without this test a large brush would paint through a thin box onto its opposite face.
        if (face != hitFace && sign * p[axis] < -h[axis] + 1e-4f) continue;  // the far side
        // Back from scaled to object units, because `boxCenter` and `boxSize` are given in those;
        // the minimum guards a scale of zero.
        Vec3 onFace{q[0] / std::max(abs.x, 1e-6f), q[1] / std::max(abs.y, 1e-6f), q[2] / std::max(abs.z, 1e-6f)};
        Vec3 normal{axis == 0 ? sign : 0.f, axis == 1 ? sign : 0.f, axis == 2 ? sign : 0.f};
        CanvasSpot spot = ProjectOntoCanvas(boxCenter + onFace, normal, boxCenter, boxSize);
        // These must follow the axes that ProjectOntoCanvas uses: u runs along z on the x faces
        // and along x elsewhere, v along z on the y faces and along y elsewhere.
        float worldU = axis == 0 ? 2 * half.z : 2 * half.x;
        float worldV = axis == 1 ? 2 * half.z : 2 * half.y;
        // The ball cut by the plane at distance gap is a circle: radius 0.5 and gap 0.3 leave a
        // disc of radius 0.4.
        changed |= PaintDisc(spot, std::sqrt(radius * radius - gap * gap), worldU, worldV, color, hardness);
    }
    // Done once after all faces, and skipped when no texel was written.
    if (changed) texture_->Touch();
    return changed;
}

bool PaintCanvas::PaintDisc(const CanvasSpot& spot, float radius, float worldU, float worldV, Color color,
                            float hardness) {
    // Read from the texture, since `resolution` may be out of range or changed since Allocate.
    int res = texture_->height / 2;
    // Three faces to a row: face 4 starts at column 1 of row 1.
    int ox = (spot.face % 3) * res, oy = (spot.face / 3) * res;
    // Round on the object: its radius in texels differs along u and v when the face is not square.
    float ru = std::max(1.f, radius * float(res) / std::max(worldU, 1e-4f));
    // A radius of 0.25 on a face 2 wide and 1 high, at 64 texels a side, gives 8 texels along u
    // and 16 along v. The minimum of 1 keeps a tiny brush visible.
    float rv = std::max(1.f, radius * float(res) / std::max(worldV, 1e-4f));
    int cx = ox + static_cast<int>(spot.u * float(res - 1)), cy = oy + static_cast<int>(spot.v * float(res - 1));
    bool changed = false;
    int rx = static_cast<int>(std::ceil(ru)), ry = static_cast<int>(std::ceil(rv));
    // The minimum keeps the division finite at hardness 1.
    const float inv = 1.f / std::max(1e-3f, 1 - hardness), hard2 = hardness * hardness;
    const float iru = 1.f / ru, irv = 1.f / rv;
    // A texel already covered by this very colour stays as it is (spraying on over the same spot
    // is the common case).
    const uint8_t cr = static_cast<uint8_t>(Clamp01(color.r) * 255.f + 0.5f),
                  cg = static_cast<uint8_t>(Clamp01(color.g) * 255.f + 0.5f),
                  cb = static_cast<uint8_t>(Clamp01(color.b) * 255.f + 0.5f);
    const bool opaque = color.a >= 0.999f;
    // The loop is limited to this face's square, so paint cannot run into a neighbour in the
    // texture that may not be a neighbour on the box.
    for (int y = std::max(oy, cy - ry); y <= std::min(oy + res - 1, cy + ry); ++y)
        for (int x = std::max(ox, cx - rx); x <= std::min(ox + res - 1, cx + rx); ++x) {
            float du = float(x - cx) * iru, dv = float(y - cy) * irv;
            float d2 = du * du + dv * dv;
            if (d2 > 1) continue;
            const uint8_t* px = &texture_->rgba[(size_t(y) * size_t(texture_->width) + size_t(x)) * 4];
            if (opaque && px[3] == 255 && px[0] == cr && px[1] == cg && px[2] == cb) continue;
            // Full strength inside the hardness radius, then a linear fall to 0 at the rim: with
            // hardness 0.5, a texel at distance 0.75 gets 0.5.
            float soft = d2 < hard2 ? 1.f : 1.f - (std::sqrt(d2) - hardness) * inv;
            float alpha = Clamp01(soft * color.a);
            Color old = texture_->GetPixel(x, y);
            Color mixed = Lerp(old, Color{color.r, color.g, color.b, 1}, alpha);
            // Alpha only grows, so a faint pass over solid paint does not make it transparent.
            mixed.a = std::max(old.a, alpha);
            texture_->SetPixel(x, y, mixed);
            size_t mi = static_cast<size_t>(y) * static_cast<size_t>(texture_->width) + static_cast<size_t>(x);
            // A texel counts once, and only above an alpha of 0.2, so the faint rim of a spray
            // does not raise the coverage. Both counters must change together with the mask.
            if (!mask_[mi] && alpha > 0.2f) {
                mask_[mi] = 1;
                ++painted_;
                ++facePainted_[spot.face];
            }
            changed = true;
        }
    return changed;
}

float PaintCanvas::Coverage() const {
    return mask_.empty() ? 0.f : static_cast<float>(painted_) / static_cast<float>(mask_.size());
}

float PaintCanvas::FaceCoverage(int face) const {
    if (mask_.empty() || face < 0 || face >= 6) return 0.f;
    // A sixth of the mask is one face, so the result runs from 0 to 1; an invalid face or an
    // unpainted canvas gives 0.
    return static_cast<float>(facePainted_[face]) / static_cast<float>(mask_.size() / 6);
}

// Play and Stop are also registered as operations callable by name; they ignore the passed value
// and use the default arguments of the methods.
void RegisterEffectsComponents() {
    auto& r = Registry::Get();
    r.Type<ParticleSystem>("ParticleSystem")
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("worldSpace", &ParticleSystem::worldSpace)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("coneAngle", &ParticleSystem::coneAngle)
        .Field("sphere", &ParticleSystem::sphere)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("fadeOut", &ParticleSystem::fadeOut)
        .Field("picture", &ParticleSystem::picture)
        .Op("Play",
            std::function<void(ParticleSystem&, const Value&)>([](ParticleSystem& p, const Value&) { p.Play(); }))
        .Op("Stop",
            std::function<void(ParticleSystem&, const Value&)>([](ParticleSystem& p, const Value&) { p.Stop(); }));
    r.Type<PaintBrush>("PaintBrush")
        .Field("color", &PaintBrush::color)
        .Field("size", &PaintBrush::size)
        .Field("hardness", &PaintBrush::hardness);
    r.Type<PaintCanvas>("PaintCanvas")
        .Field("resolution", &PaintCanvas::resolution)
        .Field("boxCenter", &PaintCanvas::boxCenter)
        .Field("boxSize", &PaintCanvas::boxSize);
}

}  // namespace engine
