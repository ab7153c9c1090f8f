#include "platform/present/scene_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/input/floating_joystick.h"
#include "platform/render/figure.h"
#include "platform/render/figure_pose.h"
#include "platform/render/mesh_data.h"
#include "platform/render/procedural_textures.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/motion_smoothing.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/render_components.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

// A unit box whose faces map into a 3 x 2 grid of the texture, the layout the paint canvas
// paints in (+X, -X, +Y / -Y, +Z, -Z).
MeshData PaintBoxMesh() {
    MeshData m;
    struct Face {
        Vec3 n;
        int axisU, axisV;
    };
    const Face faces[6] = {{{1, 0, 0}, 2, 1}, {{-1, 0, 0}, 2, 1}, {{0, 1, 0}, 0, 2},
                           {{0, -1, 0}, 0, 2}, {{0, 0, 1}, 0, 1}, {{0, 0, -1}, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        const Face& fc = faces[f];
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (auto& c : corners) {
            float p[3] = {fc.n.x * 0.5f, fc.n.y * 0.5f, fc.n.z * 0.5f};
            p[fc.axisU] = c[0];
            p[fc.axisV] = c[1];
            Vertex v;
            v.position = {p[0], p[1], p[2]};
            v.normal = fc.n;
            float fu = c[0] + 0.5f, fv = c[1] + 0.5f;
            v.uv = {((f % 3) + fu) / 3.f, 1.f - ((f / 3) + fv) / 2.f};
            m.vertices.push_back(v);
        }
        Vec3 a = m.vertices[base].position, b = m.vertices[base + 1].position, c = m.vertices[base + 2].position;
        bool outward = Dot(Cross(b - a, c - a), fc.n) > 0;
        uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
        if (!outward) {
            std::swap(tri[1], tri[2]);
            std::swap(tri[4], tri[5]);
        }
        for (uint32_t t : tri) m.indices.push_back(base + t);
    }
    m.ComputeBounds();
    return m;
}

EmojiFace FaceByName(const std::string& n) {
    static const std::pair<const char*, EmojiFace> names[] = {
        {"laughcry", EmojiFace::LaughCry}, {"cry", EmojiFace::Cry},           {"angry", EmojiFace::Angry},
        {"exclamation", EmojiFace::Exclamation}, {"mad", EmojiFace::Mad},     {"scared", EmojiFace::Scared},
        {"angry2", EmojiFace::Angry2},     {"happy", EmojiFace::Happy},       {"heart", EmojiFace::Heart}};
    for (auto& [k, f] : names)
        if (n == k) return f;
    return EmojiFace::Question;
}

FigurePose PoseForClip(const std::string& clip, float t) {
    if (clip == "Idle") return PoseLocomotion(0, t);
    if (clip == "Walk") return PoseLocomotion(0.5f, t);
    if (clip == "Run") return PoseLocomotion(1, t);
    if (clip == "Throw Left") return PoseThrow(1, t);
    if (clip == "Throw Right") return PoseThrow(0, t);
    if (clip.rfind("Watch", 0) == 0) {
        int k = clip.size() > 6 ? std::clamp(clip.back() - '1', 0, 4) : 0;
        return PoseWatching(k, t);
    }
    if (clip == "Knocked Down") return PoseCaught(t);
    if (clip == "Punch") return PosePunch(t);
    if (clip == "Shrug") return PoseShrug(t);
    if (clip == "Sit") return PoseSitting(0);
    return PoseLocomotion(0, t);
}

UiFillDraw FillOf(const UiQuad& q) {
    UiFillDraw f;
    f.amount = q.fillAmount;
    f.origin = q.fillOrigin;
    f.clockwise = q.fillClockwise;
    switch (q.fill) {
        case UiFill::None: f.type = FillType::None; break;
        case UiFill::Horizontal: f.type = FillType::Horizontal; break;
        case UiFill::Vertical: f.type = FillType::Vertical; break;
        case UiFill::Radial90: f.type = FillType::Radial90; break;
        case UiFill::Radial180: f.type = FillType::Radial180; break;
        case UiFill::Radial360: f.type = FillType::Radial; break;
    }
    return f;
}

TextAlign AlignOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft: return TextAlign::TopLeft;
        case TextAnchor::UpperCenter: return TextAlign::Top;
        case TextAnchor::UpperRight: return TextAlign::TopRight;
        case TextAnchor::MiddleLeft: return TextAlign::Left;
        case TextAnchor::MiddleCenter: return TextAlign::Center;
        case TextAnchor::MiddleRight: return TextAlign::Right;
        case TextAnchor::LowerLeft: return TextAlign::BottomLeft;
        case TextAnchor::LowerCenter: return TextAlign::Bottom;
        case TextAnchor::LowerRight: return TextAlign::BottomRight;
    }
    return TextAlign::TopLeft;
}

}  // namespace

