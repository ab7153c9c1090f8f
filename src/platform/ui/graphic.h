// Graphic: the base of every drawn UI element (Image, Text). It carries the tint colour and
// whether pointer hits stop at it (raycastTarget), and optionally a tint ramp: with
// useTintRamp the drawn colour runs from rampDark where `color` is black to rampBright where
// it is white (by the colour's brightness; alpha multiplied by color's), so code that tints a
// picture black or white (an unlit or a lit result star) can show a dim and a bright picture
// as the content designs them. Elements draw in hierarchy order (parents
// first, then children in sibling order), so later siblings are on top and win hit tests.
#pragma once

#include "platform/base/math.h"
#include "platform/core/component.h"

namespace engine {

class RectTransform;
class Canvas;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    bool useTintRamp = false;
    Color rampDark = Color::Black();
    Color rampBright = Color::White();

    // The colour the element is drawn in: `color`, or its place on the tint ramp.
    Color DrawnColor() const;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Whether a screen point (pixels, top-left origin) falls inside the element's rectangle as
    // it is drawn (rotation and scale included). False for elements without a RectTransform
    // and for elements scaled to nothing.
    bool ContainsScreenPoint(Vec2 screen) const;
};

}  // namespace engine
