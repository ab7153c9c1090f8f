// EventTrigger: lets content bind pointer events of any element to operations by name, e.g. a
// hold gesture that sets a flag on press and clears it on release:
//   {"type": "EventTrigger",
//    "onPointerDown": [{"target": {"ref": "/Dev"}, "operation": "SetIsDown", "argument": true}],
//    "onPointerUp":   [{"target": {"ref": "/Dev"}, "operation": "SetIsDown", "argument": false}]}
#pragma once

#include "platform/core/component.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_call.h"

namespace engine {

class EventTrigger : public Component,
                     public PointerPressHandler,
                     public PointerClickHandler,
                     public PointerHoldHandler,
                     public PointerHoverHandler {
public:
    UiEvent onPointerDown, onPointerUp, onPointerClick, onHold, onPointerEnter, onPointerExit;

    void OnPointerDown(PointerEventData&) override { onPointerDown.Invoke(*this, "onPointerDown"); }
    void OnPointerUp(PointerEventData&) override { onPointerUp.Invoke(*this, "onPointerUp"); }
    void OnPointerClick(PointerEventData&) override { onPointerClick.Invoke(*this, "onPointerClick"); }
    void OnPointerHold(PointerEventData&) override { onHold.Invoke(*this, "onHold"); }
    void OnPointerEnter(PointerEventData&) override { onPointerEnter.Invoke(*this, "onPointerEnter"); }
    void OnPointerExit(PointerEventData&) override { onPointerExit.Invoke(*this, "onPointerExit"); }
};

}  // namespace engine
