// The renderer: resources by handle, and a draw list submitted each frame.
//
//   renderer.Init(&window);                      // GL when the window has a context, else headless
//   renderer.BeginFrame(frame);                  // camera, light, clear colour
//   renderer.DrawMesh(mesh, material, model);    // ... figures, billboards, decals
//   renderer.DrawUiQuad(quad); renderer.DrawText(text);   // UI over the scene, in order
//   renderer.EndFrame();                         // draws everything (shadow pass, scene, UI)
//   renderer.SaveScreenshotPng("shot.png");      // optional, before the swap
//   window.SwapBuffers();
//
// The headless backend draws nothing but keeps the last frame's draw list and counts, so game
// tests can check what would be on screen. Bad handles draw nothing and log once.
//
// Cost model (software GL is the target to beat): triangles and instances cost on the main
// thread, pixels on the rasteriser threads. Meshes sharing mesh + material become one instanced
// draw; primitives and figure parts switch to coarse versions when small on screen; figures get
// blob shadows by default (RenderDef::figureShadows) so the shadow map holds only the props.
// Colours are sRGB as authored; lighting runs in a gamma-2 approximation of linear space.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font/font.h"
#include "platform/render/draw_list.h"
#include "platform/render/figure.h"
#include "platform/render/mesh_data.h"
#include "platform/render/procedural_textures.h"
#include "platform/render/render_types.h"

namespace engine {

class Window;
class RenderBackend;
struct ResourceTables;

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane, Cone, Count };

class RenderDevice {
public:
    RenderDevice();
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // Picks the backend: GL when `window` has a GL context (and def allows it), headless otherwise.
    // False with Error() set when GL was wanted but could not start (shaders, missing context).
    bool Init(Window* window, const RenderDef& def = {});
    void Shutdown();
    bool IsHeadless() const;
    const std::string& Error() const { return error_; }

    // --- resources ---
    // Invalid handle for a malformed mesh; `lods` optionally adds coarser versions for the
    // shadow map and for when the mesh is small on screen.
    MeshHandle CreateMesh(const MeshData& mesh, const MeshLods& lods = {});
    void DestroyMesh(MeshHandle mesh);
    MeshHandle PrimitiveMesh(Primitive primitive) const;  // shared unit-sized primitives
    TextureHandle CreateTexture(const TextureDef& def);
    // Replaces a w x h region at (x, y) (rows top to bottom, same format as the texture).
    bool UpdateTexture(TextureHandle texture, int x, int y, int w, int h, const uint8_t* pixels);
    void DestroyTexture(TextureHandle texture);
    PixelSize TextureSize(TextureHandle texture) const;
    MaterialHandle CreateMaterial(const MaterialDef& def);
    bool UpdateMaterial(MaterialHandle material, const MaterialDef& def);
    const MaterialDef* GetMaterial(MaterialHandle material) const;
    void DestroyMaterial(MaterialHandle material);
    // Loads a TrueType font from the first path that works; invalid handle + Error() naming the
    // paths when none does.
    FontHandle LoadFont(const std::vector<std::string>& searchPaths = DefaultFontPaths());
    Font* GetFont(FontHandle font);
    Vec2 MeasureText(FontHandle font, std::string_view text, float pixelSize);

    // Built-in textures made at Init.
    TextureHandle WhiteTexture() const { return white_; }
    TextureHandle ParticleTexture() const { return particle_; }
    TextureHandle EmojiAtlas() const { return emoji_; }
    TextureHandle SplashTexture() const { return splash_; }
    TextureHandle CircleTexture() const { return circle_; }
    TextureHandle RingTexture() const { return ring_; }

    // --- frame ---
    void BeginFrame(const FrameDef& frame);
    void BeginFrame(const RenderCamera& camera, const DirectionalLight& light, Color clearColor);
    void DrawMesh(MeshHandle mesh, MaterialHandle material, const Mat4& model, Color tint = Color::White());
    void DrawFigure(const FigureStyle& style, const FigurePose& pose, const Mat4& root);
    void DrawBillboard(const Billboard& billboard);
    void DrawEmoji(EmojiFace face, Vec3 position, float size, Color color = Color::White());
    void DrawDecal(const DecalDraw& decal);
    void DrawUiQuad(const UiQuadDraw& quad);
    void DrawUiQuad(Rect rect, TextureHandle texture, Rect uv, Color color, UiFillDraw fill = {}, float rotation = 0);
    void DrawText(const TextDraw& text);
    void DrawText(FontHandle font, std::string_view text, Vec2 position, float pixelSize, Color color,
                  TextAlign align = TextAlign::TopLeft);
    void EndFrame();

    PixelSize ViewportSize() const;  // play-area pixels of the current frame
    // Where the play area sits in the window's drawable (the whole of it unless the window is
    // wider than RenderDef::maxAspect); window pointer positions minus (x, y) are play-area pixels.
    PlayArea CurrentPlayArea() const;
    const CameraMatrices& CameraInfo() const { return list_.camera; }
    // World point to drawable pixels (top-left origin); false when behind the camera.
    bool WorldToScreen(Vec3 world, Vec2& screen) const;
    const FrameStats& LastFrameStats() const { return lastStats_; }
    const DrawList& LastFrame() const { return last_; }  // the previous frame's submissions

    // The frame just drawn (call after EndFrame, before SwapBuffers); empty when headless.
    PixelImage ReadPixels();
    bool SaveScreenshotPng(const std::string& path);

private:
    bool Ready() const { return backend_ != nullptr; }
    TextureHandle FontAtlasTexture(FontHandle font, const FontAtlas& atlas);
    void CreateBuiltins();

    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<ResourceTables> res_;
    Window* window_ = nullptr;
    RenderDef def_;
    std::string error_;
    DrawList list_, last_;
    FrameStats lastStats_;
    bool inFrame_ = false;

    MeshHandle primitives_[int(Primitive::Count)];
    MeshHandle figureMeshes_[int(FigureMesh::Count)];
    MaterialHandle figureMaterial_, figureDetailMaterial_;
    TextureHandle white_, particle_, emoji_, splash_, circle_, ring_;

    struct FontSlot {
        std::shared_ptr<Font> font;  // shared with the UI's text layout
        struct Atlas {
            uint32_t id = 0;  // the font's atlas id (a re-baked atlas gets a new one)
            int bakedSize = 0;
            TextureHandle texture;
        };
        std::vector<Atlas> atlases;
    };
    HandlePool<FontSlot, FontTag> fonts_;
    std::vector<TextureHandle> retiredAtlases_;  // replaced font atlases, freed at the next frame
};

}  // namespace engine
