/*
 * Runs the click event of a button that is currently interactable.
 */
#include "platform/ui/button.h"

namespace engine {

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke(*this, "onClick");
}

}  // namespace engine
