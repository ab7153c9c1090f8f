// Plain input events, as the window layer delivers them and as tests and bots build them.
// Screen positions are in pixels with the origin at the top left and y growing downwards.
// Depends on platform/base/math.h only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/math.h"

namespace engine {

// A screen rectangle in pixels (top-left corner and size).
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    // Left and top edges are inside, right and bottom edges outside.
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

enum class PointerPhase { Down, Move, Up, Cancel };

// One finger or the mouse's left button. Each finger keeps its id from Down to Up.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    std::int64_t id = 0;
    Vec2 position;  // pixels
};

inline constexpr std::int64_t kMousePointerId = 0;

enum class InputEventKind { None, Pointer, Key, GamepadStick, FocusLost };

// Any input the axes care about. Pointer events go to the UI first and reach the axes only when
// the UI did not take them.
struct InputEvent {
    InputEventKind kind = InputEventKind::None;
    PointerEvent pointer;  // Pointer
    std::string key;       // Key: the key's name, e.g. "W", "A", "Up", "Left"
    bool down = false;     // Key: pressed (true) or released
    Vec2 stick;            // GamepadStick: left stick, x right, y up, each -1..1, before the dead zone
};

}  // namespace engine