bool SceneView::Init(Window* window, const RenderDef& def) {
    if (!device_.Init(window, def)) return false;
    font_ = device_.LoadFont(DefaultFontPaths(false));
    bold_ = device_.LoadFont(DefaultFontPaths(true));
    fallback_ = device_.CreateMaterial(MaterialDef{});
    meshes_["box"] = device_.PrimitiveMesh(Primitive::Box);
    meshes_["sphere"] = device_.PrimitiveMesh(Primitive::Sphere);
    meshes_["capsule"] = device_.PrimitiveMesh(Primitive::Capsule);
    meshes_["cylinder"] = device_.PrimitiveMesh(Primitive::Cylinder);
    meshes_["plane"] = device_.PrimitiveMesh(Primitive::Plane);
    meshes_["cone"] = device_.PrimitiveMesh(Primitive::Cone);
    meshes_["paintbox"] = device_.CreateMesh(PaintBoxMesh());
    ready_ = true;
    return true;
}

void SceneView::Shutdown() {
    if (ready_) device_.Shutdown();
    ready_ = false;
}

MeshHandle SceneView::MeshFor(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second;
    log::WarningOnce("mesh:" + name, "No mesh named \"" + name + "\"; drawing a box");
    return meshes_["box"];
}

TextureHandle SceneView::TextureFor(const std::shared_ptr<Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0) return {};
    TexEntry& e = textures_[t.get()];
    if (e.source.lock() != t) {
        if (e.handle.IsValid()) device_.DestroyTexture(e.handle);
        e = {};
        e.source = t;
    }
    if (!e.handle.IsValid()) {
        TextureDef d;
        d.width = t->width;
        d.height = t->height;
        d.pixels = t->rgba;
        d.mipmaps = false;
        e.handle = device_.CreateTexture(d);
        e.version = t->version;
    } else if (e.version != t->version) {
        device_.UpdateTexture(e.handle, 0, 0, t->width, t->height, t->rgba.data());
        e.version = t->version;
    }
    return e.handle;
}

MaterialHandle SceneView::MaterialFor(const Material* m, const std::shared_ptr<Texture>& overlay) {
    if (!m) return fallback_;
    MatEntry& e = materials_[m];
    uint32_t ov = overlay ? overlay->version : 0;
    if (e.handle.IsValid() && e.version == m->version && e.overlayVersion == ov && e.overlaySource.lock() == overlay)
        return e.handle;
    MaterialDef d;
    Color base = m->MainColor();
    d.baseColor = base;
    d.unlit = m->shader == "unlit";
    d.transparent = m->shader == "transparent" || base.a < 0.999f;
    if (auto t = m->GetTexture("_MainTex")) d.texture = TextureFor(t);
    if (overlay) {
        // Painted objects: the paint over the material's colour, in one texture.
        auto comp = std::make_shared<Texture>(overlay->name + " composite", overlay->width, overlay->height);
        for (size_t i = 0; i + 3 < overlay->rgba.size(); i += 4) {
            float a = overlay->rgba[i + 3] / 255.f;
            for (int c = 0; c < 3; ++c) {
                float b = (c == 0 ? base.r : c == 1 ? base.g : base.b);
                comp->rgba[i + c] = static_cast<uint8_t>(std::clamp((b * (1 - a) + overlay->rgba[i + c] / 255.f * a) * 255.f, 0.f, 255.f));
            }
            comp->rgba[i + 3] = 255;
        }
        if (e.composite.IsValid()) device_.UpdateTexture(e.composite, 0, 0, comp->width, comp->height, comp->rgba.data());
        else {
            TextureDef td;
            td.width = comp->width;
            td.height = comp->height;
            td.pixels = comp->rgba;
            td.mipmaps = false;
            e.composite = device_.CreateTexture(td);
        }
        d.texture = e.composite;
        d.baseColor = Color{1, 1, 1, base.a};
    }
    if (e.handle.IsValid()) device_.UpdateMaterial(e.handle, d);
    else e.handle = device_.CreateMaterial(d);
    e.version = m->version;
    e.overlayVersion = ov;
    e.overlaySource = overlay;
    return e.handle;
}

