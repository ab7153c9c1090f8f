// What the EventSystem tells UI components about pointers and keys. A component takes part by
// deriving from the handler interfaces it needs (besides Component). An event goes to the
// nearest object, from the hit element up through its parents, that has an active, enabled
// component with that interface; every such component on that object receives it.
#pragma once

#include <cstdint>

#include "platform/base/math.h"

namespace engine {

class GameObject;

struct PointerEventData {
    std::int64_t pointerId = 0;
    Vec2 position;                   // screen pixels, top-left origin
    Vec2 pressPosition;              // where the press began
    Vec2 delta;                      // movement since the previous event of this pointer
    double pressTime = 0;            // unscaled seconds when the press began
    float heldSeconds = 0;           // unscaled seconds since the press began
    GameObject* hit = nullptr;       // the element under the pointer (may be null)
    GameObject* pressHit = nullptr;  // the element the press began on
    bool dragging = false;
};

// Press and release: the release goes to the object that received the press.
class PointerPressHandler {
public:
    virtual ~PointerPressHandler() = default;
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
};

// Press and release over the same object.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};

// The press stayed down (and over the object) for the EventSystem's holdSeconds. A press that
// became a hold is not also a click.
class PointerHoldHandler {
public:
    virtual ~PointerHoldHandler() = default;
    virtual void OnPointerHold(PointerEventData&) = 0;
};

// The pointer came over / left the object (a touch enters on press and leaves on release).
class PointerHoverHandler {
public:
    virtual ~PointerHoverHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
};

// Movement of a press beyond the EventSystem's dragThreshold.
class PointerDragHandler {
public:
    virtual ~PointerDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
};

// Space or Enter while the object is selected.
class SubmitHandler {
public:
    virtual ~SubmitHandler() = default;
    virtual void OnSubmit() = 0;
};

}  // namespace engine
