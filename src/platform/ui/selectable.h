// Selectable: the base of the interactive elements (Button, Slider, InputField). It follows the
// pointer (inside, pressed), the EventSystem's selection, and tints its target graphic by state:
// the draw colour is the graphic's own colour times the state colour times colorMultiplier, so
// code that sets the graphic's colour keeps working. A non-interactable element shows
// disabledColor and ignores input (it still blocks what is under it).
#pragma once

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class Graphic;

enum class Transition { None, ColorTint };
enum class Navigation { None, Automatic };  // None: Tab skips the element
enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component, public PointerPressHandler, public PointerHoverHandler {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Navigation navigation = Navigation::Automatic;
    Ref<Graphic> targetGraphic;  // default: the Graphic on the same object
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;

    // Interactable, enabled and active in the hierarchy.
    bool IsInteractable() const;
    SelectionState currentState() const;
    // The colour the target graphic is multiplied by (white with Transition::None).
    Color CurrentTint() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool isSelected() const { return selected_; }

    // Makes this the EventSystem's selected element.
    void Select();
    // Called by the EventSystem when the selection moves to / away from this element.
    virtual void OnSelect() { selected_ = true; }
    virtual void OnDeselect() { selected_ = false; }

    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerEnter(PointerEventData&) override { pointerInside_ = true; }
    void OnPointerExit(PointerEventData&) override { pointerInside_ = false; }

    void Awake() override;
    void OnDisable() override;

protected:
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;
};

}  // namespace engine
