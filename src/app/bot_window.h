// The bot's hands on a real window. Its joystick moves become one steering finger and its taps
// more fingers, put into the window's own event queue (Window::PostTouch), so they reach the
// game the way a person's touches do: translated by the window, routed by WindowInput to the
// UI and the floating joystick. The steering finger presses at a spot of the play area clear of
// the HUD, moves to that spot plus (horizontal, -vertical) times the joystick's radius (screen y
// grows downwards), and lifts when the bot lets go.
#pragma once

#include <cstdint>

#include "app/bot.h"
#include "platform/window/window.h"

class BotFingers {
public:
    explicit BotFingers(engine::Window& window) : window_(window) {}
    // Posts this frame's input for the next PollEvents.
    void Post(const BotInput& in);

private:
    void Touch(engine::WindowEventType type, std::int64_t finger, engine::Vec2 at);

    engine::Window& window_;
    bool steering_ = false;
    engine::Vec2 base_, finger_;
};
