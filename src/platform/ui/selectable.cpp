/*
 * Turns pointer, selection and enabled flags into one visual state and a tint colour. The event
 * handlers only record flags; currentState() derives the state from them on each call, and
 * CurrentTint() maps that state to a colour. No state is stored, so a change to interactable shows
 * at the next query.
 */
#include "platform/ui/selectable.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace engine {
namespace {

// Alpha is scaled by k like the other channels, and each result is clamped: 0.784 with k = 2 gives
// 1.568, stored as 1.
Color Mul(Color a, Color b, float k) {
    auto c = [k](float v) { return std::clamp(v * k, 0.f, 1.f); };
    return {c(a.r * b.r), c(a.g * b.g), c(a.b * b.b), c(a.a * b.a)};
}

}  // namespace

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

SelectionState Selectable::currentState() const {
    // The order of the tests is the priority. A press dragged outside loses Pressed but keeps
    // pointerDown_, so coming back in shows Pressed again.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    if (selected_) return SelectionState::Selected;
    return SelectionState::Normal;
}

Color Selectable::CurrentTint() const {
    if (transition == Transition::None) return Color::White();
    Color c = normalColor;
    switch (currentState()) {
        case SelectionState::Normal: c = normalColor; break;
        case SelectionState::Highlighted: c = highlightedColor; break;
        case SelectionState::Pressed: c = pressedColor; break;
        case SelectionState::Selected: c = selectedColor; break;
        case SelectionState::Disabled: c = disabledColor; break;
    }
    return Mul(c, Color::White(), colorMultiplier);
}

void Selectable::Select() {
    if (EventSystem* es = EventSystem::Current(world())) es->SetSelected(&gameObject());
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
}

// Not guarded by IsInteractable(), so an element switched off in mid-press still drops its pressed
// flag.
void Selectable::OnPointerUp(PointerEventData&) { pointerDown_ = false; }

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = Ref<Graphic>(gameObject().GetComponent<Graphic>());
}

// Forgets the pointer so that re-enabling does not show a stale hover or press; selected_ is left
// to OnDeselect().
void Selectable::OnDisable() {
    pointerDown_ = false;
    pointerInside_ = false;
}

}  // namespace engine
