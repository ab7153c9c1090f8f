/*
 * Keeps a number within limits, converts it to and from a 0..1 position, and shows it through
 * anchors or a fill amount. Pointer input runs from SetFromPointer() through SetNormalizedValue()
 * to SetValue(), which stores, redraws and then notifies. Direction is applied only at the two
 * ends, when reading the pointer and when placing the visuals, so the value between them does not
 * depend on it.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_layout.h"

namespace engine {
namespace {

int Axis(SliderDirection d) { return (d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom) ? 1 : 0; }
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

float Slider::Clamp(float v) const {
    // NaN would pass through std::clamp unchanged, since its comparisons are all false, so
    // non-finite input becomes minValue first.
    if (!std::isfinite(v)) v = minValue;
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

// Clamped again on reading because the limits and wholeNumbers are public and may have changed
// since value_ was stored.
float Slider::value() const { return Clamp(value_); }

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    // Compares with the clamped old value: if value_ is 5 and maxValue drops to 3, SetValue(4)
    // stores 3 and raises no event.
    float before = value();
    SetValueWithoutNotify(v);
    if (value_ != before) onValueChanged.Invoke(*this, "onValueChanged", Value::Float(value_));
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // The signs cancel when the limits are reversed: from 10 to 0, a value of 7.5 gives -2.5 / -10
    // = 0.25.
    return Clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float n) { SetValue(Lerp(minValue, maxValue, Clamp01(n))); }

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    int axis = Axis(direction);
    bool rev = Reversed(direction);
    if (RectTransform* fill = fillRect.Get()) {
        Image* img = fill->gameObject().GetComponent<Image>();
        if (img && img->type == ImageType::Filled) {
            img->fillAmount = n;
        } else {
            Vec2 mn{0, 0}, mx{1, 1};
            // At n = 0.25 a reversed fill spans 0.75..1 of its parent, a forward one 0..0.25.
            if (rev) At(mn, axis) = 1 - n;
            else At(mx, axis) = n;
            fill->anchorMin = mn;
            fill->anchorMax = mx;
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // Equal anchors pin the handle to a point along the axis; across it the anchors stay 0..1.
        At(mn, axis) = At(mx, axis) = rev ? 1 - n : n;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    // The track is the fill's parent (the fill area), else the slider itself.
    RectTransform* track = nullptr;
    if (RectTransform* fill = fillRect.Get())
        if (Transform* p = fill->transform().parent()) track = p->gameObject().GetComponent<RectTransform>();
    if (!track) track = gameObject().GetComponent<RectTransform>();
    if (!track) return;
    Vec3 local = track->transform().InverseTransformPoint(UiScreenToWorld(world(), screen));
    UiRect r = track->rect();
    int axis = Axis(direction);
    float size = axis == 0 ? r.width : r.height;
    // Written as a negation so that a NaN size is rejected along with a near-zero one, before the
    // division.
    if (!(std::fabs(size) > 1e-6f)) return;
    float n = axis == 0 ? (local.x - r.x) / r.width : (local.y - r.y) / r.height;
    n = Clamp01(n);
    if (Reversed(direction)) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::Awake() {
    Selectable::Awake();
    value_ = Clamp(value_);
    UpdateVisuals();
}

}  // namespace engine
