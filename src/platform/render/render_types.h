// Plain data the renderer is fed with: cameras, lights, resource definitions and the per-frame
// draw items. Colours are sRGB as authored (the shaders light in linear space). World units are
// metres, UI units are drawable pixels with the origin at the top-left corner, angles degrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/render/handles.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
};

// Either explicit matrices or a position/rotation/field of view; the aspect comes from the
// drawable size.
struct RenderCamera {
    Vec3 position{0, 1.6f, -5};
    Quat rotation;    // forward is +Z of this rotation
    float fovY = 60;  // degrees, vertical
    float nearZ = 0.1f, farZ = 200;
    bool useMatrices = false;
    Mat4 view, projection;
};

struct DirectionalLight {
    Vec3 direction{-0.4f, -1.0f, 0.55f};  // the way the light travels (from the sun down to the scene)
    Color color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    Color ambient{0.72f, 0.78f, 0.9f};        // sky half of the hemispheric ambient
    Color groundAmbient{0.55f, 0.5f, 0.48f};  // ground half
    float ambientIntensity = 0.55f;
    bool shadows = true;
    float shadowStrength = 0.55f;  // 0 = no darkening, 1 = black shadows
    float shadowDistance = 30;     // metres from the camera covered by the shadow map
};

struct FrameDef {
    RenderCamera camera;
    DirectionalLight light;
    Color clearColor{0.93f, 0.9f, 0.88f};
    Color surroundColor{0.17f, 0.16f, 0.2f};  // the window around a play area narrower than it
};

// The play area of a drawable: all of it up to `maxAspect` (width / height; 0 = no limit), a
// centred rectangle of that aspect and the full height in a wider one (a portrait game in a
// landscape window). `x`, `y` top-left, drawable pixels.
struct PlayArea {
    int x = 0, y = 0, width = 0, height = 0;
};
PlayArea PlayAreaFor(int drawableWidth, int drawableHeight, float maxAspect);

enum class TextureFormat { RGBA8, Alpha8 };
enum class TextureFilter { Linear, Nearest };

struct TextureDef {
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::RGBA8;
    std::vector<uint8_t> pixels;  // rows top to bottom; empty = transparent black
    TextureFilter filter = TextureFilter::Linear;
    bool mipmaps = true;
    bool repeat = false;  // wrap (repeat) instead of clamping at the edges
};

struct MaterialDef {
    Color baseColor = Color::White();
    TextureHandle texture;  // none = white
    Color emissive = Color::Black();
    bool unlit = false;
    bool transparent = false;  // alpha blended, drawn after opaque things, back to front
    bool doubleSided = false;
    bool castShadows = true;
    // Painted: `texture` is a paint layer (its alpha is the paint's cover) laid over `paintBase`,
    // the colour of the surface under it; baseColor should then be white.
    bool painted = false;
    Color paintBase = Color::White();
};

enum class FillType { None, Horizontal, Vertical, Radial, Radial90, Radial180 };

// Like a filled UI image: `amount` 0..1 of the quad stays visible. Origins: horizontal
// 0 = left, 1 = right; vertical 0 = bottom, 1 = top; radial (a full turn about the centre)
// 0 = bottom, 1 = right, 2 = top, 3 = left (where the sweep starts); radial 90 (about a
// corner) 0 = bottom-left, 1 = top-left, 2 = top-right, 3 = bottom-right; radial 180 (about
// an edge's middle) 0 = bottom, 1 = left, 2 = top, 3 = right. A clockwise quarter or half
// sweep starts at the edge it reaches last counter-clockwise.
struct UiFillDraw {
    FillType type = FillType::None;
    float amount = 1;
    int origin = 0;
    bool clockwise = true;
};

struct UiQuadDraw {
    Rect rect;              // pixels, top-left origin
    TextureHandle texture;  // none = flat colour
    Rect uv{0, 0, 1, 1};    // texture sub-rectangle, v down
    Color color = Color::White();
    UiFillDraw fill;
    float rotation = 0;      // degrees, clockwise on screen, around the pivot
    Vec2 pivot{0.5f, 0.5f};  // fraction of the rect
};

// Which corner/edge of the text block sits on the given position.
enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct TextDraw {
    FontHandle font;
    std::string text;      // UTF-8, '\n' breaks lines
    Vec2 position;         // pixels
    float pixelSize = 32;  // em size in pixels
    Color color = Color::White();
    TextAlign align = TextAlign::TopLeft;
    Color shadowColor = Color::Clear();  // drawn first when its alpha > 0
    Vec2 shadowOffset{2, 3};
    float outline = 0;    // pixels; drawn in shadowColor around the glyphs
    float rotation = 0;   // degrees, clockwise on screen, about rotationCentre
    Vec2 rotationCentre;  // pixels (the shadow turns with the text)
};

struct Billboard {
    TextureHandle texture;  // none = the soft round particle
    Rect uv{0, 0, 1, 1};    // atlas rectangle, v down
    Vec3 position;          // centre, world
    Vec2 size{0.3f, 0.3f};  // metres
    Color color = Color::White();
    float rotation = 0;    // degrees in the screen plane
    bool overlay = false;  // drawn over the scene (no depth test), e.g. emoji above heads
};

// A textured quad laid on a surface (paint splashes): centred on `position`, facing along `normal`.
struct DecalDraw {
    TextureHandle texture;
    Rect uv{0, 0, 1, 1};
    Vec3 position;
    Vec3 normal{0, 1, 0};
    Vec2 size{1, 1};     // metres
    float rotation = 0;  // degrees around the normal
    Color color = Color::White();
    bool unlit = false;  // true: the colour as given (blob shadows); false: lit like the ground
};

// RGBA8 pixels, rows top to bottom.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
};

enum class RenderBackendKind { Auto, Gl, Headless };

// How figures cast shadows: a soft blob decal under each (cheap) or into the shadow map.
enum class FigureShadows { Blob, Map };

struct RenderDef {
    RenderBackendKind backend = RenderBackendKind::Auto;  // Auto: GL when the window has a context
    int shadowMapSize = 1024;
    FigureShadows figureShadows = FigureShadows::Blob;
    int headlessWidth = 540, headlessHeight = 960;  // used when there is no window
    // The 3D scene is drawn at this fraction of the drawable size and scaled up (the UI stays
    // sharp at full size). 0 picks automatically: full size on a GPU; on a software rasteriser,
    // small enough that the scene stays near 1.2 million pixels.
    float sceneScale = 0;
    // The widest play area (width / height); a wider drawable shows it centred with the sides
    // in the frame's surround colour. 3:4 by default: the game is portrait, a tablet shows it
    // whole and a landscape window shows a tablet-shaped area. 0: the whole drawable.
    float maxAspect = 0.75f;
    bool softwareGl = false;  // set by the renderer from the window
};

// What one frame asked for; the headless backend keeps these so tests can assert on them.
struct FrameStats {
    int meshDraws = 0;    // DrawMesh calls, including figure parts
    int meshBatches = 0;  // instanced draw calls they became
    int shadowCasters = 0;
    int figures = 0;
    int billboards = 0;
    int decals = 0;
    int uiQuads = 0;  // including glyphs
    int texts = 0;
    int glyphs = 0;
    int drawCalls = 0;  // GL draw calls issued (0 headless)
};

}  // namespace engine
