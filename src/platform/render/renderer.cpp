// The front end: validates and stores resources, collects the frame's draw list and hands it to
// the backend at EndFrame. Text becomes glyph quads here, so backends only ever see UI quads.
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/render/image.h"
#include "platform/render/render_backend.h"
#include "platform/window/window.h"

namespace engine {
namespace {

// Builds arm and leg segments that turn about their upper joint. GenCapsule is given the full
// height, caps included: radius 0.05 and length 0.3 make a 0.4 tall capsule with cap centres at
// +0.15 and -0.15. Lowering it by half the length puts those centres at 0 and -0.3, so the next
// joint lies exactly `length` below this one.
MeshData LimbMesh(float radius, float length, int segments, int rings) {
    // A capsule hanging from its joint: the top cap's centre sits at the origin.
    MeshData m = GenCapsule(radius, length + 2 * radius, segments, rings);
    for (Vertex& v : m.vertices) v.position.y -= length * 0.5f;
    // The vertices have just moved, and CreateMesh trusts any bounds that aren't all zero, so they
    // must be computed again here.
    m.ComputeBounds();
    return m;
}

// Gives the anchor as a fraction of the text block, y down. DrawText subtracts fraction times
// block size from the position: BottomRight with a 100x40 block at (200, 300) starts the block at
// (100, 260). The x part also goes to LayoutText.
Vec2 AlignFraction(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft: return {0, 0};
        case TextAlign::Top: return {0.5f, 0};
        case TextAlign::TopRight: return {1, 0};
        case TextAlign::Left: return {0, 0.5f};
        case TextAlign::Center: return {0.5f, 0.5f};
        case TextAlign::Right: return {1, 0.5f};
        case TextAlign::BottomLeft: return {0, 1};
        case TextAlign::Bottom: return {0.5f, 1};
        case TextAlign::BottomRight: return {1, 1};
    }
    // Reached only by a value outside the enum, which then acts as TopLeft.
    return {0, 0};
}

// True when no element is NaN or infinite. DrawMesh uses it to keep such a matrix out of the draw
// list.
bool Finite(const Mat4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

// Derives everything from the view matrix, so explicit matrices and a position/rotation camera
// give the same set of fields. The viewport is the play area, and its aspect matters only when the
// projection is built here.
CameraMatrices ComputeCameraMatrices(const RenderCamera& cam, PixelSize viewport) {
    CameraMatrices c;
    float aspect = viewport.height > 0 ? float(viewport.width) / float(viewport.height) : 1.0f;
    if (cam.useMatrices) {
        c.view = cam.view;
        c.projection = cam.projection;
    } else {
        // Out-of-range camera values are bent into a usable projection: near is at least 1 mm, far
        // at least 1% beyond near (near 0.1 with far 0.05 gives far 0.101), and the field of view
        // stays clear of 0 and 180 degrees, where the perspective scale breaks down.
        float nearZ = std::max(1e-3f, cam.nearZ);
        float farZ = std::max(nearZ * 1.01f, cam.farZ);
        float fov = std::clamp(cam.fovY, 1.0f, 179.0f);
        c.view = Mat4::View(cam.position, cam.rotation);
        c.projection = Mat4::Perspective(fov, aspect, nearZ, farZ);
    }
    c.viewProjection = c.projection * c.view;
    // The inverse of the view takes camera space to world space, so its first three columns are
    // the camera's axes and the fourth its position. With useMatrices set, this is the only source
    // of the position, as cam.position isn't read.
    Mat4 inv = c.view.Inverse();
    c.right = Vec3{inv.at(0, 0), inv.at(1, 0), inv.at(2, 0)}.Normalized();
    c.up = Vec3{inv.at(0, 1), inv.at(1, 1), inv.at(2, 1)}.Normalized();
    c.forward = Vec3{inv.at(0, 2), inv.at(1, 2), inv.at(2, 2)}.Normalized();
    c.position = {inv.at(0, 3), inv.at(1, 3), inv.at(2, 3)};
    return c;
}

RenderDevice::RenderDevice() = default;
RenderDevice::~RenderDevice() { Shutdown(); }

// May be called again to start over: all resources, fonts included, are dropped first, so handles
// from before the call must not be kept. On failure it returns false, leaves the reason in error_
// and has no backend.
bool RenderDevice::Init(Window* window, const RenderDef& def) {
    Shutdown();
    def_ = def;
    window_ = window;
    error_.clear();
    bool glAvailable = window && window->HasGl();
    bool wantGl = def.backend == RenderBackendKind::Gl || (def.backend == RenderBackendKind::Auto && glAvailable);
    // An explicit request for GL fails here instead of falling back to headless; only Auto makes
    // that choice.
    if (def.backend == RenderBackendKind::Gl && !glAvailable) {
        error_ = "OpenGL rendering was asked for but the window has no GL context";
        log::Error(error_);
        return false;
    }
    backend_ = wantGl ? MakeGlRenderBackend() : MakeHeadlessRenderBackend();
    RenderDef used = def;
    // window->Gl() is read only when glAvailable is true, which also proves that window isn't
    // null.
    if (glAvailable) used.softwareGl = window->Gl().software;
    def_ = used;
    if (!backend_->Init(used, error_)) {
        log::Error("RenderDevice: " + error_);
        backend_.reset();
        return false;
    }
    // The tables must exist before CreateBuiltins runs, because its meshes, textures and materials
    // are stored in them like a caller's.
    res_ = std::make_unique<ResourceTables>();
    CreateBuiltins();
    return true;
}

// Order matters: GPU objects are released through the backend while the records naming them still
// exist, then the tables go, then the backend. Init and the destructor both call this, so it must
// also work with nothing set up.
void RenderDevice::Shutdown() {
    if (backend_ && res_) {
        res_->meshes.ForEach([&](MeshHandle, MeshRecord& m) {
            backend_->DestroyMesh(m.gpu);
            if (m.shadowGpu) backend_->DestroyMesh(m.shadowGpu);
            if (m.farGpu) backend_->DestroyMesh(m.farGpu);
        });
        res_->textures.ForEach([&](TextureHandle, TextureRecord& t) { backend_->DestroyTexture(t.gpu); });
    }
    // The atlas textures of these fonts were already released with the texture table above, so
    // dropping the slots is enough.
    fonts_ = {};
    retiredAtlases_.clear();
    res_.reset();
    backend_.reset();
    list_ = {};
    last_ = {};
    // Ends an open frame as well; the draw calls that test only inFrame_ rely on this before they
    // use res_.
    inFrame_ = false;
}

// A device without a backend counts as headless.
bool RenderDevice::IsHeadless() const { return !backend_ || backend_->IsHeadless(); }

void RenderDevice::CreateBuiltins() {
    TextureDef white;
    white.width = white.height = 1;
    white.pixels = {255, 255, 255, 255};
    white.mipmaps = false;
    white_ = CreateTexture(white);
    // Also kept in the tables, which are all the backend receives besides the draw list and the
    // stats.
    res_->white = white_;
    particle_ = CreateTexture(GenerateParticleTexture(64));
    emoji_ = CreateTexture(GenerateEmojiAtlas(128));
    splash_ = CreateTexture(GenerateSplashTexture(256, 7));
    circle_ = CreateTexture(GenerateCircleTexture(128, 0));
    ring_ = CreateTexture(GenerateCircleTexture(128, 0.22f));

    // Smooth shading carries the roundness; triangles cost more than pixels on software GL, so
    // each primitive has coarse versions for shadows and for when it is small on screen.
    auto lod = [&](const MeshData& mesh, const MeshData& coarse, float farBelowPixels) {
        // One coarse mesh serves as both shadow and far version. The lods hold plain pointers,
        // which may point at temporaries because CreateMesh reads them before it returns and keeps
        // none.
        return CreateMesh(mesh, {&coarse, &coarse, farBelowPixels});
    };
    primitives_[int(Primitive::Box)] = CreateMesh(GenBox());
    primitives_[int(Primitive::Sphere)] = lod(GenSphere(0.5f, 16, 10), GenSphere(0.5f, 8, 5), 40);
    primitives_[int(Primitive::Capsule)] = lod(GenCapsule(0.5f, 2.0f, 14, 3), GenCapsule(0.5f, 2.0f, 8, 1), 40);
    primitives_[int(Primitive::Cylinder)] = lod(GenCylinder(0.5f, 1.0f, 18), GenCylinder(0.5f, 1.0f, 8), 40);
    primitives_[int(Primitive::Plane)] = CreateMesh(GenPlane(1, 1, 1));
    primitives_[int(Primitive::Cone)] = lod(GenCone(0.5f, 1.0f, 18), GenCone(0.5f, 1.0f, 8), 40);

    // Figures are drawn many times per frame: keep their parts low-poly, with coarser stand-ins
    // for the shadow map and no shadows from the small details.
    using D = FigureDimensions;
    // Three levels each: near, far (a figure under ~200 px tall) and the shadow stand-in.
    auto figure = [&](FigureMesh m, const MeshData& near, const MeshData& far, const MeshData& shadow) {
        // The arguments go to CreateMesh in the order shadow, far, threshold, not in this lambda's
        // near, far, shadow order.
        figureMeshes_[int(m)] = CreateMesh(near, {&shadow, &far, 18});
    };
    MeshData coarseSphere = GenSphere(0.5f, 6, 4);
    figure(FigureMesh::Sphere, GenSphere(0.5f, 12, 8), GenSphere(0.5f, 8, 5), coarseSphere);
    figure(FigureMesh::SmallSphere, GenSphere(0.5f, 8, 5), GenSphere(0.5f, 5, 3), coarseSphere);
    figure(FigureMesh::Eye, GenSphere(0.5f, 6, 4), GenSphere(0.5f, 4, 2), coarseSphere);
    figure(FigureMesh::Torso, GenCapsule(0.18f, 0.56f, 10, 3), GenCapsule(0.18f, 0.56f, 7, 1),
           GenCapsule(0.18f, 0.56f, 6, 1));
    auto limb = [&](FigureMesh m, float radius, float length) {
        figure(m, LimbMesh(radius, length, 8, 2), LimbMesh(radius, length, 5, 1), LimbMesh(radius, length, 4, 1));
    };
    limb(FigureMesh::UpperArm, D::armRadius, D::upperArm);
    limb(FigureMesh::Forearm, D::armRadius * 0.92f, D::forearm);
    limb(FigureMesh::Thigh, D::legRadius, D::thigh);
    limb(FigureMesh::Shin, D::legRadius * 0.9f, D::shin);
    figure(FigureMesh::Box, GenBox(), GenBox(), GenBox());
    figure(FigureMesh::Cylinder, GenCylinder(0.5f, 1.0f, 12), GenCylinder(0.5f, 1.0f, 6), GenCylinder(0.5f, 1.0f, 6));
    // Two materials serve every figure, since part colours are passed as the tint of each
    // DrawMesh. They differ only in whether the part casts into the shadow map.
    figureMaterial_ = CreateMaterial({});
    MaterialDef detail;
    detail.castShadows = false;
    figureDetailMaterial_ = CreateMaterial(detail);
}

// --- resources ---

MeshHandle RenderDevice::CreateMesh(const MeshData& mesh, const MeshLods& lods) {
    if (!Ready()) return {};
    std::string why;
    if (!mesh.Validate(&why)) {
        log::Error("CreateMesh: " + why);
        return {};
    }
    MeshRecord r;
    r.gpu = backend_->CreateMesh(mesh);
    if (lods.shadow && lods.shadow->Validate()) r.shadowGpu = backend_->CreateMesh(*lods.shadow);
    if (lods.far && lods.far->Validate()) {
        r.farGpu = backend_->CreateMesh(*lods.far);
        r.farBelowPixels = lods.farBelowPixels;
    }
    Vec3 mn = mesh.boundsMin, mx = mesh.boundsMax;
    // Both corners at exactly zero means nobody computed the bounds. The mesh is const, so they
    // are computed on a copy.
    if (mn == Vec3{} && mx == Vec3{}) {
        MeshData copy = mesh;
        copy.ComputeBounds();
        mn = copy.boundsMin;
        mx = copy.boundsMax;
    }
    // The bounding sphere is the centre of the box with half its diagonal as radius: corners
    // (0,0,0) and (2,2,1) give centre (1,1,0.5) and radius 1.5.
    r.boundsCentre = (mn + mx) * 0.5f;
    r.boundsRadius = (mx - mn).Length() * 0.5f;
    r.indexCount = int(mesh.indices.size());
    return res_->meshes.Add(r);
}

// A stale handle is ignored. The record is removed last because r points into the table and must
// not be used after that.
void RenderDevice::DestroyMesh(MeshHandle mesh) {
    if (!Ready()) return;
    if (MeshRecord* r = res_->meshes.Get(mesh)) {
        backend_->DestroyMesh(r->gpu);
        if (r->shadowGpu) backend_->DestroyMesh(r->shadowGpu);
        if (r->farGpu) backend_->DestroyMesh(r->farGpu);
        res_->meshes.Remove(mesh);
    }
}

MeshHandle RenderDevice::PrimitiveMesh(Primitive p) const {
    int i = int(p);
    return i >= 0 && i < int(Primitive::Count) ? primitives_[i] : MeshHandle{};
}

TextureHandle RenderDevice::CreateTexture(const TextureDef& def) {
    if (!Ready()) return {};
    if (def.width <= 0 || def.height <= 0 || def.width > 8192 || def.height > 8192) {
        log::Error("CreateTexture: size " + std::to_string(def.width) + "x" + std::to_string(def.height) +
                   " is outside 1..8192");
        return {};
    }
    size_t bpp = def.format == TextureFormat::Alpha8 ? 1 : 4;
    // Empty pixels are allowed and skip this check. Otherwise the byte count must match exactly:
    // 64x64 needs 4096 bytes as Alpha8 and 16384 as RGBA8.
    if (!def.pixels.empty() && def.pixels.size() != size_t(def.width) * size_t(def.height) * bpp) {
        log::Error("CreateTexture: pixel data does not match the size and format");
        return {};
    }
    TextureRecord r;
    r.gpu = backend_->CreateTexture(def);
    r.width = def.width;
    r.height = def.height;
    r.format = def.format;
    return res_->textures.Add(r);
}

bool RenderDevice::UpdateTexture(TextureHandle texture, int x, int y, int w, int h, const uint8_t* pixels) {
    if (!Ready()) return false;
    TextureRecord* r = res_->textures.Get(texture);
    if (!r) {
        log::WarningOnce("update-texture-stale", "UpdateTexture: the texture does not exist");
        return false;
    }
    // The region must lie wholly inside the texture; it is rejected, not clipped. The pointer
    // carries no length, so the caller must supply enough bytes for w by h pixels in the format
    // the texture was created with.
    if (!pixels || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > r->width || y + h > r->height) {
        log::WarningOnce("update-texture-region", "UpdateTexture: region outside the texture or no pixels");
        return false;
    }
    backend_->UpdateTexture(r->gpu, r->format, x, y, w, h, pixels);
    return true;
}

void RenderDevice::DestroyTexture(TextureHandle texture) {
    if (!Ready()) return;
    if (TextureRecord* r = res_->textures.Get(texture)) {
        backend_->DestroyTexture(r->gpu);
        res_->textures.Remove(texture);
    }
}

PixelSize RenderDevice::TextureSize(TextureHandle texture) const {
    const TextureRecord* r = res_ ? res_->textures.Get(texture) : nullptr;
    return r ? PixelSize{r->width, r->height} : PixelSize{};
}

MaterialHandle RenderDevice::CreateMaterial(const MaterialDef& def) {
    if (!Ready()) return {};
    return res_->materials.Add({def});
}

// Draw items hold material handles, not copies, and are rendered at EndFrame. A change made in
// mid-frame therefore also reaches meshes already submitted in that frame.
bool RenderDevice::UpdateMaterial(MaterialHandle material, const MaterialDef& def) {
    MaterialRecord* r = res_ ? res_->materials.Get(material) : nullptr;
    if (!r) return false;
    r->def = def;
    return true;
}

// The pointer leads into the material table, so use it at once and don't keep it across calls that
// add or destroy materials.
const MaterialDef* RenderDevice::GetMaterial(MaterialHandle material) const {
    const MaterialRecord* r = res_ ? res_->materials.Get(material) : nullptr;
    return r ? &r->def : nullptr;
}

void RenderDevice::DestroyMaterial(MaterialHandle material) {
    if (res_) res_->materials.Remove(material);
}

// The Font may be shared with other users, while the slot's list of atlas textures belongs to this
// device. Needs no backend, but Init clears the slots, so fonts must be loaded after it.
FontHandle RenderDevice::LoadFont(const std::vector<std::string>& searchPaths) {
    std::shared_ptr<Font> font = SharedFont(searchPaths, &error_);
    if (!font) return {};
    FontSlot slot;
    slot.font = std::move(font);
    return fonts_.Add(std::move(slot));
}

Font* RenderDevice::GetFont(FontHandle font) {
    FontSlot* s = fonts_.Get(font);
    return s ? s->font.get() : nullptr;
}

Vec2 RenderDevice::MeasureText(FontHandle font, std::string_view text, float pixelSize) {
    Font* f = GetFont(font);
    return f ? f->MeasureText(text, pixelSize) : Vec2{};
}

// Finds or uploads the texture for an atlas. A known id returns at once; a new id first retires
// textures baked at the same size, then uploads. An empty handle makes DrawText draw nothing.
TextureHandle RenderDevice::FontAtlasTexture(FontHandle font, const FontAtlas& atlas) {
    FontSlot* s = fonts_.Get(font);
    if (!s) return {};
    for (const FontSlot::Atlas& a : s->atlases)
        if (a.id == atlas.id) return a.texture;
    // A size baked again (Latin-1 added) replaces its old texture, which text drawn earlier in
    // this frame still uses: it goes when the next frame begins.
    for (size_t i = 0; i < s->atlases.size();) {
        if (s->atlases[i].bakedSize == atlas.bakedPixelSize) {
            retiredAtlases_.push_back(s->atlases[i].texture);
            s->atlases.erase(s->atlases.begin() + long(i));
        } else {
            // Advances only when nothing was erased, since erasing moves the next entry into slot
            // i.
            ++i;
        }
    }
    TextureDef def;
    def.width = atlas.width;
    def.height = atlas.height;
    def.format = TextureFormat::Alpha8;
    // Once on the GPU the font keeps no copy; a later upload (another device) rasterises again.
    def.pixels = s->font->AtlasPixels(atlas, !IsHeadless());
    if (def.pixels.empty()) return {};
    // Text is drawn at most a baked step below the atlas size, so plain linear filtering serves
    // and mipmaps would only add a third to the atlas.
    def.mipmaps = false;
    TextureHandle tex = CreateTexture(def);
    s->atlases.push_back({atlas.id, atlas.bakedPixelSize, tex});
    return tex;
}

// --- frame ---

PlayArea PlayAreaFor(int drawableWidth, int drawableHeight, float maxAspect) {
    PlayArea a{0, 0, std::max(1, drawableWidth), std::max(1, drawableHeight)};
    // The half pixel of slack keeps rounding from trimming a drawable that already fits: 751x1001
    // at 0.75 has a limit of 750.75 and stays whole. 1920x1080 at 0.75 becomes 810 wide with x =
    // 555. A zero, negative, NaN or infinite limit means no limit.
    if (maxAspect > 0 && std::isfinite(maxAspect) && float(a.width) > float(a.height) * maxAspect + 0.5f) {
        int w = std::max(1, int(std::lround(float(a.height) * maxAspect)));
        a.x = (a.width - w) / 2;
        a.width = w;
    }
    return a;
}

PixelSize RenderDevice::ViewportSize() const { return list_.viewport; }

// Prefers the size taken by the latest BeginFrame, which EndFrame carries over, so a window resize
// shows here only once the next frame begins. Before the first frame it asks the window, or uses
// the headless size.
PlayArea RenderDevice::CurrentPlayArea() const {
    PixelSize d = list_.drawable.width > 0 ? list_.drawable
                  : window_ && window_->IsOpen()
                      ? window_->DrawableSize()
                      : PixelSize{std::max(1, def_.headlessWidth), std::max(1, def_.headlessHeight)};
    return PlayAreaFor(d.width, d.height, def_.maxAspect);
}

// Opens the frame that the draw calls append to. If the device isn't ready, inFrame_ stays false
// and those calls do nothing.
void RenderDevice::BeginFrame(const FrameDef& frame) {
    if (!Ready()) {
        log::WarningOnce("render-not-ready", "BeginFrame before the renderer was initialised; nothing is drawn");
        return;
    }
    if (inFrame_)
        log::WarningOnce("render-begin-twice", "BeginFrame called twice without EndFrame; the first frame is dropped");
    for (TextureHandle t : retiredAtlases_) DestroyTexture(t);
    retiredAtlases_.clear();
    // After the swap in EndFrame this list still holds the items of an older frame, so it must be
    // emptied before new ones arrive.
    list_.Clear();
    list_.frame = frame;
    list_.drawable = window_ && window_->IsOpen()
                         ? window_->DrawableSize()
                         : PixelSize{std::max(1, def_.headlessWidth), std::max(1, def_.headlessHeight)};
    PlayArea area = PlayAreaFor(list_.drawable.width, list_.drawable.height, def_.maxAspect);
    list_.viewport = {area.width, area.height};
    list_.areaX = area.x;
    list_.areaY = area.y;
    // Uses the play area, not the drawable, so the picture isn't stretched when the sides are left
    // to the surround.
    list_.camera = ComputeCameraMatrices(frame.camera, list_.viewport);
    inFrame_ = true;
}

void RenderDevice::BeginFrame(const RenderCamera& camera, const DirectionalLight& light, Color clearColor) {
    FrameDef f;
    f.camera = camera;
    f.light = light;
    f.clearColor = clearColor;
    BeginFrame(f);
}

void RenderDevice::DrawMesh(MeshHandle mesh, MaterialHandle material, const Mat4& model, Color tint) {
    if (!inFrame_ || !Ready()) return;
    if (!res_->meshes.Get(mesh) || !res_->materials.Get(material)) {
        log::WarningOnce("draw-mesh-stale", "DrawMesh: mesh or material does not exist; not drawn");
        return;
    }
    if (!Finite(model)) {
        log::WarningOnce("draw-mesh-nan", "DrawMesh: model matrix is not finite; not drawn");
        return;
    }
    list_.meshes.push_back({mesh, material, model, tint});
    list_.stats.meshDraws++;
}

void RenderDevice::DrawFigure(const FigureStyle& style, const FigurePose& pose, const Mat4& root) {
    if (!inFrame_ || !Ready()) return;
    FigureParts parts = BuildFigure(style, pose);
    bool blob = def_.figureShadows == FigureShadows::Blob;
    for (int i = 0; i < parts.count; ++i) {
        const FigurePart& p = parts.parts[size_t(i)];
        // With blob shadows every part takes the non-casting material, so a figure never darkens
        // the ground twice.
        DrawMesh(figureMeshes_[int(p.mesh)], p.castsShadow && !blob ? figureMaterial_ : figureDetailMaterial_,
                 root * p.transform, p.color);
    }
    if (blob && list_.frame.light.shadows) {
        // A soft dark disc on the ground under the pelvis, sized with the figure.
        Vec3 feet = root.MultiplyPoint({0, 0, 0});
        // The disc takes x and z from the pelvis but its height from the root's origin, so it
        // follows a lean or step in the pose yet stays on the ground in a jump.
        Vec3 pelvis =
            root.MultiplyPoint(Vec3{0, FigureDimensions::hipHeight, 0} * style.size + pose.rootOffset * style.size);
        // Reads the scale from the length of the root's X axis, so it assumes uniform scaling. A
        // root scaled by 2 with style.size 0.5 gives 1, a disc 0.85 m wide.
        float scale = Vec3{root.at(0, 0), root.at(1, 0), root.at(2, 0)}.Length() * style.size;
        DecalDraw d;
        d.texture = particle_;
        d.position = {pelvis.x, feet.y + 0.01f, pelvis.z};
        d.size = Vec2{0.85f, 0.85f} * scale;
        // The default shadowStrength of 0.55 gives an alpha of 0.385.
        d.color = {0, 0, 0, std::clamp(list_.frame.light.shadowStrength, 0.0f, 1.0f) * 0.7f};
        d.unlit = true;
        DrawDecal(d);
        // Takes back the count DrawDecal just added, so the statistic covers only decals the
        // caller asked for.
        list_.stats.decals--;
    }
    list_.stats.figures++;
}

void RenderDevice::DrawBillboard(const Billboard& billboard) {
    if (!inFrame_) return;
    Billboard b = billboard;
    // Stale handles get the particle as well as empty ones. res_ needs no check, because inFrame_
    // is set only on a ready device and Shutdown clears it.
    if (!res_->textures.Get(b.texture)) b.texture = particle_;
    list_.billboards.push_back(b);
    list_.stats.billboards++;
}

void RenderDevice::DrawEmoji(EmojiFace face, Vec3 position, float size, Color color) {
    Billboard b;
    b.texture = emoji_;
    b.uv = EmojiAtlasRect(face);
    b.position = position;
    b.size = {size, size};
    b.color = color;
    b.overlay = true;
    DrawBillboard(b);
}

void RenderDevice::DrawDecal(const DecalDraw& decal) {
    if (!inFrame_) return;
    DecalDraw d = decal;
    if (!res_->textures.Get(d.texture)) d.texture = splash_;
    // A normal shorter than 0.0001 gives no usable direction, so the decal is laid flat.
    if (d.normal.LengthSq() < 1e-8f) d.normal = Vec3::Up();
    list_.decals.push_back(d);
    list_.stats.decals++;
}

void RenderDevice::DrawUiQuad(const UiQuadDraw& quad) {
    if (!inFrame_) return;
    UiQuadDraw q = quad;
    // A stale handle therefore shows as a plain rectangle in the quad's colour.
    if (!res_->textures.Get(q.texture)) q.texture = white_;
    list_.ui.push_back(q);
    list_.stats.uiQuads++;
}

void RenderDevice::DrawUiQuad(Rect rect, TextureHandle texture, Rect uv, Color color, UiFillDraw fill, float rotation) {
    UiQuadDraw q;
    q.rect = rect;
    q.texture = texture;
    q.uv = uv;
    q.color = color;
    q.fill = fill;
    q.rotation = rotation;
    DrawUiQuad(q);
}

void RenderDevice::DrawText(const TextDraw& text) {
    if (!inFrame_) return;
    Font* font = GetFont(text.font);
    if (!font) {
        log::WarningOnce("draw-text-no-font", "DrawText: no font loaded; text is not drawn");
        return;
    }
    // Written as a negated comparison so that a NaN size is rejected too.
    if (text.text.empty() || !(text.pixelSize > 0.5f) || !std::isfinite(text.pixelSize)) return;
    Vec2 frac = AlignFraction(text.align);
    TextLayout layout = font->LayoutText(text.text, text.pixelSize, frac.x);
    if (!layout.atlas) return;
    TextureHandle atlas = FontAtlasTexture(text.font, *layout.atlas);
    if (!atlas) return;
    Vec2 origin = text.position - Vec2{layout.size.x * frac.x, layout.size.y * frac.y};
    bool turned = text.rotation != 0 && std::isfinite(text.rotation) && std::isfinite(text.rotationCentre.x) &&
                  std::isfinite(text.rotationCentre.y);
    auto emit = [&](Vec2 offset, Color color) {
        for (const GlyphQuad& g : layout.quads) {
            UiQuadDraw q;
            q.rect = {origin.x + offset.x + g.x0, origin.y + offset.y + g.y0, g.x1 - g.x0, g.y1 - g.y0};
            q.texture = atlas;
            q.uv = {g.u0, g.v0, g.u1 - g.u0, g.v1 - g.v0};
            q.color = color;
            if (turned && q.rect.width > 0 && q.rect.height > 0) {
                // Every glyph turns about the text's centre: its pivot, as a fraction of its own
                // rectangle, may lie well outside it.
                q.rotation = text.rotation;
                // With the text's centre at x = 200 and a glyph at x = 180 that is 10 wide, the
                // pivot is 2, two glyph widths from its left edge. The size test above avoids
                // dividing by zero for blank glyphs.
                q.pivot = {(text.rotationCentre.x - q.rect.x) / q.rect.width,
                           (text.rotationCentre.y - q.rect.y) / q.rect.height};
            }
            // Goes straight to the list instead of through DrawUiQuad: the atlas is already known
            // to exist, and the counts are added once per pass below.
            list_.ui.push_back(q);
        }
        list_.stats.uiQuads += int(layout.quads.size());
        list_.stats.glyphs += int(layout.quads.size());
    };
    if (text.shadowColor.a > 0) {
        if (text.outline > 0) {
            const float o = text.outline;
            // Eight copies around the text form the outline. The 0.7 puts the diagonal ones at
            // about the same distance as the straight ones (0.7 times the root of 2 is 0.99). Ten
            // glyphs with an outline thus cost 90 quads.
            const Vec2 ring[] = {{-o, 0},
                                 {o, 0},
                                 {0, -o},
                                 {0, o},
                                 {-o * 0.7f, -o * 0.7f},
                                 {o * 0.7f, -o * 0.7f},
                                 {-o * 0.7f, o * 0.7f},
                                 {o * 0.7f, o * 0.7f}};
            for (Vec2 r : ring) emit(r, text.shadowColor);
        } else {
            emit(text.shadowOffset, text.shadowColor);
        }
    }
    // Comes last so that the text lies over its shadow or outline.
    emit({0, 0}, text.color);
    list_.stats.texts++;
}

void RenderDevice::DrawText(FontHandle font, std::string_view text, Vec2 position, float pixelSize, Color color,
                            TextAlign align) {
    TextDraw t;
    t.font = font;
    t.text = std::string(text);
    t.position = position;
    t.pixelSize = pixelSize;
    t.color = color;
    t.align = align;
    DrawText(t);
}

void RenderDevice::EndFrame() {
    if (!inFrame_) {
        log::WarningOnce("render-end-without-begin", "EndFrame without BeginFrame; nothing drawn");
        return;
    }
    inFrame_ = false;
    if (!Ready()) return;
    // The backend works on a copy that starts with the counts gathered while drawing; the
    // completed copy is then stored in both places that report it.
    FrameStats stats = list_.stats;
    backend_->Render(list_, *res_, stats);
    list_.stats = stats;
    lastStats_ = stats;
    // last_ keeps the finished frame for WorldToScreen and ReadPixels. The sizes and camera are
    // copied back because ViewportSize and CurrentPlayArea read list_, which now holds an older
    // frame.
    std::swap(last_, list_);
    list_.viewport = last_.viewport;
    list_.drawable = last_.drawable;
    list_.areaX = last_.areaX;
    list_.areaY = last_.areaY;
    list_.camera = last_.camera;
}

// Projects with the open frame's camera, or the last finished one's between frames. The result is
// relative to the play area's top-left corner, without areaX and areaY. Points beside the view
// still return true, with coordinates outside the viewport.
bool RenderDevice::WorldToScreen(Vec3 p, Vec2& screen) const {
    const CameraMatrices& c = inFrame_ ? list_.camera : last_.camera;
    PixelSize vp = inFrame_ ? list_.viewport : last_.viewport;
    const Mat4& m = c.viewProjection;
    float x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
    float y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
    float w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
    // At or behind the camera plane the division would fail or mirror the point; `screen` is left
    // unchanged.
    if (w <= 1e-6f) return false;
    // Maps -1..1 to pixels and flips y: in an 810x1080 viewport, x/w = 0.5 and y/w = 0.5 land at
    // (607.5, 270).
    screen = {(x / w * 0.5f + 0.5f) * float(vp.width), (0.5f - y / w * 0.5f) * float(vp.height)};
    return true;
}

PixelImage RenderDevice::ReadPixels() {
    if (!Ready()) return {};
    // Asks for the whole drawable of the last finished frame, surround included, not only the play
    // area.
    return backend_->ReadPixels(last_.drawable);
}

bool RenderDevice::SaveScreenshotPng(const std::string& path) {
    PixelImage img = ReadPixels();
    if (img.Empty()) {
        error_ = "Screenshot: no pixels to save (the renderer is headless or no frame was drawn)";
        log::Error(error_);
        return false;
    }
    std::string why;
    if (!SavePng(img, path, &why)) {
        error_ = "Screenshot: " + why;
        log::Error(error_);
        return false;
    }
    log::Info("Screenshot saved: " + path);
    return true;
}

}  // namespace engine
