/*
 * Translates SDL events one at a time, keeping between calls only what a single event lacks: the
 * open controller, both halves of its stick and whether the mouse button is held. Start must
 * succeed before a controller can be opened, and Stop undoes it. One controller is open at a time;
 * Translate opens another when the current one is unplugged or when one arrives while none is
 * open.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "platform/base/log.h"

namespace engine {

namespace {

SDL_GameController* Controller(void* p) { return static_cast<SDL_GameController*>(p); }

// Sint16 reaches -32768, which divides to slightly below -1, hence the clamp.
float StickValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

InputEvent PointerOf(PointerPhase phase, std::int64_t id, Vec2 position) {
    InputEvent e;
    e.kind = InputEventKind::Pointer;
    e.pointer = {phase, id, position};
    return e;
}

}  // namespace

SdlInput::~SdlInput() { Stop(); }

bool SdlInput::Start() {
    // SDL counts subsystem initialisations, so a repeated Start must not add one that the single
    // quit in Stop would leave behind.
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::Warning(std::string("Input: no game controller support (") + SDL_GetError() +
                     "); keyboard and touch only");
        return false;
    }
    started_ = true;
    OpenFirstController();
    return true;
}

// The controller is closed before its subsystem quits. Both steps are guarded, so Stop can run
// twice or after a failed Start, as the destructor may cause.
void SdlInput::Stop() {
    if (controller_) SDL_GameControllerClose(Controller(controller_));
    controller_ = nullptr;
    controllerId_ = -1;
    stick_ = {};
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void SdlInput::OpenFirstController() {
    if (!started_ || controller_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        controller_ = c;
        // `i` is only a position in the current device list; removal and motion events carry the
        // instance id, so that is what later comparisons need.
        controllerId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        log::Info(std::string("Input: gamepad \"") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?") +
                  "\" connected");
        return;
    }
}

InputEvent SdlInput::Translate(const SDL_Event& event, Vec2 windowSize) {
    InputEvent out;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped and yields kind None; only the first press and the release
            // get through.
            if (event.key.repeat) break;
            out.kind = InputEventKind::Key;
            out.key = SDL_GetKeyName(event.key.keysym.sym);
            out.down = event.type == SDL_KEYDOWN;
            break;

        // Touches also arrive as synthetic mouse events; those are skipped so a finger counts once.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = event.type == SDL_MOUSEBUTTONDOWN;
            out = PointerOf(mouseDown_ ? PointerPhase::Down : PointerPhase::Up, kMousePointerId,
                            {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            break;
        case SDL_MOUSEMOTION:
            // Motion without a held button is hovering, not a drag, and yields None.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            out = PointerOf(PointerPhase::Move, kMousePointerId,
                            {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            break;

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            PointerPhase phase = event.type == SDL_FINGERDOWN   ? PointerPhase::Down
                                 : event.type == SDL_FINGERUP ? PointerPhase::Up
                                                              : PointerPhase::Move;
            // Finger ids are per device; the mouse keeps id 0, so fingers start at 1.
            std::int64_t id = 1 + (static_cast<std::int64_t>(event.tfinger.fingerId) & 0x3fffffffffffffff);
            // SDL gives finger positions as fractions of the window: x 0.5 in a window 1920 pixels
            // wide becomes 960.
            out = PointerOf(phase, id, {event.tfinger.x * windowSize.x, event.tfinger.y * windowSize.y});
            break;
        }

        case SDL_CONTROLLERDEVICEADDED:
            OpenFirstController();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Unplugging a controller other than the open one changes nothing here.
            if (controller_ && event.cdevice.which == controllerId_) {
                SDL_GameControllerClose(Controller(controller_));
                controller_ = nullptr;
                controllerId_ = -1;
                stick_ = {};
                log::Info("Input: gamepad disconnected");
                // Another controller may still be plugged in, and no new added event would
                // announce it.
                OpenFirstController();
                // Sends a centred stick; without it the receiver would keep the last tilt of the
                // unplugged controller.
                out.kind = InputEventKind::GamepadStick;
                out.stick = {};
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.which != controllerId_ && controller_) break;
            // SDL reports one axis per event, so stick_ supplies the other half. With x at 0.5, a
            // full push up arrives as y -32767 and the event carries (0.5, 1).
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_.x = StickValue(event.caxis.value);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_.y = -StickValue(event.caxis.value);  // SDL: down is +
            else break;
            out.kind = InputEventKind::GamepadStick;
            out.stick = stick_;
            break;

        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The button may be released while another window has focus, so later motion must
                // not count as a drag until a new press.
                mouseDown_ = false;
                out.kind = InputEventKind::FocusLost;
            }
            break;
        default: break;
    }
    return out;
}

}  // namespace engine
