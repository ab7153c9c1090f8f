/*
 * Turns the current state of a World into one drawn frame on the render device. Init must succeed
 * before Draw does anything; Draw then fills the camera and light, begins the frame, submits
 * meshes, figures, particles, decals, flashes and the UI in that order, and ends the frame. Scene
 * objects name their meshes, textures and materials, and the *For methods turn those into device
 * handles, creating them on first use and keeping them in maps shared by later frames. Version
 * numbers decide when a kept texture or material is sent to the device again. The helpers at the
 * top translate scene and UI values into the device's own types.
 */
#include "platform/present/scene_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/input/floating_joystick.h"
#include "platform/render/figure.h"
#include "platform/render/figure_pose.h"
#include "platform/render/mesh_data.h"
#include "platform/render/procedural_meshes.h"
#include "platform/render/procedural_textures.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/feedback_components.h"
#include "platform/scene/motion_smoothing.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/render_components.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

// The match is exact and case-sensitive; a name outside the table, the empty one included, gives
// the question face instead of failing.
EmojiFace FaceByName(const std::string& n) {
    static const std::pair<const char*, EmojiFace> names[] = {
        {"laughcry", EmojiFace::LaughCry},       {"cry", EmojiFace::Cry},     {"angry", EmojiFace::Angry},
        {"exclamation", EmojiFace::Exclamation}, {"mad", EmojiFace::Mad},     {"scared", EmojiFace::Scared},
        {"angry2", EmojiFace::Angry2},           {"happy", EmojiFace::Happy}, {"heart", EmojiFace::Heart}};
    for (auto& [k, f] : names)
        if (n == k) return f;
    return EmojiFace::Question;
}

FigureStyle StyleOf(const FigureRenderer& f) {
    FigureStyle st;
    st.body = f.bodyColor;
    st.head = f.headColor;
    st.legs = f.legColor;
    st.shoes = f.shoeColor;
    // The "guard" style decides both the uniform and the hat, so a guard wears the guard hat even
    // when the hat flag is off.
    bool guard = f.style == "guard";
    st.hat = guard ? FigureHat::GuardHat : (f.hat ? FigureHat::Cap : FigureHat::None);
    st.hatColor = f.hatColor;
    st.uniform = guard;
    st.accent = f.accentColor;
    st.hair = f.hair == "short"   ? FigureHair::Short
              : f.hair == "long"  ? FigureHair::Long
              : f.hair == "bun"   ? FigureHair::Bun
              : f.hair == "curly" ? FigureHair::Curly
                                  : FigureHair::None;
    st.hairColor = f.hairColor;
    st.glasses = f.glasses;
    st.mask = f.mask;
    st.bag = f.bag == "backpack" ? FigureBag::Backpack : f.bag == "handbag" ? FigureBag::Handbag : FigureBag::None;
    st.bagColor = f.bagColor;
    st.build = f.build;
    // Size is a factor relative to a figure 1.8 high: a height of 1.8 gives 1, and 0.9 gives 0.5.
    st.size = f.height / 1.8f;
    return st;
}

// Clip names are matched exactly, except for the "Watch" prefix. An unknown name falls through to
// the idle pose, so a misspelt clip shows a standing figure and no error.
FigurePose PoseForClip(const std::string& clip, float t) {
    if (clip == "Idle") return PoseLocomotion(0, t);
    if (clip == "Walk") return PoseLocomotion(0.5f, t);
    if (clip == "Run") return PoseLocomotion(1, t);
    if (clip == "Throw Left") return PoseThrow(1, t);
    if (clip == "Throw Right") return PoseThrow(0, t);
    if (clip.rfind("Watch", 0) == 0) {
        // The last character picks one of five variants, counted from 0: "Watch 3" gives '3' - '1'
        // = 2, and "Watch 9" gives 8, clamped to 4. A bare "Watch" has only five characters, so it
        // takes variant 0 without reading its last letter as a digit.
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
    // There is no default case, so a new UiFill value needs its own line here; without one the
    // draw keeps whatever type UiFillDraw starts with.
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
    // Reached only by a value outside the listed anchors; it gives the function a result on every
    // path.
    return TextAlign::TopLeft;
}

}  // namespace

