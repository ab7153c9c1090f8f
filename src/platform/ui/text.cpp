/*
 * Breaks label text into lines, picks its size and caches the result. BlockFor() is the cached way
 * in: it compares the current inputs with those of the last layout and calls LayoutTextBlock()
 * only when something differs. LayoutTextBlock() converts canvas sizes to screen pixels, wraps,
 * and with bestFit searches for the largest size that fits. Wrapping and measuring use the same
 * pixel size as the final layout, so the chosen line breaks match what is drawn.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_system.h"

namespace engine {

float TextAnchorX(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft: return 0;
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter: return 0.5f;
        default: return 1;
    }
}

float TextAnchorY(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight: return 0;
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight: return 0.5f;
        default: return 1;
    }
}

Vec2 Text::PreferredSize() const {
    Font* font = GetUiSystem(world()).GetFont(bold);
    if (!font || fontSize <= 0) return {};
    return font->MeasureText(text, float(fontSize));
}

namespace {

// Greedy word wrap: a line takes words while it fits; a word wider than the box gets a line
// of its own (and overflows) rather than being cut.
std::string Wrap(Font& font, const std::string& str, float px, float width) {
    // The negated test also catches a NaN width; such text is returned unwrapped.
    if (!(width > 0)) return str;
    std::string out;
    size_t start = 0;
    // Using <= allows one more pass when the text ends in '\n', which handles the empty last line;
    // "a\n" comes back as "a\n".
    while (start <= str.size()) {
        size_t nl = str.find('\n', start);
        std::string para = str.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            // An empty line takes the word unmeasured, which is how an overwide word gets through.
            // If "one two" fits but "one two three" does not, the result is "one two\nthree".
            if (line.empty() || font.MeasureText(candidate, px).x <= width) {
                line = candidate;
            } else {
                out += line + "\n";
                line = word;
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        out += line;
        if (nl == std::string::npos) break;
        out += "\n";
        start = nl + 1;
    }
    return out;
}

}  // namespace

TextBlock LayoutTextBlock(Font* font, const Text& label, const std::string& str, float boxWidth, float boxHeight,
                          float scale) {
    TextBlock block;
    block.text = str;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    block.pixelSize = float(std::max(label.fontSize, 0)) * scale;
    if (!font || str.empty()) return block;
    // Fills wrapped whether or not the size fits; the fallback to the smallest size relies on
    // that. The half pixel of slack absorbs rounding in the measurements.
    auto fits = [&](int size, std::string& wrapped) {
        float px = float(size) * scale;
        wrapped = label.wrap ? Wrap(*font, str, px, boxWidth) : str;
        Vec2 s = font->MeasureText(wrapped, px);
        return s.x <= boxWidth + 0.5f && s.y <= boxHeight + 0.5f;
    };
    if (label.bestFit) {
        // Limits given the wrong way round collapse to the smaller one: 64 and 10 give lo = hi =
        // 10. Sizes below 1 are raised to 1.
        int lo = std::max(1, std::min(label.bestFitMinSize, label.bestFitMaxSize));
        int hi = std::max(lo, label.bestFitMaxSize);
        std::string best;
        fits(lo, best);  // the smallest size is used when nothing fits
        int chosen = lo;
        // Binary search, which assumes that whatever fits at one size fits at smaller ones. From
        // 10..64 it tries 37, then goes on in 38..64 or 10..36. The wrapped text is saved with its
        // size because the breaks differ between sizes.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            std::string w;
            if (fits(mid, w)) {
                chosen = mid;
                best = w;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        block.pixelSize = float(chosen) * scale;
        block.text = best;
    } else if (label.wrap) {
        block.text = Wrap(*font, str, block.pixelSize, boxWidth);
    }
    if (block.pixelSize > 0) block.layout = font->LayoutText(block.text, block.pixelSize, TextAnchorX(label.alignment));
    return block;
}

}  // namespace engine

namespace engine {

// Holds a copy of each input LayoutTextBlock() reads. A new input there needs a field here, a
// comparison and an assignment in BlockFor(), or labels will show an outdated layout. bold is
// absent because it acts through the choice of font.
struct Text::Cache {
    std::string text;
    const Font* font = nullptr;
    float boxWidth = 0, boxHeight = 0, scale = 0;
    int fontSize = 0, minSize = 0, maxSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false, bestFit = false;
    uint32_t atlasId = 0;  // a reloaded font reuses the Font object but not its atlases
    TextBlock block;
};

const TextBlock& Text::BlockFor(Font* font, float boxWidth, float boxHeight, float scale) const {
    if (!cache_) cache_ = std::make_shared<Cache>();
    Cache& c = *cache_;
    bool same = c.font == font && c.text == text && c.boxWidth == boxWidth && c.boxHeight == boxHeight &&
                c.scale == scale && c.fontSize == fontSize && c.alignment == alignment && c.wrap == wrap &&
                c.bestFit == bestFit && c.minSize == bestFitMinSize && c.maxSize == bestFitMaxSize;
    // The same Font pointer is not proof enough: the atlas for this size must still be the one the
    // cached layout was built with.
    if (same && font && c.block.layout.atlas) {
        const FontAtlas* now = font->AtlasFor(c.block.pixelSize);
        same = now && now->id == c.atlasId;
    }
    // Without a font the block is rebuilt on each call, which is cheap because LayoutTextBlock()
    // then returns before any measuring.
    if (!same || !font) {
        c.block = LayoutTextBlock(font, *this, text, boxWidth, boxHeight, scale);
        c.font = font;
        c.text = text;
        c.boxWidth = boxWidth;
        c.boxHeight = boxHeight;
        c.scale = scale;
        c.fontSize = fontSize;
        c.alignment = alignment;
        c.wrap = wrap;
        c.bestFit = bestFit;
        c.minSize = bestFitMinSize;
        c.maxSize = bestFitMaxSize;
        c.atlasId = c.block.layout.atlas ? c.block.layout.atlas->id : 0;
    }
    return c.block;
}

}  // namespace engine
