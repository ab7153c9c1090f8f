/*
 * Decides which material a renderer draws with, which camera is used and where world points land
 * in its view, and how far running shakes displace the view. It also registers the components'
 * fields by name. WorldToViewport takes its angle from FieldOfViewFor, so a change to the widening
 * moves projected points too. ShakeOnce only queues a shake; LateUpdate ages the queue and
 * replaces both offsets, which stay readable until its next run.
 */
#include "platform/scene/render_components.h"

#include <algorithm>
#include <cmath>

#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/scene/effects_components.h"

namespace engine {

Material& Renderer::material() {
    // The copy is made once and kept, so assigning sharedMaterial afterwards no longer changes
    // what this object draws.
    if (!instance_) {
        instance_ = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        if (!sharedMaterial) instance_->name = gameObject().name + " (Instance)";
    }
    return *instance_;
}

const Material* Renderer::drawnMaterial() const {
    // Reading never makes a copy; the result is null when neither material is set.
    if (instance_) return instance_.get();
    return sharedMaterial.get();
}

Camera* Camera::Main(World& w) {
    for (Camera* c : w.FindObjectsOfType<Camera>())
        if (c->enabled() && c->gameObject().CompareTag("MainCamera")) return c;
    // With no enabled camera tagged, any enabled one will do, so null means that no camera is
    // enabled.
    for (Camera* c : w.FindObjectsOfType<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

float Camera::FieldOfViewFor(float aspect) const {
    constexpr float kDesignAspect = 9.f / 16.f;
    float fov = fieldOfView;
    // Written as !(x > 0) so that NaN leaves here too, as do angles close to 180 degrees, where
    // the tangent below blows up.
    if (!(aspect > 0) || aspect >= kDesignAspect || !(fov > 0) || fov >= 179) return fov;
    // Visible width goes with the tangent of the half angle times the aspect, so the tangent is
    // scaled, not the angle. For 60 degrees at 9:20 (0.45), 0.577 * 1.25 = 0.722, which gives
    // about 71.6 degrees.
    float half = std::atan(std::tan(fov * 0.5f * kDeg2Rad) * kDesignAspect / aspect);
    return std::min(2 * half * kRad2Deg, 120.f);
}

bool Camera::WorldToViewport(Vec3 world, float aspect, Vec2& viewport) const {
    Vec3 p = transform().rotation().Inverse() * (world - transform().position());  // +Z ahead
    bool ahead = p.z > 1e-4f;
    // The absolute depth keeps a point behind the camera on its own side instead of mirroring it,
    // and the floor avoids dividing by zero.
    float z = std::max(std::fabs(p.z), 1e-4f);
    float t = std::tan(FieldOfViewFor(aspect) * 0.5f * kDeg2Rad);
    float a = aspect > 0 ? aspect : 1;
    viewport = {0.5f + p.x / (z * t * a) * 0.5f, 0.5f - p.y / (z * t) * 0.5f};
    return ahead;
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    // LateUpdate divides by fadeOut, hence its minimum above zero.
    Shake s{magnitude, roughness, std::max(0.f, fadeInTime), std::max(0.001f, fadeOutTime)};
    s.seed = EffectsRandom().Range(0.f, 1000.f);
    shakes_.push_back(s);
}

void CameraShaker::LateUpdate() {
    float dt = world().time().deltaTime;
    Vec3 off{}, rot{};
    for (auto& s : shakes_) s.t += dt;
    // Finished shakes go before the sum, as their fade would already be zero or below.
    std::erase_if(shakes_, [](const Shake& s) { return s.t >= s.fadeIn + s.fadeOut; });
    for (auto& s : shakes_) {
        // Rises over fadeIn, then falls over fadeOut: with 0.1 and 0.4, a shake at t = 0.3 stands
        // at 1 - 0.2 / 0.4 = 0.5 of its magnitude.
        float amp = s.t < s.fadeIn ? (s.fadeIn > 0 ? s.t / s.fadeIn : 1) : 1 - (s.t - s.fadeIn) / s.fadeOut;
        amp = Clamp01(amp) * s.magnitude;
        // Smooth pseudo-noise: sums of sines at rates set by the roughness.
        float f = s.roughness * s.t + s.seed;
        Vec3 n{std::sin(f * 1.7f) + 0.5f * std::sin(f * 3.1f), std::sin(f * 2.3f + 1) + 0.5f * std::sin(f * 4.7f),
               std::sin(f * 1.3f + 2)};
        off += n * (amp * 0.1f);
        rot += n * amp;
    }
    // Assigned, not added, so both return to zero once no shake is left.
    offset_ = off;
    rotOffset_ = rot;
}

CameraShaker* CameraShaker::Instance(World& w) { return w.FindObjectOfType<CameraShaker>(); }

void RegisterRenderComponents() {
    auto& r = Registry::Get();
    r.Type<Renderer>("Renderer", false)
        .Field("sharedMaterial", &Renderer::sharedMaterial)
        .Field("castShadows", &Renderer::castShadows);
    r.Type<MeshRenderer>("MeshRenderer")
        .Base<Renderer>()
        .Field("mesh", &MeshRenderer::mesh)
        .Field("meshOffset", &MeshRenderer::meshOffset)
        .Field("meshScale", &MeshRenderer::meshScale)
        .Field("paintCanvas", &MeshRenderer::paintCanvas);
    r.Type<FigureRenderer>("FigureRenderer")
        .Base<Renderer>()
        .Field("style", &FigureRenderer::style)
        .Field("bodyColor", &FigureRenderer::bodyColor)
        .Field("headColor", &FigureRenderer::headColor)
        .Field("legColor", &FigureRenderer::legColor)
        .Field("shoeColor", &FigureRenderer::shoeColor)
        .Field("hat", &FigureRenderer::hat)
        .Field("hatColor", &FigureRenderer::hatColor)
        .Field("hair", &FigureRenderer::hair)
        .Field("hairColor", &FigureRenderer::hairColor)
        .Field("glasses", &FigureRenderer::glasses)
        .Field("mask", &FigureRenderer::mask)
        .Field("bag", &FigureRenderer::bag)
        .Field("bagColor", &FigureRenderer::bagColor)
        .Field("accentColor", &FigureRenderer::accentColor)
        .Field("build", &FigureRenderer::build)
        .Field("height", &FigureRenderer::height);
    r.Type<Decal>("Decal")
        .Field("material", &Decal::material)
        .Field("size", &Decal::size)
        .Field("depth", &Decal::depth)
        .Field("color", &Decal::color);
    r.Type<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("backgroundColor", &Camera::backgroundColor);
    r.Type<Light>("Light")
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("ambient", &Light::ambient)
        .Field("shadows", &Light::shadows);
    r.Type<CameraShaker>("CameraShaker");
}

}  // namespace engine
