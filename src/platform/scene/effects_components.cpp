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
    if (playOnAwake) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) {
        if (!p.playing_) {
            p.cycleTime_ = 0;
            p.emitCarry_ = 0;
        }
        p.playing_ = true;
        ++p.playCount_;
        if (p.burstCount > 0 && p.gameObject().activeInHierarchy()) p.Emit(p.burstCount);
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(*this, withChildren, [clear](ParticleSystem& p) {
        p.playing_ = false;
        if (clear) p.particles_.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::OnDisable() { particles_.clear(); }

void ParticleSystem::Emit(int n) {
    Random& rng = SharedRandom();
    Transform& t = transform();
    Vec3 origin = t.position();
    Quat rot = t.rotation();
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        Vec3 dir;
        if (sphere) {
            dir = rng.InsideUnitSphere().Normalized();
            if (dir.LengthSq() == 0) dir = Vec3::Up();
            p.position = origin + dir * shapeRadius;
        } else {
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
        p.lifetime = std::max(0.01f, startLifetime);
        if (!worldSpace) p.position = p.position - origin;
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() {
    float dt = world().time().deltaTime;
    if (playing_) {
        cycleTime_ += dt;
        emitCarry_ += rateOverTime * dt;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        if (n > 0) Emit(n);
        if (cycleTime_ >= duration) {
            if (looping) {
                cycleTime_ -= duration;
                if (burstCount > 0) Emit(burstCount);
            } else {
                playing_ = false;
            }
        }
    }
    Vec3 g{0, -9.81f * gravityModifier, 0};
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

CanvasSpot ProjectOntoCanvas(Vec3 lp, Vec3 ln, Vec3 centre, Vec3 size) {
    Vec3 d = lp - centre;
    Vec3 a = ln.LengthSq() > 1e-8f ? ln : d;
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

int CanvasFaceToward(Vec3 dir) { return ProjectOntoCanvas({}, dir, {}, {1, 1, 1}).face; }

bool PaintCanvas::Paint(const PaintBrush& brush, Vec3 worldPoint, Vec3 worldNormal) {
    return Paint(brush.color, brush.size, brush.hardness, worldPoint, worldNormal);
}

void PaintCanvas::Awake() {
    int res = std::clamp(resolution, 8, 1024);
    // Six faces in a 3 x 2 grid of squares.
    texture_ = std::make_shared<Texture>(gameObject().name + " paint", res * 3, res * 2, Color::Clear());
    mask_.assign(static_cast<size_t>(res) * 3 * static_cast<size_t>(res) * 2, 0);
    painted_ = 0;
    std::fill(std::begin(facePainted_), std::end(facePainted_), 0);
}

bool PaintCanvas::Paint(Color color, float size, float hardness, Vec3 worldPoint, Vec3 worldNormal) {
    if (!texture_) Awake();
    Transform& t = transform();
    Vec3 lp = t.InverseTransformPoint(worldPoint);
    Vec3 ln = t.InverseTransformDirection(worldNormal);
    CanvasSpot spot = ProjectOntoCanvas(lp, ln, boxCenter, boxSize);
    int res = texture_->height / 2;
    int ox = (spot.face % 3) * res, oy = (spot.face / 3) * res;
    // The brush is round on the object: its radius in texels differs along u and v when the
    // face is not square in the world.
    Vec3 scale = t.lossyScale();
    Vec3 extent{std::fabs(boxSize.x * scale.x), std::fabs(boxSize.y * scale.y), std::fabs(boxSize.z * scale.z)};
    float worldU = spot.face < 2 ? extent.z : extent.x;
    float worldV = spot.face < 2 ? extent.y : (spot.face < 4 ? extent.z : extent.y);
    float half = std::max(0.f, size) * 0.5f;
    float ru = std::max(1.f, half * float(res) / std::max(worldU, 1e-4f));
    float rv = std::max(1.f, half * float(res) / std::max(worldV, 1e-4f));
    int cx = ox + static_cast<int>(spot.u * float(res - 1)), cy = oy + static_cast<int>(spot.v * float(res - 1));
    bool changed = false;
    int rx = static_cast<int>(std::ceil(ru)), ry = static_cast<int>(std::ceil(rv));
    for (int y = std::max(oy, cy - ry); y <= std::min(oy + res - 1, cy + ry); ++y)
        for (int x = std::max(ox, cx - rx); x <= std::min(ox + res - 1, cx + rx); ++x) {
            float du = float(x - cx) / ru, dv = float(y - cy) / rv;
            float d = std::sqrt(du * du + dv * dv);
            if (d > 1) continue;
            float soft = d < hardness ? 1.f : 1.f - (d - hardness) / std::max(1e-3f, 1 - hardness);
            float alpha = Clamp01(soft * color.a);
            Color old = texture_->GetPixel(x, y);
            Color mixed = Lerp(old, Color{color.r, color.g, color.b, 1}, alpha);
            mixed.a = std::max(old.a, alpha);
            texture_->SetPixel(x, y, mixed);
            size_t mi = static_cast<size_t>(y) * static_cast<size_t>(texture_->width) + static_cast<size_t>(x);
            if (!mask_[mi] && alpha > 0.2f) {
                mask_[mi] = 1;
                ++painted_;
                ++facePainted_[spot.face];
            }
            changed = true;
        }
    if (changed) texture_->Touch();
    return changed;
}

float PaintCanvas::Coverage() const {
    return mask_.empty() ? 0.f : static_cast<float>(painted_) / static_cast<float>(mask_.size());
}

float PaintCanvas::FaceCoverage(int face) const {
    if (mask_.empty() || face < 0 || face >= 6) return 0.f;
    return static_cast<float>(facePainted_[face]) / static_cast<float>(mask_.size() / 6);
}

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
        .Op("Play", std::function<void(ParticleSystem&, const Value&)>([](ParticleSystem& p, const Value&) { p.Play(); }))
        .Op("Stop", std::function<void(ParticleSystem&, const Value&)>([](ParticleSystem& p, const Value&) { p.Stop(); }));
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