FigurePose SceneView::PoseFor(const Animator* a, float time) {
    if (!a) return PoseLocomotion(0, std::fmod(time, 1.f));
    FigurePose acc = PoseLocomotion(0, 0);
    float total = 0;
    for (const Animator::PoseLayer& l : a->Pose()) {
        if (l.weight <= 0) continue;
        FigurePose p = PoseForClip(l.clip, l.normalizedTime);
        total += l.weight;
        acc = total <= l.weight ? p : BlendPoses(acc, p, l.weight / total);
    }
    return ApplyAim(acc, a->rigWeight());
}

void SceneView::Draw(World& w, const FloatingJoystick* joystick) {
    if (!ready_) return;
    // Bodies and the camera are drawn between their last two physics steps.
    MotionSmoothing& smooth = MotionSmoothing::Of(w);
    smooth.BeginDraw();
    FrameDef frame;
    if (Camera* cam = Camera::Main(w)) {
        Vec3 shake{}, shakeRot{};
        if (auto* s = cam->gameObject().GetComponent<CameraShaker>()) {
            shake = s->currentOffset();
            shakeRot = s->currentRotationOffset();
        }
        frame.camera.position = smooth.DrawPosition(cam->transform()) + shake;
        frame.camera.rotation = smooth.DrawRotation(cam->transform()) * Quat::Euler(shakeRot);
        PlayArea area = device_.CurrentPlayArea();
        frame.camera.fovY = cam->FieldOfViewFor(float(area.width) / float(std::max(1, area.height)));
        frame.camera.nearZ = cam->nearClip;
        frame.camera.farZ = cam->farClip;
        frame.clearColor = cam->backgroundColor;
        // Beside a play area narrower than the window: the backdrop, darkened and quiet.
        frame.surroundColor = Lerp(cam->backgroundColor, Color{0.1f, 0.1f, 0.13f, 1}, 0.7f);
    }
    if (Light* l = w.FindObjectOfType<Light>()) {
        frame.light.direction = l->transform().forward();
        frame.light.color = l->color;
        frame.light.intensity = l->intensity;
        frame.light.ambient = l->ambient;
        frame.light.shadows = l->shadows;
    }
    device_.BeginFrame(frame);
    for (MeshRenderer* r : w.FindObjectsOfType<MeshRenderer>()) {
        if (!r->enabled()) continue;
        PaintCanvas* pc = r->gameObject().GetComponent<PaintCanvas>();
        Mat4 model = smooth.DrawMatrix(r->transform()) * Mat4::TRS(r->meshOffset, Quat::Identity(), r->meshScale);
        MaterialHandle mh = MaterialFor(r->drawnMaterial(), pc ? pc->texture() : nullptr);
        device_.DrawMesh(pc ? MeshFor("paintbox") : MeshFor(r->mesh), mh, model);
    }
    float t = static_cast<float>(w.time().time);
    for (FigureRenderer* f : w.FindObjectsOfType<FigureRenderer>()) {
        if (!f->enabled()) continue;
        FigureStyle st;
        st.body = f->bodyColor;
        st.head = f->headColor;
        st.legs = f->legColor;
        st.hat = f->style == "guard" ? FigureHat::GuardHat : (f->hat ? FigureHat::Cap : FigureHat::None);
        st.size = f->height / 1.8f;
        Transform& tr = f->transform();
        Mat4 root = Mat4::TRS(smooth.DrawPosition(tr), smooth.DrawRotation(tr), Vec3::One());
        device_.DrawFigure(st, PoseFor(f->gameObject().GetComponent<Animator>(), t), root);
    }
    for (ParticleSystem* ps : w.FindObjectsOfType<ParticleSystem>()) {
        if (ps->particles().empty()) continue;
        Vec3 origin = ps->worldSpace ? Vec3{} : smooth.DrawPosition(ps->transform());
        bool emoji = ps->picture.rfind("emoji:", 0) == 0;
        for (const auto& p : ps->particles()) {
            float life = p.lifetime > 0 ? p.age / p.lifetime : 1;
            Color c = p.color;
            c.a *= 1 - life * (1 - ps->fadeOut);
            float size = ps->endSize >= 0 ? Lerp(p.size, ps->endSize, life) : p.size;
            if (emoji) {
                device_.DrawEmoji(FaceByName(ps->picture.substr(6)), origin + p.position, size, c);
            } else {
                Billboard b;
                b.texture = device_.ParticleTexture();
                b.position = origin + p.position;
                b.size = {size, size};
                b.color = c;
                device_.DrawBillboard(b);
            }
        }
    }
    for (Decal* d : w.FindObjectsOfType<Decal>()) {
        if (!d->enabled()) continue;
        DecalDraw dd;
        dd.position = d->transform().position();
        dd.normal = -d->transform().forward();
        dd.size = d->size;
        dd.color = d->color;
        if (d->material) {
            dd.color = Color{d->color.r * d->material->MainColor().r, d->color.g * d->material->MainColor().g,
                             d->color.b * d->material->MainColor().b, d->color.a * d->material->MainColor().a};
            if (auto tex = d->material->GetTexture("_ShadowTex")) dd.texture = TextureFor(tex);
        }
        if (!dd.texture.IsValid()) dd.texture = device_.SplashTexture();
        device_.DrawDecal(dd);
    }
    DrawUi(w, joystick);
    device_.EndFrame();
}

