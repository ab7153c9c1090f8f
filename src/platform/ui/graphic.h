// Graphic: the base of every drawn UI element (Image, Text). It carries the tint colour and
// whether pointer hits stop at it (raycastTarget). Elements draw in hierarchy order (parents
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

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Whether a screen point (pixels, top-left origin) falls inside the element's rectangle as
    // it is drawn (rotation and scale included). False for elements without a RectTransform
    // and for elements scaled to nothing.
    bool ContainsScreenPoint(Vec2 screen) const;
};

}  // namespace engine
