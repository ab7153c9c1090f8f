// Sprite: a picture asset — a rectangle of a texture with its pixel size, and optional borders
// for nine-slice drawing. Sprites are resources of kind "sprite", found by name:
//  1. the pictures drawn with code at start-up (BuiltinSpriteNames(): "circle", "rounded",
//     "star", "coin", "joystick_base", "joystick_knob", "silhouette", ...);
//  2. otherwise content/sprites/<name>.png.
// A field of type std::shared_ptr<Sprite> reads a sprite name (or null) from content; an unknown
// name does not fail the load: it logs one warning naming the file, the field and the object,
// and the image draws as a plain colour quad.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/field_codec_fwd.h"
#include "platform/core/resources.h"

namespace engine {

class World;

// Nine-slice borders in texture pixels.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

// Texture sub-rectangle in pixels, (x, y) the top-left corner, y down (texture rows).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Sprite {
public:
    static constexpr const char* kKind = "sprite";
    std::string name;
    std::shared_ptr<Texture> texture;
    PixelRect rect;
    SpriteBorder border;
    // Built-in pictures (drawn with code): the scale of their base size they were painted at;
    // 0 for pictures loaded from files.
    float paintedScale = 0;

    // The picture's pixel size.
    float width() const { return float(rect.width); }
    float height() const { return float(rect.height); }
    Vec2 size() const { return {width(), height()}; }
    // UV of rect: u0, v0 (top-left), u1, v1 (bottom-right), v down.
    void GetUv(float& u0, float& v0, float& u1, float& v1) const;

    // A sprite over a whole texture (or a part of it).
    static std::shared_ptr<Sprite> Create(std::string name, std::shared_ptr<Texture> texture, SpriteBorder border = {});
    static std::shared_ptr<Sprite> Create(std::string name, std::shared_ptr<Texture> texture, PixelRect rect,
                                          SpriteBorder border = {});
};

// The sprite of that name from the world's resource store (cached); null with the reason in
// `error` (which lists the built-in names).
std::shared_ptr<Sprite> LoadSprite(World& world, const std::string& name, std::string* error = nullptr);
// Registers the "sprite" resource kind with the world's store (done by LoadSprite on first use).
void RegisterSpriteKind(World& world);

// Lenient content codec: unknown names warn and read as none.
template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static std::string TypeName() { return "sprite name"; }
    static bool Read(const Json& j, std::shared_ptr<Sprite>& out, LoadContext& ctx);
};

}  // namespace engine