void SceneView::DrawUi(World& w, const FloatingJoystick* joystick) {
    PixelSize ps = device_.ViewportSize();
    Vec2 vp{static_cast<float>(ps.width), static_cast<float>(ps.height)};
    GetUiSystem(w).SetScreenSize(vp.x, vp.y);
    UiDrawList list = BuildUiDrawList(w, vp.x, vp.y);
    for (const UiDrawCommand& c : list.commands) {
        if (c.kind == UiDrawKind::Quad) {
            const UiQuad& q = list.quads[c.index];
            UiQuadDraw d;
            d.rect = {q.rect.x, q.rect.y, q.rect.width, q.rect.height};
            d.texture = TextureFor(q.texture);
            d.uv = {q.uv.u0, q.uv.v0, q.uv.u1 - q.uv.u0, q.uv.v1 - q.uv.v0};
            d.color = q.color;
            d.fill = FillOf(q);
            d.rotation = q.rotation;
            device_.DrawUiQuad(d);
        } else {
            const UiTextRun& r = list.texts[c.index];
            TextDraw td;
            td.font = r.bold ? bold_ : font_;
            td.text = r.text;
            td.position = r.anchorPoint;
            td.pixelSize = r.pixelSize;
            td.color = r.color;
            td.align = AlignOf(r.anchor);
            td.shadowColor = r.shadowColor;
            td.shadowOffset = r.shadowOffset;
            td.outline = r.outline;
            td.rotation = r.rotation;
            td.rotationCentre = {r.rect.x + r.rect.width * 0.5f, r.rect.y + r.rect.height * 0.5f};
            device_.DrawText(td);
        }
    }
    if (joystick && joystick->IsVisible()) {
        // The ring is as wide as the knob can travel, so the knob at the rim is full deflection.
        Vec2 b = joystick->BasePosition(), k = joystick->KnobPosition();
        float rb = joystick->Def().radius, rk = rb * 0.5f;
        device_.DrawUiQuad(UiQuadDraw{{b.x - rb, b.y - rb, 2 * rb, 2 * rb}, device_.CircleTexture(), {0, 0, 1, 1},
                                      Color{1, 1, 1, 0.35f}});
        device_.DrawUiQuad(UiQuadDraw{{k.x - rk, k.y - rk, 2 * rk, 2 * rk}, device_.CircleTexture(), {0, 0, 1, 1},
                                      Color{1, 1, 1, 0.8f}});
    }
}

}  // namespace engine
