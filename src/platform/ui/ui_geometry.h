// Rectangles of the UI. Two spaces meet here:
//  - canvas space: the units an element's RectTransform is written in (reference pixels of the
//    UI root's scaler), y up, each element's origin at its pivot;
//  - screen space: drawable pixels, origin at the top-left corner, y down (ScreenRect from
//    input_event.h), which is what input events and the renderer use.
// Depends on platform/base/math.h only.
#pragma once

#include "platform/base/math.h"
#include "platform/input/input_event.h"

namespace engine {

// A rectangle in an element's local canvas space: (x, y) is the bottom-left corner, y up.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    constexpr bool operator==(const UiRect&) const = default;
};

inline Vec2 ScreenRectCenter(const ScreenRect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

}  // namespace engine
