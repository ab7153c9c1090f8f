// Slider: a value between minValue and maxValue shown by a fill rectangle and an optional
// handle. Every layout pass shows the value: a fill whose Image is Filled gets fillAmount =
// the normalised value; any other fill rectangle is stretched along the direction (anchors
// 0..value of its parent). The handle's anchors sit at the value. Pressing or dragging inside
// the fill's parent rectangle (or the slider's own) sets the value when interactable.
#pragma once

#include "platform/core/ref.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_call.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public PointerDragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    UiEvent onValueChanged;  // receives the new value

    // The value, kept inside [minValue, maxValue] (either order) and rounded with wholeNumbers.
    float value() const;
    // Sets the value (clamped); onValueChanged runs when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0..1 between minValue and maxValue (0 when they are equal).
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    // Shows the value on the fill and handle.
    void UpdateVisuals();

    void OnPointerDown(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void Awake() override;

private:
    friend void RegisterUiTypes();
    float Clamp(float v) const;
    void SetFromPointer(Vec2 screen);
    float value_ = 0;
};

}  // namespace engine