// When the device cannot start, this returns before anything is loaded and ready_ is left unset,
// so Draw and Shutdown leave the device alone.
bool SceneView::Init(Window* window, const RenderDef& def) {
    if (!device_.Init(window, def)) return false;
    font_ = device_.LoadFont(DefaultFontPaths(false));
    bold_ = device_.LoadFont(DefaultFontPaths(true));
    // A default material, handed out by MaterialFor when a renderer has none.
    fallback_ = device_.CreateMaterial(MaterialDef{});
    // The primitives are registered under their names up front, so MeshFor finds them without
    // building anything. "box" has to be here because MeshFor uses it in place of unknown meshes.
    meshes_["box"] = device_.PrimitiveMesh(Primitive::Box);
    meshes_["sphere"] = device_.PrimitiveMesh(Primitive::Sphere);
    meshes_["capsule"] = device_.PrimitiveMesh(Primitive::Capsule);
    meshes_["cylinder"] = device_.PrimitiveMesh(Primitive::Cylinder);
    meshes_["plane"] = device_.PrimitiveMesh(Primitive::Plane);
    meshes_["cone"] = device_.PrimitiveMesh(Primitive::Cone);
    ready_ = true;
    return true;
}

// Clearing ready_ makes a second call harmless and stops Draw from using a device that has been
// shut down.
void SceneView::Shutdown() {
    if (ready_) device_.Shutdown();
    ready_ = false;
}

MeshHandle SceneView::MeshFor(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second;
    NamedMesh named;
    if (BuildNamedMesh(name, named)) {
        // Only a mesh that comes with far vertices gets a reduced version; the same far mesh fills
        // both level slots. Otherwise an empty MeshLods is passed.
        bool far = !named.far.vertices.empty();
        MeshHandle h =
            device_.CreateMesh(named.mesh, far ? MeshLods{&named.far, &named.far, named.farBelowPixels} : MeshLods{});
        return meshes_[name] = h;
    }
    log::WarningOnce("mesh:" + name, "No mesh named \"" + name + "\"; drawing a box");
    // The box handle is stored under the unknown name too, so later frames find it at once and do
    // not try to build the mesh again.
    return meshes_[name] = meshes_["box"];
}

// A projected decal paints the surfaces inside its box: it is laid on the nearest solid surface
// facing into the box (found once, decals do not move), or drawn where it is, facing back along
// its forward, when there is none.
const SceneView::DecalPlacement& SceneView::PlacementOf(World& w, const Decal& d) {
    Vec3 centre = d.transform().position();
    auto it = decals_.find(&d);
    // A decal that moved by a thousandth of a unit or more is placed anew. The check also covers a
    // new decal that happens to get the address of a destroyed one but stands elsewhere.
    if (it != decals_.end() && Distance(it->second.from, centre) < 1e-3f) return it->second;
    DecalPlacement best;
    best.from = centre;
    best.position = centre;
    best.normal = -d.transform().forward();
    // Half the largest dimension, so each ray spans the box at its widest. Depth 1 and size 2 by
    // 0.5 give a reach of 1: the ray starts 1 out from the centre and runs 2, ending 1 beyond it.
    float reach = std::max({d.depth, d.size.x, d.size.y}) * 0.5f, nearest = 1e9f;
    const Vec3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}};
    for (Vec3 n : sides) {
        auto hit = physics::Raycast(w, centre + n * reach, -n, 2 * reach);
        // Triggers are not solid, so a side whose hit is one is dropped. The dot test keeps
        // surfaces within about 45 degrees of facing the side the ray came from.
        if (!hit || !hit->collider || hit->collider->isTrigger || Dot(hit->normal, n) < 0.7f) continue;
        float away = Distance(hit->point, centre);
        // The strict comparison means that on equal distances the side listed first wins.
        if (away < nearest) {
            nearest = away;
            // Lifted slightly off the surface, so the decal and the surface do not compete for the
            // same depth.
            best.position = hit->point + hit->normal * 0.004f;
            best.normal = hit->normal;
        }
    }
    // The whole cache is dropped once it holds more than 256 entries, which also clears out decals
    // that no longer exist; live ones are simply searched again. A returned reference may end with
    // such a clear, so a caller has to read it before asking for the next decal.
    if (decals_.size() > 256) decals_.clear();
    return decals_[&d] = best;
}

