// stb_truetype does the parsing, rasterising and packing; its implementation is compiled here
// with internal linkage so other pieces can embed stb too without clashing symbols.
#include "platform/font/font.h"

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/base/log.h"

namespace engine {
namespace {

std::atomic<uint32_t> g_nextAtlasId{1};

constexpr int kBakedSizes[] = {8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 64, 72, 80, 96, 112, 128};

// Printable ASCII and the few symbols the UI uses; with `latin1` also the Latin-1 letters and
// signs. The game's own text is ASCII, so an atlas takes Latin-1 (which doubles it) only once a
// text at that size needs it.
std::vector<int> PackedCodepoints(bool latin1) {
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    if (latin1)
        for (int c = 160; c <= 255; ++c) cps.push_back(c);
    for (int c : {0x2026, 0x20AC, 0x2022, 0x2605, 0x2606, 0x2713, 0x2190, 0x2191, 0x2192, 0x2193, 0x2764, 0xFFFD})
        cps.push_back(c);
    return cps;
}

// Decodes one UTF-8 sequence at s[i], advancing i; malformed bytes give U+FFFD.
int NextCodepoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8) return 0xFFFD;
    int cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return 0xFFFD;
        unsigned char cc = static_cast<unsigned char>(s[i]);
        if ((cc & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (cc & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace

struct Font::Info {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

struct Font::Baked {
    FontAtlas atlas;
    std::vector<stbtt_packedchar> chars;
    std::unordered_map<int, int> index;
    float fontScale = 1;  // font units -> baked pixels
    int packHeight = 0;   // the atlas height packed into, before the unused rows were cut
    bool latin1 = false;  // holds the Latin-1 glyphs too
};

std::vector<std::string> DefaultFontPaths(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    return {std::string("/usr/share/fonts/truetype/dejavu/") + file, std::string("/usr/share/fonts/TTF/") + file,
            std::string("/usr/local/share/fonts/") + file};
}

Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

bool Font::Load(const std::vector<std::string>& searchPaths) {
    std::string searched;
    for (const auto& p : searchPaths) {
        searched += (searched.empty() ? "" : ", ") + p;
        std::ifstream f(p, std::ios::binary | std::ios::ate);
        if (!f) continue;
        std::streamoff size = f.tellg();
        if (size <= 0) continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        f.seekg(0);
        if (!f.read(reinterpret_cast<char*>(bytes.data()), size)) continue;
        if (LoadFromMemory(std::move(bytes), p)) return true;
    }
    if (searchPaths.empty()) searched = "(no paths given)";
    error_ = "Font not found or unreadable; searched: " + searched;
    log::Error(error_);
    return false;
}

bool Font::LoadFromMemory(std::vector<uint8_t> ttf, const std::string& name) {
    data_ = std::move(ttf);
    baked_.clear();
    info_.reset();
    if (!Parse(name)) {
        data_.clear();
        return false;
    }
    path_ = name;
    error_.clear();
    return true;
}

bool Font::Parse(const std::string& name) {
    // stbtt trusts the table directory; check the header and the table records fit in the file
    // before handing it over, so a truncated or foreign file fails cleanly.
    if (data_.size() < 12) {
        error_ = "Not a TrueType font (too short): " + name;
        return false;
    }
    int tables = (data_[4] << 8) | data_[5];
    if (data_.size() < size_t(12 + 16 * tables)) {
        error_ = "Not a TrueType font (truncated table directory): " + name;
        return false;
    }
    for (int t = 0; t < tables; ++t) {
        const uint8_t* rec = data_.data() + 12 + 16 * t;
        uint32_t off = (uint32_t(rec[8]) << 24) | (uint32_t(rec[9]) << 16) | (uint32_t(rec[10]) << 8) | rec[11];
        uint32_t len = (uint32_t(rec[12]) << 24) | (uint32_t(rec[13]) << 16) | (uint32_t(rec[14]) << 8) | rec[15];
        if (uint64_t(off) + len > data_.size()) {
            error_ = "Not a TrueType font (table outside the file): " + name;
            return false;
        }
    }
    auto info = std::make_unique<Info>();
    if (stbtt_GetFontOffsetForIndex(data_.data(), 0) < 0 || !stbtt_InitFont(&info->info, data_.data(), 0)) {
        error_ = "Not a TrueType font: " + name;
        return false;
    }
    stbtt_GetFontVMetrics(&info->info, &info->ascent, &info->descent, &info->lineGap);
    if (info->ascent - info->descent <= 0) {
        error_ = "Font has no usable metrics: " + name;
        return false;
    }
    info_ = std::move(info);
    return true;
}

bool Font::IsLoaded() const { return info_ != nullptr; }

std::shared_ptr<Font> SharedFont(const std::vector<std::string>& searchPaths, std::string* error) {
    static std::mutex mutex;
    static std::map<std::vector<std::string>, std::weak_ptr<Font>> fonts;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = fonts[searchPaths];
    if (auto f = slot.lock()) return f;
    auto font = std::make_shared<Font>();
    if (!font->Load(searchPaths)) {
        if (error) *error = font->Error();
        fonts.erase(searchPaths);  // a later call tries the files again
        return nullptr;
    }
    slot = font;
    return font;
}

// Rasterises and packs the glyphs at `size` into a w x h atlas, then keeps only the rows the
// packer used (it fills from the top; one clear row stays for filtering), which often halves it.
// The same size and atlas always give the same placement, so a released atlas can be redone.
bool Font::Pack(Baked& b, int size, int w, int h) {
    std::vector<int> cps = PackedCodepoints(b.latin1);
    b.chars.resize(cps.size());
    b.atlas.alpha.assign(size_t(w) * size_t(h), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, b.atlas.alpha.data(), w, h, 0, 1, nullptr)) return false;
    stbtt_PackSetOversampling(&pc, size <= 24 ? 2 : 1, 1);
    stbtt_pack_range range{};
    range.font_size = STBTT_POINT_SIZE(float(size));
    range.array_of_unicode_codepoints = cps.data();
    range.num_chars = int(cps.size());
    range.chardata_for_range = b.chars.data();
    bool packed = stbtt_PackFontRanges(&pc, data_.data(), 0, &range, 1) != 0;
    stbtt_PackEnd(&pc);
    if (!packed) return false;
    int used = 1;
    for (const stbtt_packedchar& c : b.chars) used = std::max(used, int(c.y1) + 1);
    int cropped = std::min(h, (used + 3) & ~3);
    b.atlas.alpha.resize(size_t(w) * size_t(cropped));
    b.atlas.alpha.shrink_to_fit();
    b.atlas.width = w;
    b.atlas.height = cropped;
    b.packHeight = h;
    return true;
}

std::vector<uint8_t> Font::AtlasPixels(const FontAtlas& atlas, bool release) {
    auto it = baked_.find(atlas.bakedPixelSize);
    if (it == baked_.end() || it->second->atlas.id != atlas.id) return {};
    Baked& b = *it->second;
    if (b.atlas.alpha.empty() && !Pack(b, b.atlas.bakedPixelSize, b.atlas.width, b.packHeight)) return {};
    if (!release) return b.atlas.alpha;
    return std::exchange(b.atlas.alpha, {});
}

int Font::BakedSizeFor(float pixelSize) {
    for (int s : kBakedSizes)
        if (float(s) >= pixelSize) return s;
    return kBakedSizes[std::size(kBakedSizes) - 1];
}

Font::Baked* Font::BakedFor(float pixelSize, bool latin1) {
    if (!info_ || !(pixelSize > 0) || !std::isfinite(pixelSize)) return nullptr;
    int size = BakedSizeFor(pixelSize);
    auto it = baked_.find(size);
    if (it != baked_.end() && (it->second->latin1 || !latin1)) return it->second.get();

    // A new atlas, or the same one again with Latin-1 added: the Baked object stays (pointers
    // to its atlas remain good) but the atlas gets a new id, so uploads and cached layouts
    // made from the old one are redone.
    std::unique_ptr<Baked> fresh;
    Baked* baked = it != baked_.end() ? it->second.get() : (fresh = std::make_unique<Baked>()).get();
    Baked next;
    next.latin1 = latin1;
    bool packed = false;
    for (int w = 256, h = 256; !packed && w <= 4096; (w <= h ? w : h) *= 2) {
        packed = Pack(next, size, w, h);
    }
    if (!packed) {
        log::ErrorOnce("font-pack-" + path_, "Could not pack the glyphs of " + path_ + " into a 4096 atlas");
        return it != baked_.end() ? it->second.get() : nullptr;
    }
    std::vector<int> cps = PackedCodepoints(latin1);
    for (size_t i = 0; i < cps.size(); ++i) next.index[cps[i]] = int(i);
    next.atlas.bakedPixelSize = size;
    next.atlas.id = g_nextAtlasId++;
    next.fontScale = stbtt_ScaleForMappingEmToPixels(&info_->info, float(size));
    *baked = std::move(next);
    if (fresh) baked_[size] = std::move(fresh);
    return baked;
}

namespace {
// True when the text holds a Latin-1 letter or sign (U+00A0..U+00FF: UTF-8 lead byte C2 or C3).
bool NeedsLatin1(std::string_view utf8) {
    for (size_t i = 0; i + 1 < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]), n = static_cast<unsigned char>(utf8[i + 1]);
        if ((c == 0xC3 && (n & 0xC0) == 0x80) || (c == 0xC2 && n >= 0xA0 && n <= 0xBF)) return true;
    }
    return false;
}
}  // namespace

bool Font::CanDraw(std::string_view utf8, std::string* missing) const {
    static const std::vector<int> packed = [] {
        std::vector<int> cps = PackedCodepoints(true);
        std::sort(cps.begin(), cps.end());
        return cps;
    }();
    bool ok = true;
    for (size_t i = 0; i < utf8.size();) {
        size_t start = i;
        int cp = NextCodepoint(utf8, i);
        if (cp == '\n' || cp == '\r') continue;
        bool drawn = cp != 0xFFFD && std::binary_search(packed.begin(), packed.end(), cp) && info_ &&
                     (cp == ' ' || stbtt_FindGlyphIndex(&info_->info, cp) != 0);
        if (drawn) continue;
        ok = false;
        if (missing) {
            if (!missing->empty()) missing->push_back(' ');
            missing->append(utf8.substr(start, i - start));
        }
    }
    return ok;
}

const FontAtlas* Font::AtlasFor(float pixelSize) {
    Baked* b = BakedFor(pixelSize);
    return b ? &b->atlas : nullptr;
}

float Font::LineHeight(float pixelSize) const {
    if (!info_) return 0;
    float s = stbtt_ScaleForMappingEmToPixels(&info_->info, pixelSize);
    return float(info_->ascent - info_->descent + info_->lineGap) * s;
}

float Font::Ascent(float pixelSize) const {
    if (!info_) return 0;
    return float(info_->ascent) * stbtt_ScaleForMappingEmToPixels(&info_->info, pixelSize);
}

Vec2 Font::MeasureText(std::string_view utf8, float pixelSize) { return LayoutText(utf8, pixelSize).size; }

TextLayout Font::LayoutText(std::string_view utf8, float pixelSize, float alignX) {
    TextLayout out;
    Baked* b = BakedFor(pixelSize, NeedsLatin1(utf8));
    if (!b) return out;
    out.atlas = &b->atlas;
    float k = pixelSize / float(b->atlas.bakedPixelSize);
    out.lineHeight = LineHeight(pixelSize);
    out.ascent = Ascent(pixelSize);
    int fallback = b->index.count('?') ? b->index['?'] : 0;

    struct Pending {
        GlyphQuad q;
        size_t line;
    };
    std::vector<Pending> pending;
    float penX = 0;  // baked pixels
    size_t line = 0;
    int prev = -1;
    auto endLine = [&] {
        out.lineWidths.push_back(penX * k);
        penX = 0;
        prev = -1;
    };
    for (size_t i = 0; i < utf8.size();) {
        int cp = NextCodepoint(utf8, i);
        if (cp == '\n') {
            endLine();
            ++line;
            continue;
        }
        if (cp == '\r') continue;
        auto it = b->index.find(cp);
        int idx = it != b->index.end() ? it->second : fallback;
        if (prev >= 0) penX += b->fontScale * float(stbtt_GetCodepointKernAdvance(&info_->info, prev, cp));
        float x = penX, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(b->chars.data(), b->atlas.width, b->atlas.height, idx, &x, &y, &q, 0);
        penX = x;
        prev = cp;
        if (q.x1 > q.x0 && q.y1 > q.y0) {
            float baseline = out.ascent + float(line) * out.lineHeight;
            pending.push_back(
                {{q.x0 * k, q.y0 * k + baseline, q.x1 * k, q.y1 * k + baseline, q.s0, q.t0, q.s1, q.t1}, line});
        }
    }
    endLine();
    float widest = 0;
    for (float lw : out.lineWidths) widest = std::max(widest, lw);
    out.size = {widest, out.lineHeight * float(out.lineWidths.size())};
    out.quads.reserve(pending.size());
    for (auto& p : pending) {
        float shift = (widest - out.lineWidths[p.line]) * std::clamp(alignX, 0.0f, 1.0f);
        p.q.x0 += shift;
        p.q.x1 += shift;
        out.quads.push_back(p.q);
    }
    return out;
}

}  // namespace engine
