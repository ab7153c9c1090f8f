// TrueType fonts on the CPU: load a .ttf, bake glyph atlases per pixel size on demand
// (stb_truetype packing), measure and lay out UTF-8 text. The renderer uploads the atlases and
// draws the quads; this piece never touches GL, so the UI can measure text in headless runs.
//
// Pixel size is the em size in pixels (like a CSS font size). Atlases are baked at a few fixed
// sizes and scaled to the size asked for, so animated text (punch-scaled counters) does not bake
// a new atlas every frame. An atlas holds ASCII and the UI's symbols until a text at its size
// needs a Latin-1 letter; it is then baked again with them (under a new atlas id).
// Coordinates: x right, y down, pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace engine {

// Where the game looks for its fonts, first match wins.
std::vector<std::string> DefaultFontPaths(bool bold = false);

struct FontAtlas {
    int width = 0, height = 0;
    int bakedPixelSize = 0;
    std::vector<uint8_t> alpha;  // coverage, one byte per texel, rows top to bottom; empty once
                                 // released after upload (Font::AtlasPixels brings it back)
    uint32_t id = 0;             // unique per atlas in the process; lets the renderer cache uploads
};

struct GlyphQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels relative to the text's top-left corner
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas UV
};

struct TextLayout {
    const FontAtlas* atlas = nullptr;
    std::vector<GlyphQuad> quads;
    std::vector<float> lineWidths;  // one per line
    Vec2 size;                      // width of the widest line, line count * line height
    float lineHeight = 0;
    float ascent = 0;
};

class Font {
public:
    Font();
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

    // Loads the first file of `searchPaths` that exists and parses; false with Error() naming
    // every path searched otherwise.
    bool Load(const std::vector<std::string>& searchPaths);
    bool LoadFromMemory(std::vector<uint8_t> ttf, const std::string& name);
    bool IsLoaded() const;
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

    float LineHeight(float pixelSize) const;
    float Ascent(float pixelSize) const;
    Vec2 MeasureText(std::string_view utf8, float pixelSize);
    // Glyph quads for `utf8`; lines split at '\n' and each is placed by `alignX` (0 left,
    // 0.5 centred, 1 right) within the widest line.
    TextLayout LayoutText(std::string_view utf8, float pixelSize, float alignX = 0);
    // The atlas that serves `pixelSize` (baked on first use); null when no font is loaded.
    const FontAtlas* AtlasFor(float pixelSize);
    // An atlas's coverage bytes for uploading, rasterised again if they were released; empty for
    // an atlas that is not this font's. With `release` the font hands its bytes over and keeps
    // none (the glyph placement stays, so layout and measuring go on as before).
    std::vector<uint8_t> AtlasPixels(const FontAtlas& atlas, bool release = false);

    // True when every character of `utf8` is drawn with its own glyph: the atlases pack it (ASCII,
    // Latin-1 and the UI's symbols) and the font has it; else false, with the characters that
    // would show as '?' or as the font's empty box in `missing`.
    bool CanDraw(std::string_view utf8, std::string* missing = nullptr) const;

    // The fixed sizes atlases are baked at; a request uses the smallest that is not smaller.
    static int BakedSizeFor(float pixelSize);

private:
    struct Baked;
    Baked* BakedFor(float pixelSize, bool latin1 = false);
    bool Pack(Baked& b, int size, int w, int h);
    bool Parse(const std::string& name);

    std::vector<uint8_t> data_;
    std::string path_, error_;
    struct Info;
    std::unique_ptr<Info> info_;
    std::map<int, std::unique_ptr<Baked>> baked_;
};

// The font of `searchPaths`, loaded once and shared by everyone who asks for the same paths
// while anyone holds it (the UI's text layout and the renderer bake each atlas once between
// them); null with *error set when no path gives a usable font. The cache is safe from any
// thread; the Font it hands out is not (use it from one thread, like any Font).
std::shared_ptr<Font> SharedFont(const std::vector<std::string>& searchPaths, std::string* error = nullptr);

}  // namespace engine
