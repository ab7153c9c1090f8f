// On-screen floating joystick: a press anywhere in the play area puts the joystick's base under
// the finger, dragging moves the knob, releasing hides it. The axes are the knob's offset over
// the radius, clamped to the unit circle, with screen-up as +Vertical. Only the finger that
// pressed first steers; other fingers are left alone until it lifts.
//
// Presses meant for the UI must be consumed by the UI before they reach the joystick: it takes
// every press inside its play area. Depends on input_event.h and stick_math.h.
#pragma once

#include <cstdint>

#include "platform/input/input_event.h"

namespace engine {

struct FloatingJoystickDef {
    ScreenRect playArea;  // pixels; presses outside it are not taken
    float radius = 80;    // pixels: the knob offset at full deflection, > 0
    float deadZone = 0;   // fraction of the radius that reads as 0 (radial, rescaled)
};

class FloatingJoystick {
public:
    explicit FloatingJoystick(FloatingJoystickDef def = {});

    void SetPlayArea(ScreenRect area) { def_.playArea = area; }
    void SetRadius(float radiusPixels);
    const FloatingJoystickDef& Def() const { return def_; }

    // Returns true when the joystick took the event (a press in the play area, or a move, lift or
    // cancel of the finger it follows).
    bool HandlePointer(const PointerEvent& event);
    // Lets go as if the finger lifted (focus lost, play paused).
    void Release();

    // x = Horizontal, y = Vertical (up on screen is +), inside the unit circle; 0 when not held.
    Vec2 Axes() const;
    bool IsHeld() const { return held_; }
    // For drawing: shown while held, the base where the finger pressed, the knob at the finger
    // but no farther than the radius from the base.
    bool IsVisible() const { return held_; }
    Vec2 BasePosition() const { return base_; }
    Vec2 KnobPosition() const;
    std::int64_t PointerId() const { return pointer_; }

private:
    FloatingJoystickDef def_;
    bool held_ = false;
    std::int64_t pointer_ = -1;
    Vec2 base_;
    Vec2 finger_;
};

}  // namespace engine
