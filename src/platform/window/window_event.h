// Input as plain data: the window turns device events into this list once per frame, and the
// game reads it after polling. Positions are drawable pixels (already scaled for high-DPI), with
// the origin at the top-left corner. Depends on platform/base only.
#pragma once

#include <string>

#include "platform/base/math.h"

namespace engine {

enum class WindowEventType {
    PointerDown,  // mouse button or finger pressed
    PointerMove,  // mouse moved (pressed or not) or finger dragged
    PointerUp,    // mouse button or finger released
    KeyDown,      // `key` holds the key name ("W", "Space", "Return", "Left", "F11", ...)
    KeyUp,
    TextInput,          // `text` holds UTF-8 text typed
    GamepadAxis,        // `control` names the axis ("leftx", "lefty", ...), `value` in -1..1
    GamepadButtonDown,  // `control` names the button ("a", "b", "start", ...)
    GamepadButtonUp,
    GamepadAdded,
    GamepadRemoved,
    FocusLost,
    FocusGained,
    Minimised,
    Restored,
    Resized,  // `width`/`height` hold the new drawable size in pixels
    Quit,
};

// Pointer ids: the mouse is 0, touch fingers get 1, 2, ... while they are down.
constexpr int kMouseWindowPointer = 0;

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    int pointerId = kMouseWindowPointer;
    Vec2 position;   // pixels, pointer events
    int button = 0;  // mouse button (1 left, 2 middle, 3 right); 1 for touch
    bool isTouch = false;
    std::string key;            // key events
    bool repeat = false;        // key held down and auto-repeating
    std::string text;           // text input
    int gamepadId = -1;         // gamepad events
    std::string control;        // gamepad axis or button name
    float value = 0;            // gamepad axis value, -1..1
    int width = 0, height = 0;  // resize
};

const char* WindowEventTypeName(WindowEventType type);

}  // namespace engine
