// Text: a text label drawn with the UI font (DejaVu Sans, or DejaVu Sans Bold with `bold`).
// fontSize is in canvas units; the drawn size follows the canvas scale and the element's own
// scale, so punch-scaled counters grow. Lines break at '\n' and, with `wrap`, between words
// that would run past the rectangle's width. `alignment` places the text block in the
// rectangle. With bestFit the largest size from bestFitMinSize to bestFitMaxSize that fits the
// rectangle is used. Text that does not fit otherwise overflows (it is not clipped).
#pragma once

#include <memory>
#include <string>

#include "platform/base/math.h"
#include "platform/font/font.h"
#include "platform/ui/graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Horizontal (0 left, 0.5 centre, 1 right) and vertical (0 top, 0.5 middle, 1 bottom) parts.
float TextAnchorX(TextAnchor a);
float TextAnchorY(TextAnchor a);

class Text : public Graphic {
public:
    // Labels do not catch presses unless asked to (raycastTarget): a score or a hint over the
    // play area must not swallow the joystick. A button's label lets its button take the press.
    Text() {
        color = {0.196f, 0.196f, 0.196f, 1};
        raycastTarget = false;
    }

    std::string text;
    int fontSize = 32;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool wrap = true;
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 64;
    Color shadowColor = Color::Clear();  // drawn under the text when its alpha > 0
    Vec2 shadowOffset{2, -2};            // canvas units, y up
    float outlineWidth = 0;              // canvas units, drawn in shadowColor

    // The unwrapped size of the text at fontSize, canvas units ((0, 0) without a font).
    Vec2 PreferredSize() const;
    // Convenience for operations called by name.
    void SetText(std::string s) { text = std::move(s); }

    // The laid-out text for a box of boxWidth x boxHeight screen pixels at `scale` screen pixels
    // per canvas unit; kept until something that changes it changes (labels are laid out every
    // frame, their text rarely changes).
    const struct TextBlock& BlockFor(Font* font, float boxWidth, float boxHeight, float scale) const;

private:
    struct Cache;
    mutable std::shared_ptr<Cache> cache_;
};

// A label's text laid out for a box on screen.
struct TextBlock {
    std::string text;     // with the line breaks wrapping added
    float pixelSize = 0;  // em size on screen
    TextLayout layout;    // empty without a font
};

// Lays `str` out with the label's settings (size, wrap, best fit) for a box of boxWidth x
// boxHeight screen pixels, `scale` screen pixels per canvas unit. A null font gives an empty
// layout (the text is kept so callers can still show it elsewhere).
TextBlock LayoutTextBlock(Font* font, const Text& label, const std::string& str, float boxWidth, float boxHeight,
                          float scale);

}  // namespace engine
