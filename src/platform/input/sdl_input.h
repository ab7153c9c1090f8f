// The real input backend: turns SDL's events into the engine's plain input events and reads the
// first game controller's left stick. The window layer owns SDL's event loop and hands every
// event here; pointer events then go to the UI first and to InputAxes::HandlePointer only when
// the UI did not take them. Depends on SDL2 (in the .cpp only).
//
// Without joystick support in SDL, Start logs one warning and the keyboard and pointer still work.
#pragma once

#include <vector>

#include "platform/input/input_event.h"

union SDL_Event;

namespace engine {

class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Opens SDL's game controller subsystem and any controller already plugged in.
    bool Start();
    void Stop();
    bool HasGamepad() const { return controller_ != nullptr; }

    // The engine event for one SDL event (kind None for events the axes do not use). Mouse
    // positions are pixels already; touch positions are scaled by `windowSize` (pixels).
    // Controllers plugged in or out are opened and closed here.
    InputEvent Translate(const SDL_Event& event, Vec2 windowSize);

private:
    void OpenFirstController();

    bool started_ = false;
    void* controller_ = nullptr;  // SDL_GameController*
    int controllerId_ = -1;       // its joystick instance id
    Vec2 stick_;
    bool mouseDown_ = false;
};

}  // namespace engine
