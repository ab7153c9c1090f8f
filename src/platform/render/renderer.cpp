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

MeshData LimbMesh(float radius, float length, int segments, int rings) {
    // A capsule hanging from its joint: the top cap's centre sits at the origin.
    MeshData m = GenCapsule(radius, length + 2 * radius, segments, rings);
    for (Vertex& v : m.vertices) v.position.y -= length * 0.5f;
    m.ComputeBounds();
    return m;
}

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
    return {0, 0};
}

bool Finite(const Mat4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

CameraMatrices ComputeCameraMatrices(const Camera& cam, PixelSize viewport) {
    CameraMatrices c;
    float aspect = viewport.height > 0 ? float(viewport.width) / float(viewport.height) : 1.0f;
    if (cam.useMatrices) {
        c.view = cam.view;
        c.projection = cam.projection;
    } else {
        float nearZ = std::max(1e-3f, cam.nearZ);
        float farZ = std::max(nearZ * 1.01f, cam.farZ);
        float fov = std::clamp(cam.fovY, 1.0f, 179.0f);
        c.view = Mat4::View(cam.position, cam.rotation);
        c.projection = Mat4::Perspective(fov, aspect, nearZ, farZ);
    }
    c.viewProjection = c.projection * c.view;
    Mat4 inv = c.view.Inverse();
    c.right = Vec3{inv.at(0, 0), inv.at(1, 0), inv.at(2, 0)}.Normalized();
    c.up = Vec3{inv.at(0, 1), inv.at(1, 1), inv.at(2, 1)}.Normalized();
    c.forward = Vec3{inv.at(0, 2), inv.at(1, 2), inv.at(2, 2)}.Normalized();
    c.position = {inv.at(0, 3), inv.at(1, 3), inv.at(2, 3)};
    return c;
}

Renderer::Renderer() = default;
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(Window* window, const RenderDef& def) {
    Shutdown();
    def_ = def;
    window_ = window;
    error_.clear();
    bool glAvailable = window && window->HasGl();
    bool wantGl = def.backend == RenderBackendKind::Gl || (def.backend == RenderBackendKind::Auto && glAvailable);
    if (def.backend == RenderBackendKind::Gl && !glAvailable) {
        error_ = "OpenGL rendering was asked for but the window has no GL context";
        log::Error(error_);
        return false;
    }
    backend_ = wantGl ? MakeGlRenderBackend() : MakeHeadlessRenderBackend();
    if (!backend_->Init(def, error_)) {
        log::Error("Renderer: " + error_);
        backend_.reset();
        return false;
    }
    res_ = std::make_unique<ResourceTables>();
    CreateBuiltins();
    return true;
}

void Renderer::Shutdown() {
    if (backend_ && res_) {
        res_->meshes.ForEach([&](MeshHandle, MeshRecord& m) {
            backend_->DestroyMesh(m.gpu);
            if (m.shadowGpu) backend_->DestroyMesh(m.shadowGpu);
        });
        res_->textures.ForEach([&](TextureHandle, TextureRecord& t) { backend_->DestroyTexture(t.gpu); });
    }
    fonts_ = {};
    res_.reset();
    backend_.reset();
    list_ = {};
    last_ = {};
    inFrame_ = false;
}

bool Renderer::IsHeadless() const { return !backend_ || backend_->IsHeadless(); }

void Renderer::CreateBuiltins() {
    TextureDef white;
    white.width = white.height = 1;
    white.pixels = {255, 255, 255, 255};
    white.mipmaps = false;
    white_ = CreateTexture(white);
    res_->white = white_;
    particle_ = CreateTexture(GenerateParticleTexture(64));
    emoji_ = CreateTexture(GenerateEmojiAtlas(128));
    splash_ = CreateTexture(GenerateSplashTexture(256, 7));
    circle_ = CreateTexture(GenerateCircleTexture(128, 0));
    ring_ = CreateTexture(GenerateCircleTexture(128, 0.22f));

    primitives_[int(Primitive::Box)] = CreateMesh(GenBox());
    primitives_[int(Primitive::Sphere)] = CreateMesh(GenSphere(0.5f, 20, 14));
    primitives_[int(Primitive::Capsule)] = CreateMesh(GenCapsule(0.5f, 2.0f, 16, 5));
    primitives_[int(Primitive::Cylinder)] = CreateMesh(GenCylinder(0.5f, 1.0f, 20));
    primitives_[int(Primitive::Plane)] = CreateMesh(GenPlane(1, 1, 1));
    primitives_[int(Primitive::Cone)] = CreateMesh(GenCone(0.5f, 1.0f, 20));

    // Figures are drawn many times per frame: keep their parts low-poly, with coarser stand-ins
    // for the shadow map and no shadows from the small details.
    using D = FigureDimensions;
    auto figure = [&](FigureMesh m, const MeshData& mesh, const MeshData& proxy) {
        figureMeshes_[int(m)] = CreateMesh(mesh, &proxy);
    };
    MeshData coarseSphere = GenSphere(0.5f, 6, 4);
    figure(FigureMesh::Sphere, GenSphere(0.5f, 12, 8), coarseSphere);
    figure(FigureMesh::SmallSphere, GenSphere(0.5f, 8, 5), coarseSphere);
    figure(FigureMesh::Eye, GenSphere(0.5f, 6, 4), coarseSphere);
    figure(FigureMesh::Torso, GenCapsule(0.18f, 0.56f, 10, 3), GenCapsule(0.18f, 0.56f, 6, 1));
    figure(FigureMesh::UpperArm, LimbMesh(D::armRadius, D::upperArm, 7, 2), LimbMesh(D::armRadius, D::upperArm, 5, 1));
    figure(FigureMesh::Forearm, LimbMesh(D::armRadius * 0.92f, D::forearm, 7, 2),
           LimbMesh(D::armRadius * 0.92f, D::forearm, 5, 1));
    figure(FigureMesh::Thigh, LimbMesh(D::legRadius, D::thigh, 7, 2), LimbMesh(D::legRadius, D::thigh, 5, 1));
    figure(FigureMesh::Shin, LimbMesh(D::legRadius * 0.9f, D::shin, 7, 2), LimbMesh(D::legRadius * 0.9f, D::shin, 5, 1));
    figure(FigureMesh::Box, GenBox(), GenBox());
    figure(FigureMesh::Cylinder, GenCylinder(0.5f, 1.0f, 10), GenCylinder(0.5f, 1.0f, 6));
    figureMaterial_ = CreateMaterial({});
    MaterialDef detail;
    detail.castShadows = false;
    figureDetailMaterial_ = CreateMaterial(detail);
}

// --- resources ---

MeshHandle Renderer::CreateMesh(const MeshData& mesh, const MeshData* shadowProxy) {
    if (!Ready()) return {};
    std::string why;
    if (!mesh.Validate(&why)) {
        log::Error("CreateMesh: " + why);
        return {};
    }
    MeshRecord r;
    r.gpu = backend_->CreateMesh(mesh);
    if (shadowProxy && shadowProxy->Validate()) r.shadowGpu = backend_->CreateMesh(*shadowProxy);
    Vec3 mn = mesh.boundsMin, mx = mesh.boundsMax;
    if (mn == Vec3{} && mx == Vec3{}) {
        MeshData copy = mesh;
        copy.ComputeBounds();
        mn = copy.boundsMin;
        mx = copy.boundsMax;
    }
    r.boundsCentre = (mn + mx) * 0.5f;
    r.boundsRadius = (mx - mn).Length() * 0.5f;
    r.indexCount = int(mesh.indices.size());
    return res_->meshes.Add(r);
}

void Renderer::DestroyMesh(MeshHandle mesh) {
    if (!Ready()) return;
    if (MeshRecord* r = res_->meshes.Get(mesh)) {
        backend_->DestroyMesh(r->gpu);
        if (r->shadowGpu) backend_->DestroyMesh(r->shadowGpu);
        res_->meshes.Remove(mesh);
    }
}

MeshHandle Renderer::PrimitiveMesh(Primitive p) const {
    int i = int(p);
    return i >= 0 && i < int(Primitive::Count) ? primitives_[i] : MeshHandle{};
}

TextureHandle Renderer::CreateTexture(const TextureDef& def) {
    if (!Ready()) return {};
    if (def.width <= 0 || def.height <= 0 || def.width > 8192 || def.height > 8192) {
        log::Error("CreateTexture: size " + std::to_string(def.width) + "x" + std::to_string(def.height) +
                   " is outside 1..8192");
        return {};
    }
    size_t bpp = def.format == TextureFormat::Alpha8 ? 1 : 4;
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

bool Renderer::UpdateTexture(TextureHandle texture, int x, int y, int w, int h, const uint8_t* pixels) {
    if (!Ready()) return false;
    TextureRecord* r = res_->textures.Get(texture);
    if (!r) {
        log::WarningOnce("update-texture-stale", "UpdateTexture: the texture does not exist");
        return false;
    }
    if (!pixels || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > r->width || y + h > r->height) {
        log::WarningOnce("update-texture-region", "UpdateTexture: region outside the texture or no pixels");
        return false;
    }
    backend_->UpdateTexture(r->gpu, r->format, x, y, w, h, pixels);
    return true;
}

void Renderer::DestroyTexture(TextureHandle texture) {
    if (!Ready()) return;
    if (TextureRecord* r = res_->textures.Get(texture)) {
        backend_->DestroyTexture(r->gpu);
        res_->textures.Remove(texture);
    }
}

PixelSize Renderer::TextureSize(TextureHandle texture) const {
    const TextureRecord* r = res_ ? res_->textures.Get(texture) : nullptr;
    return r ? PixelSize{r->width, r->height} : PixelSize{};
}

MaterialHandle Renderer::CreateMaterial(const MaterialDef& def) {
    if (!Ready()) return {};
    return res_->materials.Add({def});
}

bool Renderer::UpdateMaterial(MaterialHandle material, const MaterialDef& def) {
    MaterialRecord* r = res_ ? res_->materials.Get(material) : nullptr;
    if (!r) return false;
    r->def = def;
    return true;
}

const MaterialDef* Renderer::GetMaterial(MaterialHandle material) const {
    const MaterialRecord* r = res_ ? res_->materials.Get(material) : nullptr;
    return r ? &r->def : nullptr;
}

void Renderer::DestroyMaterial(MaterialHandle material) {
    if (res_) res_->materials.Remove(material);
}

FontHandle Renderer::LoadFont(const std::vector<std::string>& searchPaths) {
    auto font = std::make_unique<Font>();
    if (!font->Load(searchPaths)) {
        error_ = font->Error();
        return {};
    }
    FontSlot slot;
    slot.font = std::move(font);
    return fonts_.Add(std::move(slot));
}

Font* Renderer::GetFont(FontHandle font) {
    FontSlot* s = fonts_.Get(font);
    return s ? s->font.get() : nullptr;
}

Vec2 Renderer::MeasureText(FontHandle font, std::string_view text, float pixelSize) {
    Font* f = GetFont(font);
    return f ? f->MeasureText(text, pixelSize) : Vec2{};
}

TextureHandle Renderer::FontAtlasTexture(FontHandle font, const FontAtlas& atlas) {
    FontSlot* s = fonts_.Get(font);
    if (!s) return {};
    for (auto& [id, tex] : s->atlases)
        if (id == atlas.id) return tex;
    TextureDef def;
    def.width = atlas.width;
    def.height = atlas.height;
    def.format = TextureFormat::Alpha8;
    def.pixels = atlas.alpha;
    def.mipmaps = true;
    TextureHandle tex = CreateTexture(def);
    s->atlases.push_back({atlas.id, tex});
    return tex;
}

// --- frame ---

PixelSize Renderer::ViewportSize() const { return list_.viewport; }

void Renderer::BeginFrame(const FrameDef& frame) {
    if (inFrame_) log::WarningOnce("render-begin-twice", "BeginFrame called twice without EndFrame; the first frame is dropped");
    list_.Clear();
    list_.frame = frame;
    list_.viewport = window_ && window_->IsOpen() ? window_->DrawableSize()
                                                 : PixelSize{std::max(1, def_.headlessWidth), std::max(1, def_.headlessHeight)};
    list_.camera = ComputeCameraMatrices(frame.camera, list_.viewport);
    inFrame_ = true;
}

void Renderer::BeginFrame(const Camera& camera, const DirectionalLight& light, Color clearColor) {
    FrameDef f;
    f.camera = camera;
    f.light = light;
    f.clearColor = clearColor;
    BeginFrame(f);
}

void Renderer::DrawMesh(MeshHandle mesh, MaterialHandle material, const Mat4& model, Color tint) {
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

void Renderer::DrawFigure(const FigureStyle& style, const FigurePose& pose, const Mat4& root) {
    if (!inFrame_ || !Ready()) return;
    FigureParts parts = BuildFigure(style, pose);
    for (int i = 0; i < parts.count; ++i) {
        const FigurePart& p = parts.parts[size_t(i)];
        DrawMesh(figureMeshes_[int(p.mesh)], p.castsShadow ? figureMaterial_ : figureDetailMaterial_,
                 root * p.transform, p.color);
    }
    list_.stats.figures++;
}

void Renderer::DrawBillboard(const Billboard& billboard) {
    if (!inFrame_) return;
    Billboard b = billboard;
    if (!res_->textures.Get(b.texture)) b.texture = particle_;
    list_.billboards.push_back(b);
    list_.stats.billboards++;
}

void Renderer::DrawEmoji(EmojiFace face, Vec3 position, float size, Color color) {
    Billboard b;
    b.texture = emoji_;
    b.uv = EmojiAtlasRect(face);
    b.position = position;
    b.size = {size, size};
    b.color = color;
    b.overlay = true;
    DrawBillboard(b);
}

void Renderer::DrawDecal(const Decal& decal) {
    if (!inFrame_) return;
    Decal d = decal;
    if (!res_->textures.Get(d.texture)) d.texture = splash_;
    if (d.normal.LengthSq() < 1e-8f) d.normal = Vec3::Up();
    list_.decals.push_back(d);
    list_.stats.decals++;
}

void Renderer::DrawUiQuad(const UiQuad& quad) {
    if (!inFrame_) return;
    UiQuad q = quad;
    if (!res_->textures.Get(q.texture)) q.texture = white_;
    list_.ui.push_back(q);
    list_.stats.uiQuads++;
}

void Renderer::DrawUiQuad(Rect rect, TextureHandle texture, Rect uv, Color color, UiFill fill, float rotation) {
    UiQuad q;
    q.rect = rect;
    q.texture = texture;
    q.uv = uv;
    q.color = color;
    q.fill = fill;
    q.rotation = rotation;
    DrawUiQuad(q);
}

void Renderer::DrawText(const TextDraw& text) {
    if (!inFrame_) return;
    Font* font = GetFont(text.font);
    if (!font) {
        log::WarningOnce("draw-text-no-font", "DrawText: no font loaded; text is not drawn");
        return;
    }
    if (text.text.empty() || !(text.pixelSize > 0.5f) || !std::isfinite(text.pixelSize)) return;
    Vec2 frac = AlignFraction(text.align);
    TextLayout layout = font->LayoutText(text.text, text.pixelSize, frac.x);
    if (!layout.atlas) return;
    TextureHandle atlas = FontAtlasTexture(text.font, *layout.atlas);
    if (!atlas) return;
    Vec2 origin = text.position - Vec2{layout.size.x * frac.x, layout.size.y * frac.y};
    auto emit = [&](Vec2 offset, Color color) {
        for (const GlyphQuad& g : layout.quads) {
            UiQuad q;
            q.rect = {origin.x + offset.x + g.x0, origin.y + offset.y + g.y0, g.x1 - g.x0, g.y1 - g.y0};
            q.texture = atlas;
            q.uv = {g.u0, g.v0, g.u1 - g.u0, g.v1 - g.v0};
            q.color = color;
            list_.ui.push_back(q);
        }
        list_.stats.uiQuads += int(layout.quads.size());
        list_.stats.glyphs += int(layout.quads.size());
    };
    if (text.shadowColor.a > 0) {
        if (text.outline > 0) {
            const float o = text.outline;
            const Vec2 ring[] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o * 0.7f, -o * 0.7f}, {o * 0.7f, -o * 0.7f},
                                 {-o * 0.7f, o * 0.7f}, {o * 0.7f, o * 0.7f}};
            for (Vec2 r : ring) emit(r, text.shadowColor);
        } else {
            emit(text.shadowOffset, text.shadowColor);
        }
    }
    emit({0, 0}, text.color);
    list_.stats.texts++;
}

void Renderer::DrawText(FontHandle font, std::string_view text, Vec2 position, float pixelSize, Color color,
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

void Renderer::EndFrame() {
    if (!inFrame_) {
        log::WarningOnce("render-end-without-begin", "EndFrame without BeginFrame; nothing drawn");
        return;
    }
    inFrame_ = false;
    if (!Ready()) return;
    FrameStats stats = list_.stats;
    backend_->Render(list_, *res_, stats);
    list_.stats = stats;
    lastStats_ = stats;
    std::swap(last_, list_);
    list_.viewport = last_.viewport;
    list_.camera = last_.camera;
}

bool Renderer::WorldToScreen(Vec3 p, Vec2& screen) const {
    const CameraMatrices& c = inFrame_ ? list_.camera : last_.camera;
    PixelSize vp = inFrame_ ? list_.viewport : last_.viewport;
    const Mat4& m = c.viewProjection;
    float x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
    float y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
    float w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
    if (w <= 1e-6f) return false;
    screen = {(x / w * 0.5f + 0.5f) * float(vp.width), (0.5f - y / w * 0.5f) * float(vp.height)};
    return true;
}

Image Renderer::ReadPixels() {
    if (!Ready()) return {};
    return backend_->ReadPixels(last_.viewport);
}

bool Renderer::SaveScreenshotPng(const std::string& path) {
    Image img = ReadPixels();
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
