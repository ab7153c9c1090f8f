// Button: a click (press and release over it) or Space/Enter while it is selected runs onClick,
// when the button is interactable. Content: "onClick": [{"target": ..., "operation": ...}].
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_call.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
public:
    UiEvent onClick;

    // Runs onClick as a click would (nothing when not interactable).
    void Press();
    void OnPointerClick(PointerEventData&) override { Press(); }
    void OnSubmit() override { Press(); }
};

}  // namespace engine