// Builds a copy of the renderer's mesh whose texture coordinates point into the paint canvas, and
// keeps one for each distinct mesh, placement and canvas box.
MeshHandle SceneView::PaintedMeshFor(const MeshRenderer& r, const PaintCanvas& canvas) {
    // The mesh in the canvas object's space: its offset and scale, then its object's place
    // relative to the canvas's object (rigid parts of a painted object keep theirs).
    Mat4 toCanvas = Mat4::TRS(r.meshOffset, Quat::Identity(), r.meshScale);
    if (&r.gameObject() != &canvas.gameObject()) {
        Mat4 worldToCanvas = canvas.transform().localToWorldMatrix().Inverse();
        // Applied right to left: mesh offset and scale, then the part's place in the world, then
        // back into the canvas object's space. Moving the whole painted object cancels out, so the
        // result stays the same while its parts keep their places.
        toCanvas = worldToCanvas * r.transform().localToWorldMatrix() * toCanvas;
    }
    std::string id = r.mesh + "@";
    // Rounding to thousandths keeps the tiny float differences of the matrix inverse from making a
    // new mesh each frame: 0.25 and 0.2500001 both become "250,".
    for (float v : toCanvas.m) id += std::to_string(std::lround(v * 1000)) + ",";
    auto key = [](Vec3 v) { return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ";"; };
    id += key(canvas.boxCenter) + key(canvas.boxSize);
    auto it = painted_.find(id);
    if (it != painted_.end()) return it->second;
    NamedMesh named;
    // An unknown mesh is painted as a box, matching what MeshFor draws for it.
    if (!BuildNamedMesh(r.mesh, named)) BuildNamedMesh("box", named);
    Vec3 centre = canvas.boxCenter, size = canvas.boxSize;
    // Each point and normal is projected onto the canvas box, which yields the face it belongs to
    // and its position on that face.
    MeshData m = ReprojectForCanvas(named.mesh, toCanvas, [&](Vec3 p, Vec3 n) {
        CanvasSpot s = ProjectOntoCanvas(p, n, centre, size);
        return CanvasUv{s.face, s.u, s.v};
    });
    return painted_[id] = device_.CreateMesh(m);
}

