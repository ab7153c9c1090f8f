// Sprites by name: the built-in pictures first, then PNG files under content/sprites/ (decoded
// with stb_image, compiled here with internal linkage).
#include "platform/ui/sprite.h"

#include <algorithm>
#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WRITE
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/procedural_sprites.h"

namespace engine {
namespace {

// Content pictures larger than this are refused rather than allocating without bound.
constexpr int kMaxSpriteSide = 4096;

// The character list has no slash or backslash, and ".." is refused even inside a name:
// "coin-2.big" passes, "a/b" and "a..b" do not. The ranges are spelled out so that the result does
// not depend on the locale.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    // A name, not a path: keeps lookups inside content/sprites/.
    return std::all_of(name.begin(), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '_' || c == '-' || c == '.';
                       }) &&
           name.find("..") == std::string::npos;
}

std::string KnownNames() {
    std::string s;
    for (auto& n : BuiltinSpriteNames()) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Returns null with the reason in error, or a sprite covering the whole picture with no borders.
// paintedScale keeps its default of 0, which marks a picture loaded from a file.
std::shared_ptr<Sprite> LoadPngSprite(const std::string& name, const std::string& path, std::string& error) {
    int w = 0, h = 0, comp = 0;
    // Reads only the header, so that the size limit below is checked before the pixels are decoded
    // and memory is allocated for them.
    if (!stbi_info(path.c_str(), &w, &h, &comp)) {
        error = "sprite \"" + name + "\": " + path + " is not a readable PNG";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > kMaxSpriteSide || h > kMaxSpriteSide) {
        error = "sprite \"" + name + "\": " + path + " is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels (at most " + std::to_string(kMaxSpriteSide) + " per side)";
        return nullptr;
    }
    // The final 4 makes stb_image convert to RGBA whatever the file holds; comp still receives the
    // file's own channel count and must not be used to size the buffer.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 4);
    if (!px) {
        error = "sprite \"" + name + "\": " + path + ": " +
                (stbi_failure_reason() ? stbi_failure_reason() : "decode failed");
        return nullptr;
    }
    auto tex = std::make_shared<Texture>();
    tex->name = name;
    tex->width = w;
    tex->height = h;
    // Four bytes per pixel, so a 512 x 256 picture copies 524288 bytes. The texture owns its copy,
    // which is why px can be freed just below.
    tex->rgba.assign(px, px + size_t(w) * size_t(h) * 4);
    tex->version = 1;
    stbi_image_free(px);
    return Sprite::Create(name, tex);
}

// The loader that RegisterSpriteKind() gives the store. Built-in names are tried first, so a
// built-in picture hides a PNG of the same name; the name is checked before it becomes part of a
// path.
std::shared_ptr<void> LoadSpriteResource(ResourceStore& store, const std::string& name, std::string& error) {
    if (auto s = MakeBuiltinSprite(name)) return s;
    if (!ValidName(name)) {
        error = "no sprite named \"" + name + "\" (built-in: " + KnownNames() + ")";
        return nullptr;
    }
    std::string path = store.Resolve("sprites/" + name + ".png");
    // With an error_code, a file system failure counts as "no such file" instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        auto s = LoadPngSprite(name, path, error);
        return s;
    }
    error = "no sprite named \"" + name + "\" (built-in: " + KnownNames() + "; or " + path + ")";
    return nullptr;
}

}  // namespace

void Sprite::GetUv(float& u0, float& v0, float& u1, float& v1) const {
    // Without a usable texture the full 0..1 range is returned, which avoids dividing by zero.
    if (!texture || texture->width <= 0 || texture->height <= 0) {
        u0 = v0 = 0;
        u1 = v1 = 1;
        return;
    }
    float tw = float(texture->width), th = float(texture->height);
    // For a 256 x 128 texture and the rectangle (64, 32, 128 x 64), u runs from 0.25 to 0.75 and
    // so does v.
    u0 = float(rect.x) / tw;
    v0 = float(rect.y) / th;
    u1 = float(rect.x + rect.width) / tw;
    v1 = float(rect.y + rect.height) / th;
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, std::shared_ptr<Texture> texture, SpriteBorder border) {
    PixelRect r;
    // The size must be read here, before the next line moves the texture pointer away. A null
    // texture leaves an empty rectangle.
    if (texture) r = {0, 0, texture->width, texture->height};
    return Create(std::move(name), std::move(texture), r, border);
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, std::shared_ptr<Texture> texture, PixelRect rect,
                                       SpriteBorder border) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    if (texture) {
        // Keep the rectangle inside the texture.
        rect.x = std::clamp(rect.x, 0, texture->width);
        rect.y = std::clamp(rect.y, 0, texture->height);
        // Depends on x being clamped already: with a texture 100 wide, x = 90 and width = 30 leave
        // a width of 10. It also keeps the upper bound from going negative, which std::clamp does
        // not allow.
        rect.width = std::clamp(rect.width, 0, texture->width - rect.x);
        rect.height = std::clamp(rect.height, 0, texture->height - rect.y);
    } else {
        rect = {};
    }
    s->texture = std::move(texture);
    s->rect = rect;
    s->border = border;
    return s;
}

void RegisterSpriteKind(World& world) { world.resources().RegisterKind(Sprite::kKind, LoadSpriteResource); }

std::shared_ptr<Sprite> LoadSprite(World& world, const std::string& name, std::string* error) {
    ResourceStore& store = world.resources();
    // Registering again is harmless and means no start-up step can be forgotten.
    if (!store.Has(Sprite::kKind, name)) RegisterSpriteKind(world);
    std::string err;
    auto p = store.Get(Sprite::kKind, name, err);
    if (!p) {
        if (error) *error = err;
        return nullptr;
    }
    // The store hands back an untyped pointer. The cast is valid because LoadSpriteResource,
    // registered for this kind, returns Sprite objects.
    return std::static_pointer_cast<Sprite>(p);
}

// Null clears the field and any other non-string is an error, but a name that cannot be loaded
// still returns true with out left null.
bool FieldCodec<std::shared_ptr<Sprite>>::Read(const Json& j, std::shared_ptr<Sprite>& out, LoadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_string()) return ctx.Error("expected " + TypeName() + " or null, found " + JsonTypeName(j));
    std::string name = j.get<std::string>();
    std::string err;
    out = ctx.world ? LoadSprite(*ctx.world, name, &err) : nullptr;
    if (!out) {
        // A missing picture should not take the whole layout down: warn and draw a plain quad.
        std::string object = ctx.self ? ctx.self->Path() : std::string("?");
        // The key joins the file and the field's position, so loading the same content again stays
        // quiet while another field with the same bad name gets its own warning.
        log::WarningOnce("ui-sprite:" + ctx.file + ctx.Pointer(),
                         ctx.file + ": " + ctx.Pointer() + ": " + object + ": " + err + "; drawn as a plain quad");
    }
    return true;
}

}  // namespace engine
