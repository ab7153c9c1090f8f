// Joystick axes "Horizontal" and "Vertical" (-1..1) combined from every source: the on-screen
// floating joystick, the keyboard (WASD and the arrow keys), a gamepad's left stick and a script.
// The source whose (Horizontal, Vertical) vector is longest this frame supplies both axes (ties
// go to the script, then the on-screen joystick, the gamepad, the keyboard), so sources never add
// up beyond what one of them gives.
//
// Shapes per source:
//  - on-screen joystick: clamped to the unit circle (full diagonal is about (0.71, 0.71));
//  - gamepad: radial dead zone (default 0.2) rescaled, clamped to the unit circle;
//  - keyboard: each axis on its own, so W+D reads (1, 1): the player's movement is not normalised
//    and a keyboard diagonal is meant to be the faster "both axes full" case. GetAxis ramps the
//    keyboard value (sensitivity/gravity per second, snapping to 0 on reversal); GetAxisRaw
//    reads -1, 0 or 1 at once;
//  - script: each axis clamped to -1..1, taken as given.
//
// Headless as it stands: events come from the window layer (routed by the app) or are injected by tests
// and bots. Depends on engine_base (logging) and the other headers of this folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/axis_script.h"
#include "platform/input/floating_joystick.h"
#include "platform/input/input_event.h"

namespace engine {

struct KeyboardAxisDef {
    float sensitivity = 3;  // units per second toward a pressed direction; <= 0 jumps at once
    float gravity = 3;      // units per second back to 0 when released; <= 0 jumps at once
    bool snap = true;       // pressing the opposite direction restarts from 0
};

struct InputAxesDef {
    FloatingJoystickDef joystick;
    float gamepadDeadZone = 0.2f;
    KeyboardAxisDef keyboard;
    // Key names as the window layer reports them; compared without regard to case.
    std::vector<std::string> leftKeys{"A", "Left"};
    std::vector<std::string> rightKeys{"D", "Right"};
    std::vector<std::string> upKeys{"W", "Up"};
    std::vector<std::string> downKeys{"S", "Down"};
};

enum class InputSource { None, Script, Joystick, Gamepad, Keyboard };

class InputAxes {
public:
    explicit InputAxes(InputAxesDef def = {});

    // "Horizontal" or "Vertical", -1..1; any other name reads 0 and is logged once.
    float GetAxis(std::string_view name) const;
    // As GetAxis, with the keyboard unramped.
    float GetAxisRaw(std::string_view name) const;
    // Both axes at once: x = Horizontal, y = Vertical.
    Vec2 Axes() const;
    Vec2 AxesRaw() const;
    // The source that supplies Axes() (None when every source reads 0).
    InputSource ActiveSource() const;

    // Advances the keyboard ramp and the axis script by `deltaTime` seconds (call once per frame).
    void Update(float deltaTime);

    // Routes a non-pointer event (keys, stick, focus) and pointer events to the joystick. Returns
    // true when the event was used.
    bool HandleEvent(const InputEvent& event);
    // Pointer events the UI did not consume; true when the on-screen joystick took it.
    bool HandlePointer(const PointerEvent& event) { return joystick_.HandlePointer(event); }
    void SetKey(std::string_view keyName, bool down);
    bool IsKeyDown(std::string_view keyName) const;
    // Left stick before the dead zone: x right, y up, each -1..1.
    void SetGamepadStick(Vec2 stick);
    // Lifts every key, the joystick finger and the stick (focus lost, pause).
    void ReleaseAll();

    // Scripted axes: a held value until cleared, or a timeline played from now.
    void SetScriptedAxes(float horizontal, float vertical);
    void ClearScriptedAxes();
    void PlayAxisScript(AxisScript script);
    bool IsScriptActive() const { return scriptMode_ != ScriptMode::Off; }
    // The timeline has passed its last key (its last value still holds).
    bool IsScriptFinished() const;

    FloatingJoystick& Joystick() { return joystick_; }
    const FloatingJoystick& Joystick() const { return joystick_; }

private:
    enum class ScriptMode { Off, Held, Timeline };
    int KeyDirection(const std::vector<std::string>& negative, const std::vector<std::string>& positive) const;
    Vec2 KeyboardRaw() const;
    Vec2 ScriptValue() const;
    Vec2 Combine(Vec2 keyboard, InputSource* source) const;
    float Pick(std::string_view name, Vec2 axes) const;

    InputAxesDef def_;
    FloatingJoystick joystick_;
    std::vector<std::string> keysDown_;  // upper-cased names
    Vec2 keyboardRamp_;
    Vec2 stick_;
    ScriptMode scriptMode_ = ScriptMode::Off;
    Vec2 scriptHeld_;
    AxisScript script_;
    float scriptTime_ = 0;
};

}  // namespace engine
