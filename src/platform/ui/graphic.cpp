#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_layout.h"

namespace engine {

Color Graphic::DrawnColor() const {
    if (!useTintRamp) return color;
    float k = Clamp01(0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b);
    Color c = Lerp(rampDark, rampBright, k);
    c.a *= color.a;
    return c;
}

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->canvas() : nullptr;
}

bool Graphic::ContainsScreenPoint(Vec2 screen) const {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    World& w = world();
    Vec2 o = UiWorldToScreen(w, corners[0]);
    Vec2 up = UiWorldToScreen(w, corners[1]) - o;     // towards the top edge
    Vec2 right = UiWorldToScreen(w, corners[3]) - o;  // towards the right edge
    // Solve screen - o = a * right + b * up; inside when both are in [0, 1).
    float det = right.x * up.y - right.y * up.x;
    if (std::fabs(det) < 1e-6f) return false;  // scaled to nothing: nothing to hit
    Vec2 d = screen - o;
    float a = (d.x * up.y - d.y * up.x) / det;
    float b = (right.x * d.y - right.y * d.x) / det;
    return a >= 0 && a < 1 && b >= 0 && b < 1;
}

}  // namespace engine
