// What the game in a window does with the window's events: one place that routes every
// WindowEvent to the UI, the floating joystick, the axes, the focus and the pause overlay.
//
//  - Pointers (mouse left button, fingers): the UI first; a press the UI does not take starts
//    the floating joystick while a level is being played. Pointer positions are taken relative to
//    the game's play area (the whole drawable, or its centred portrait part in a landscape
//    window, as the renderer draws it); the joystick takes presses anywhere in the window and
//    follows its size every frame; its radius follows the short side. Other mouse buttons are
//    ignored. While paused, presses reach the UI only.
//  - Keys: a focused text field takes every key. Escape and P pause a level being played;
//    on the pause overlay Escape resumes (back) and P toggles. While a level is being played the
//    movement keys steer; otherwise (menus, result panels, the overlay) the arrow keys move the
//    focus between the visible buttons, Enter and Space press the focused one (or the first
//    one when none is focused: on the main page that is the tap-to-start prompt), Tab goes to
//    the next. A key's release always reaches the axes, so a key held across a change of screen
//    is never stuck.
//  - Gamepad: the left stick steers; in menus the D-pad and the left stick move the focus, A
//    presses, B goes back (resumes from the overlay); Start pauses and resumes. A gamepad that
//    is unplugged lets go of the stick.
//  - Focus lost or window minimised: every key, finger and the stick are let go and the game
//    pauses with the overlay up. Regaining the focus changes nothing: the player resumes.
#pragma once

#include "platform/base/math.h"
#include "platform/window/window.h"

namespace engine {
class World;
}

class WindowInput {
public:
    // Before the frame's events: the play area and joystick radius follow the drawable; a scene
    // load lets go of the joystick (its finger belonged to the previous attempt's screen).
    void BeginFrame(engine::World& w, engine::PixelSize drawable);
    void Handle(engine::World& w, const engine::WindowEvent& e);

    // A level is being played (started, not over, not paused): steering, not menus.
    static bool Playing(engine::World& w);
    static bool Paused(engine::World& w);
    // Opens the pause overlay (no overlay in the scene: nothing happens, logged once).
    static void Pause(engine::World& w, bool showFocus);

private:
    void FitPlayArea(engine::PixelSize drawable);
    void HandlePointer(engine::World& w, const engine::WindowEvent& e);
    void HandleKey(engine::World& w, const engine::WindowEvent& e);
    void HandleGamepadButton(engine::World& w, const engine::WindowEvent& e);
    void HandleStick(engine::World& w, const engine::WindowEvent& e);
    void LetGo(engine::World& w);

    engine::Vec2 origin_;      // the play area's top-left corner in the drawable, pixels
    engine::Vec2 stick_;       // left stick as the pad reports it: x right, y up
    int stickDirection_ = -1;  // the menu direction the stick is held in (-1: centred)
    int sceneLoads_ = -1;
};