TextureHandle SceneView::TextureFor(const std::shared_ptr<Texture>& t) {
    // Comes first because the size, version and pixels read below must be those of the drawn
    // texture.
    if (t) t->EnsureDrawn();
    // A missing or empty texture gives an invalid handle; Draw relies on this to fall back to the
    // splash texture for decals.
    if (!t || t->width <= 0 || t->height <= 0) return {};
    TexEntry& e = textures_[t.get()];
    // The map is keyed by address, and a new texture may reuse the address of a freed one. The
    // weak pointer tells them apart: it no longer locks to the same object, so the old device
    // texture is destroyed and the entry starts over. A brand-new entry passes through here too.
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
    // Keyed with the overlay too: two painted cars of one material each keep their own paint.
    MatEntry& e = materials_[{m, overlay.get()}];
    uint32_t ov = overlay ? overlay->version : 0;
    // Everything must match before the kept material is reused. Without an overlay both sides are
    // null and the version is 0; with one, a single new stroke that raises its version from 3 to 4
    // causes a rebuild.
    if (e.handle.IsValid() && e.version == m->version && e.overlayVersion == ov && e.overlaySource.lock() == overlay)
        return e.handle;
    MaterialDef d;
    Color base = m->MainColor();
    d.baseColor = base;
    d.unlit = m->shader == "unlit";
    d.emissive = m->GetColor("_EmissionColor", Color::Black());
    // A colour that is even slightly see-through is drawn as transparent, whatever shader the
    // material names.
    d.transparent = m->shader == "transparent" || base.a < 0.999f;
    if (auto t = m->GetTexture("_MainTex")) d.texture = TextureFor(t);
    if (overlay) {
        // Painted objects: the paint canvas itself is the texture, laid over the material's
        // colour by the painted shader (the canvas's alpha is the paint's cover).
        d.texture = TextureFor(overlay);
        d.painted = true;
        d.paintBase = Color{base.r, base.g, base.b, 1};
        // The material's colour moves into paintBase, and the base colour turns white so that it
        // does not tint the paint a second time. Only the alpha stays: a base of (0.8, 0.2, 0.2,
        // 0.5) becomes paintBase (0.8, 0.2, 0.2, 1) and baseColor (1, 1, 1, 0.5).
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
    // Without an animator the figure idles on a one-second loop driven by world time.
    if (!a) return PoseLocomotion(0, std::fmod(time, 1.f));
    FigurePose acc = PoseLocomotion(0, 0);
    float total = 0;
    for (const Animator::PoseLayer& l : a->Pose()) {
        if (l.weight <= 0) continue;
        FigurePose p = PoseForClip(l.clip, l.normalizedTime);
        total += l.weight;
        // A running weighted average, which needs no weights that add up to 1. Layers of weight 1
        // and 3 give the first pose alone, then a blend of 3/4 towards the second. The first layer
        // with weight replaces the starting pose, so that pose shows only when no layer counts.
        acc = total <= l.weight ? p : BlendPoses(acc, p, l.weight / total);
    }
    float yaw = 0, pitch = 0;
    if (const Rig* rig = a->gameObject().GetComponentInChildren<Rig>(true))
        if (const Transform* aim = rig->aim.Get()) {
            // The aim's forward in the figure's own space.
            Vec3 d = a->transform().rotation().Inverse() * aim->forward();
            // Yaw is measured from the figure's forward z axis towards x: (0, 0, 1) gives 0
            // degrees and (1, 0, 0) gives 90.
            yaw = std::atan2(d.x, d.z) * kRad2Deg;
            // Rounding can push d.y just past 1, where asin would return NaN, hence the clamp.
            pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRad2Deg;
        }
    return ApplyAim(acc, a->rigWeight(), yaw, pitch);
}

void SceneView::Draw(World& w, const FloatingJoystick* joystick) {
    if (!ready_) return;
    // Bodies and the camera are drawn between their last two physics steps.
    MotionSmoothing& smooth = MotionSmoothing::Of(w);
    // Must run before any of the smoothed positions, rotations and matrices below are asked for.
    smooth.BeginDraw();
    FrameDef frame;
    if (Camera* cam = Camera::Main(w)) {
        Vec3 shake{}, shakeRot{};
        if (auto* s = cam->gameObject().GetComponent<CameraShaker>()) {
            shake = s->currentOffset();
            shakeRot = s->currentRotationOffset();
        }
        // The shake is added to the drawn camera only; the camera's transform is left as it is, so
        // shakes do not pile up from frame to frame.
        frame.camera.position = smooth.DrawPosition(cam->transform()) + shake;
        frame.camera.rotation = smooth.DrawRotation(cam->transform()) * Quat::Euler(shakeRot);
        PlayArea area = device_.CurrentPlayArea();
        // The height is held at 1 or more, so an area without height does not divide by zero.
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
    // The camera and light are handed over here, so they must be filled in before this call;
    // without a camera or a light in the world, FrameDef's own defaults stand.
    device_.BeginFrame(frame);
    for (MeshRenderer* r : w.FindObjectsOfType<MeshRenderer>()) {
        if (!r->enabled()) continue;
        PaintCanvas* pc = r->gameObject().GetComponent<PaintCanvas>();
        // A canvas on the renderer's own object goes first; otherwise the one it refers to is
        // used, which lets several parts share one canvas.
        if (!pc) pc = r->paintCanvas.Get();
        if (pc && !pc->texture()) pc = nullptr;  // nothing painted yet: drawn as it is
        MaterialHandle mh = MaterialFor(r->drawnMaterial(), pc ? pc->texture() : nullptr);
        if (pc) {
            // The painted mesh is already placed in the canvas object's space.
            device_.DrawMesh(PaintedMeshFor(*r, *pc), mh, smooth.DrawMatrix(pc->transform()));
            continue;
        }
        Mat4 model = smooth.DrawMatrix(r->transform()) * Mat4::TRS(r->meshOffset, Quat::Identity(), r->meshScale);
        if (const Squash* squash = r->gameObject().GetComponent<Squash>(); squash && squash->playing())
            model = smooth.DrawMatrix(r->transform()) * Mat4::TRS({}, Quat::Identity(), squash->Scale()) *
                    Mat4::TRS(r->meshOffset, Quat::Identity(), r->meshScale);
        device_.DrawMesh(MeshFor(r->mesh), mh, model);
    }
    float t = static_cast<float>(w.time().time);
    for (FigureRenderer* f : w.FindObjectsOfType<FigureRenderer>()) {
        if (!f->enabled()) continue;
        FigureStyle st = StyleOf(*f);
        Transform& tr = f->transform();
        const Squash* squash = f->gameObject().GetComponent<Squash>();
        // The transform's own scale is not used for figures; their size comes from the height in
        // StyleOf, and only a squash scales the root.
        Mat4 root = Mat4::TRS(smooth.DrawPosition(tr), smooth.DrawRotation(tr), squash ? squash->Scale() : Vec3::One());
        device_.DrawFigure(st, PoseFor(f->gameObject().GetComponent<Animator>(), t), root);
    }
    for (ParticleSystem* ps : w.FindObjectsOfType<ParticleSystem>()) {
        if (ps->particles().empty()) continue;
        // World-space particles already hold final positions. Others follow the emitter's
        // position, but not its rotation or scale.
        Vec3 origin = ps->worldSpace ? Vec3{} : smooth.DrawPosition(ps->transform());
        bool emoji = ps->picture.rfind("emoji:", 0) == 0;
        for (const auto& p : ps->particles()) {
            // A particle without a lifetime counts as being at its end, which avoids dividing by
            // zero.
            float life = p.lifetime > 0 ? p.age / p.lifetime : 1;
            Color c = p.color;
            // fadeOut is the share of alpha left at the end of life: 1 keeps the particle's alpha
            // throughout, while 0 halves it at half life and brings it to nothing at the end.
            c.a *= 1 - life * (1 - ps->fadeOut);
            // A negative endSize means the particle keeps the size it was given.
            float size = ps->endSize >= 0 ? Lerp(p.size, ps->endSize, life) : p.size;
            if (emoji) {
                // The six characters of "emoji:" are cut off, so "emoji:heart" looks up "heart".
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
        const DecalPlacement& at = PlacementOf(w, *d);
        dd.position = at.position;
        dd.normal = at.normal;
        dd.size = d->size;
        dd.color = d->color;
        if (d->material) {
            dd.color = Color{d->color.r * d->material->MainColor().r, d->color.g * d->material->MainColor().g,
                             d->color.b * d->material->MainColor().b, d->color.a * d->material->MainColor().a};
            if (auto tex = d->material->GetTexture("_ShadowTex")) dd.texture = TextureFor(tex);
        }
        // Covers a decal without a material, a material without the texture, and a texture that is
        // still empty.
        if (!dd.texture.IsValid()) dd.texture = device_.SplashTexture();
        device_.DrawDecal(dd);
    }
    // A flash lies over the scene, under the UI.
    for (const ScreenFlash* flash : w.FindObjectsOfType<ScreenFlash>()) {
        Color c = flash->Current();
        if (c.a <= 0) continue;
        PixelSize vp = device_.ViewportSize();
        device_.DrawUiQuad(UiQuadDraw{{0, 0, float(vp.width), float(vp.height)}, {}, {0, 0, 1, 1}, c});
    }
    DrawUi(w, joystick);
    device_.EndFrame();
}

void SceneView::DrawUi(World& w, const FloatingJoystick* joystick) {
    PixelSize ps = device_.ViewportSize();
    Vec2 vp{static_cast<float>(ps.width), static_cast<float>(ps.height)};
    // Set before the list is built, so the UI system and the draw list work with the same screen
    // size in this frame.
    GetUiSystem(w).SetScreenSize(vp.x, vp.y);
    UiDrawList list = BuildUiDrawList(w, vp.x, vp.y);
    // The commands keep the painting order across both kinds; each index points into the quads or
    // the texts, depending on its kind, so the two arrays must not be drawn separately.
    for (const UiDrawCommand& c : list.commands) {
        if (c.kind == UiDrawKind::Quad) {
            const UiQuad& q = list.quads[c.index];
            UiQuadDraw d;
            d.rect = {q.rect.x, q.rect.y, q.rect.width, q.rect.height};
            d.texture = TextureFor(q.texture);
            // Converts two corners into a corner and a size: u0 0.25 and u1 0.75 become start 0.25
            // and width 0.5. A mirrored picture, with u1 below u0, gets a negative width.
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
            // Text turns about the middle of its rectangle, not about the anchor point it is
            // aligned to: x 100 and width 40 give a centre at 120.
            td.rotationCentre = {r.rect.x + r.rect.width * 0.5f, r.rect.y + r.rect.height * 0.5f};
            device_.DrawText(td);
        }
    }
    // Drawn last, so it lies over the rest of the UI. A null joystick is allowed and draws
    // nothing.
    if (joystick && joystick->IsVisible()) {
        // The ring is as wide as the knob can travel, so the knob at the rim is full deflection.
        Vec2 b = joystick->BasePosition(), k = joystick->KnobPosition();
        // The knob is half as wide as the ring. Rectangles start at a corner, so the radius is
        // taken off the centre: a base at x 200 with radius 80 gives a ring from 120, 160 wide.
        float rb = joystick->Def().radius, rk = rb * 0.5f;
        device_.DrawUiQuad(UiQuadDraw{
            {b.x - rb, b.y - rb, 2 * rb, 2 * rb}, device_.CircleTexture(), {0, 0, 1, 1}, Color{1, 1, 1, 0.35f}});
        device_.DrawUiQuad(UiQuadDraw{
            {k.x - rk, k.y - rk, 2 * rk, 2 * rk}, device_.CircleTexture(), {0, 0, 1, 1}, Color{1, 1, 1, 0.8f}});
    }
}

}  // namespace engine
