// EventSystem: turns plain input events into UI events. One per scene (a second one logs a
// warning and stays idle while the first exists). The app hands it every event first and
// passes on what it did not consume, so the floating joystick only sees presses that missed
// the UI:
//
//   if (!engine::DispatchUiEvent(world, event)) axes.HandleEvent(event);
//
// Pointers: a press is hit-tested against the raycastTarget graphics from the topmost (last
// drawn) down; the first hit decides. The press goes to the nearest press handler at or above
// the hit, a release over the same click handler is a click, a press held for holdSeconds
// (unscaled time, so it works while the game is paused) over its element is a hold, and moves
// beyond dragThreshold pixels drag. A press that hits the UI is consumed, and so are that
// pointer's moves and release; presses that miss the UI, and the moves and release of such a
// pointer, are not (a finger steering the joystick can cross buttons).
//
// Keys (names as the window layer reports them): with a focused input field, typing goes to it
// (HandleText), Backspace deletes, Enter/Tab/Escape end the edit, and every key is consumed.
// Otherwise Tab moves the selection to the next selectable element (draw order, wrapping) and
// Space/Enter submit the selected one (a button clicks, an input field takes the focus).
//
// Focus (keyboard and gamepad): Navigate moves the selection to the nearest control in a
// direction, Submit presses the selected one. Only controls a pointer could reach take part:
// visible, interactable, navigation not None, and the topmost raycast target at their centre
// is the control or part of it (so an overlay that covers the screen keeps the focus on its
// own buttons). With nothing usable selected, both pick the first such control in reading
// order (top to bottom, then left to right). The focus is shown (FocusVisible) from a key
// until the next pointer press. When the selected control disappears, the selection moves to
// the control that appeared in its place (an on/off pair of buttons), or clears.
//
// The app decides which keys navigate: while a level is played the arrow keys steer instead.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/input/input_event.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class World;
class Selectable;
class InputField;

enum class MoveDirection { Left, Right, Up, Down };

class EventSystem : public Component {
public:
    float holdSeconds = 0.5f;  // unscaled seconds
    float dragThreshold = 10;  // screen pixels

    // The world's active EventSystem (the first enabled one in scene order), or null.
    static EventSystem* Current(World& world);

    // Returns whether the UI consumed the event.
    bool HandleEvent(const InputEvent& event);
    bool HandlePointer(const PointerEvent& event);
    bool HandleKey(std::string_view key, bool down);
    // Text typed (UTF-8); goes to the focused input field.
    bool HandleText(std::string_view utf8);

    // The pointer's last known position is over a raycast target, or its press began on the UI.
    bool IsPointerOverUI(std::int64_t pointerId) const;
    bool IsPointerOverUI() const;

    // For the current layout: the topmost raycast target at a screen point (null when none), and
    // all of them, topmost first.
    GameObject* RaycastTop(Vec2 screen) const;
    std::vector<GameObject*> RaycastAll(Vec2 screen) const;

    // Keyboard and gamepad focus (see above). Both return whether a control was there to act on.
    bool Navigate(MoveDirection direction);
    bool Submit();
    // Shows the focus on the first control in reading order (a screen that just came up).
    bool FocusFirst();
    // The controls Navigate and Submit choose from, in reading order.
    std::vector<GameObject*> FocusTargets();
    // The selection was made (or last moved) by a key or the gamepad: draw it highlighted.
    bool FocusVisible() const;

    GameObject* selected() const { return selected_.Get(); }
    // Moves the selection (deselecting the previous element); null clears it.
    void SetSelected(GameObject* go);
    InputField* focusedField() const;
    // A field has the keyboard focus: the window layer should deliver text (and a phone should
    // show its keyboard).
    bool WantsTextInput() const { return focusedField() != nullptr; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct PointerState {
        Vec2 position;
        Vec2 pressPosition;
        double pressTime = 0;
        bool uiOwned = false;  // the press began on the UI
        bool overUi = false;
        bool pressed = false;
        bool holdFired = false;
        bool dragging = false;
        Ref<GameObject> pressHit;
        Ref<GameObject> pressTarget;  // object holding the press handlers
        Ref<GameObject> clickTarget;
        Ref<GameObject> holdTarget;
        Ref<GameObject> dragTarget;
        Ref<GameObject> hoverTarget;
    };
    bool IsActiveSystem() const;
    PointerEventData MakeData(std::int64_t id, const PointerState& s, GameObject* hit) const;
    void UpdateHover(std::int64_t id, PointerState& s, GameObject* hit);
    void Release(std::int64_t id, PointerState& s, GameObject* hit, bool allowClick);
    void SelectNext();
    double Now() const;
    GameObject* LayoutAndHit(Vec2 screen);
    struct FocusTarget {
        GameObject* object;
        ScreenRect rect;
    };
    std::vector<FocusTarget> ReachableTargets();
    void FollowVanishedSelection();

    std::map<std::int64_t, PointerState> pointers_;
    Ref<GameObject> selected_;
    ScreenRect selectedRect_;  // where the selection was last seen on screen
    bool focusVisible_ = false;
};

// Hands the event to the world's EventSystem; false when there is none or it did not consume it.
bool DispatchUiEvent(World& world, const InputEvent& event);
bool DispatchUiText(World& world, std::string_view utf8);

// The object at or above `from` that has an active, enabled component with interface I, and
// those components, nearest first.
template <class I>
GameObject* FindUiHandler(GameObject* from) {
    for (GameObject* go = from; go; go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr)
        for (auto& c : go->components())
            if (!c->IsDestroyPending() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return go;
    return nullptr;
}
// Every active, enabled component of `go` with interface I.
template <class I>
std::vector<Ref<Component>> UiHandlersOn(GameObject* go) {
    std::vector<Ref<Component>> out;
    if (!go) return out;
    for (auto& c : go->components())
        if (!c->IsDestroyPending() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) out.emplace_back(c.get());
    return out;
}

}  // namespace engine
