#include "app/window_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/input/input_axes.h"
#include "platform/render/render_types.h"
#include "platform/scene/services.h"
#include "platform/ui/event_system.h"
#include "ui/PauseMenu.h"

using namespace engine;

namespace {

bool Is(std::string_view key, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (n.size() == key.size() && std::equal(n.begin(), n.end(), key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    return false;
}

// The arrow key or D-pad button's direction, or -1.
int DirectionOf(std::string_view name) {
    if (Is(name, {"Left", "dpleft"})) return int(MoveDirection::Left);
    if (Is(name, {"Right", "dpright"})) return int(MoveDirection::Right);
    if (Is(name, {"Up", "dpup"})) return int(MoveDirection::Up);
    if (Is(name, {"Down", "dpdown"})) return int(MoveDirection::Down);
    return -1;
}

// The stick's menu direction: pushed past 0.6 along its stronger axis; -1 when back under 0.35
// (so a stick held at the edge moves the focus once).
int StickDirection(Vec2 s, int held) {
    float ax = std::fabs(s.x), ay = std::fabs(s.y);
    if (std::max(ax, ay) < 0.35f) return -1;
    if (std::max(ax, ay) < 0.6f) return held;
    if (ax >= ay) return int(s.x < 0 ? MoveDirection::Left : MoveDirection::Right);
    return int(s.y > 0 ? MoveDirection::Up : MoveDirection::Down);
}

void Resume() {
    if (PauseMenu* pm = PauseMenu::Instance()) pm->Resume();
}

}  // namespace

bool WindowInput::Paused(World&) {
    PauseMenu* pm = PauseMenu::Instance();
    return pm && pm->isPaused;
}

bool WindowInput::Playing(World& w) {
    GameManager* gm = GameManager::Instance();
    return gm && gm->isGameStart && !gm->isGameOver && !gm->isLevelComplete && !gm->isPlayerCatch && !Paused(w);
}

void WindowInput::Pause(World& w, bool showFocus) {
    PauseMenu* pm = PauseMenu::Instance();
    if (!pm) {
        log::WarningOnce("window-input:no-pause", "This scene has no pause overlay (PauseMenu): the game cannot pause");
        return;
    }
    // The steering finger belongs to the game under the overlay.
    InputAxesInstance().Joystick().Release();
    pm->Pause();
    if (EventSystem* es = EventSystem::Current(w)) {
        if (showFocus) es->FocusFirst();
        else es->SetSelected(nullptr);
    }
}

void WindowInput::FitPlayArea(PixelSize drawable) {
    FloatingJoystick& joystick = InputAxesInstance().Joystick();
    // Pointers are taken relative to the game's play area (where the UI is); presses anywhere in
    // the window steer, the sides beside a portrait play area too.
    PlayArea area = PlayAreaFor(drawable.width, drawable.height, RenderDef{}.maxAspect);
    origin_ = {float(area.x), float(area.y)};
    float width = float(std::max(0, drawable.width)), height = float(std::max(0, drawable.height));
    joystick.SetPlayArea({-origin_.x, -origin_.y, width, height});
    // Full deflection a tenth of the short side away from the press (54 px at 540 x 960).
    joystick.SetRadius(std::max(8.0f, std::min(width, height) * 0.1f));
}

void WindowInput::BeginFrame(World& w, PixelSize drawable) {
    FitPlayArea(drawable);
    FloatingJoystick& joystick = InputAxesInstance().Joystick();
    if (w.SceneLoadCount() != sceneLoads_) {
        if (sceneLoads_ >= 0) joystick.Release();
        sceneLoads_ = w.SceneLoadCount();
    }
    // However the overlay came up (a key, its button, the focus), the game under it is not steered.
    if (joystick.IsHeld() && Paused(w)) joystick.Release();
}

void WindowInput::LetGo(World& w) {
    InputAxesInstance().ReleaseAll();
    stick_ = {};
    stickDirection_ = -1;
    InputEvent lost;
    lost.kind = InputEventKind::FocusLost;
    DispatchUiEvent(w, lost);
}

void WindowInput::Handle(World& w, const WindowEvent& e) {
    switch (e.type) {
        case WindowEventType::PointerDown:
        case WindowEventType::PointerMove:
        case WindowEventType::PointerUp: HandlePointer(w, e); break;
        case WindowEventType::KeyDown:
        case WindowEventType::KeyUp: HandleKey(w, e); break;
        case WindowEventType::TextInput: DispatchUiText(w, e.text); break;
        case WindowEventType::GamepadAxis: HandleStick(w, e); break;
        case WindowEventType::GamepadButtonDown: HandleGamepadButton(w, e); break;
        case WindowEventType::GamepadButtonUp:
        case WindowEventType::GamepadAdded: break;
        case WindowEventType::GamepadRemoved:
            // Unplugged with the stick pushed: the stick lets go.
            stick_ = {};
            stickDirection_ = -1;
            InputAxesInstance().SetGamepadStick({});
            break;
        case WindowEventType::FocusLost:
        case WindowEventType::Minimised:
            LetGo(w);
            if (!Paused(w)) Pause(w, false);
            break;
        case WindowEventType::Resized: FitPlayArea({e.width, e.height}); break;
        case WindowEventType::FocusGained:
        case WindowEventType::Restored: break;  // a pause stays until the player resumes
        case WindowEventType::Quit: w.RequestQuit(); break;
    }
}

void WindowInput::HandlePointer(World& w, const WindowEvent& e) {
    // The mouse's other buttons do nothing (hover moves carry no button).
    if (!e.isTouch && e.type != WindowEventType::PointerMove && e.button != 1) return;
    PointerEvent p;
    p.phase = e.type == WindowEventType::PointerDown ? PointerPhase::Down
              : e.type == WindowEventType::PointerUp ? PointerPhase::Up
                                                     : PointerPhase::Move;
    p.id = e.pointerId;
    p.position = e.position - origin_;
    InputEvent ie;
    ie.kind = InputEventKind::Pointer;
    ie.pointer = p;
    FloatingJoystick& joystick = InputAxesInstance().Joystick();
    if (joystick.IsHeld() && joystick.PointerId() == p.id && p.phase != PointerPhase::Down) {
        // The steering finger steers, whatever it crosses; its lift also ends its UI record.
        if (p.phase == PointerPhase::Up) DispatchUiEvent(w, ie);
        joystick.HandlePointer(p);
        return;
    }
    if (DispatchUiEvent(w, ie)) return;
    // A press the UI did not take steers, while a level is being played.
    if (p.phase == PointerPhase::Down && !Playing(w)) return;
    joystick.HandlePointer(p);
}

void WindowInput::HandleKey(World& w, const WindowEvent& e) {
    InputAxes& axes = InputAxesInstance();
    EventSystem* es = EventSystem::Current(w);
    if (e.type == WindowEventType::KeyUp) {
        axes.SetKey(e.key, false);
        if (es && es->WantsTextInput()) es->HandleKey(e.key, false);
        return;
    }
    if (es && es->WantsTextInput()) {
        es->HandleKey(e.key, true);
        return;
    }
    if (Is(e.key, {"Escape", "P"})) {
        if (e.repeat) return;
        if (Paused(w)) Resume();
        else if (Playing(w)) Pause(w, true);
        return;  // Escape goes back, and there is nothing behind a menu
    }
    if (!Playing(w) && es) {
        if (int dir = DirectionOf(e.key); dir >= 0) {
            es->Navigate(MoveDirection(dir));
            return;
        }
        if (Is(e.key, {"Return", "Enter", "Keypad Enter", "Space"})) {
            if (!e.repeat) es->Submit();
            return;
        }
        if (Is(e.key, {"Tab"})) {
            es->HandleKey(e.key, true);
            return;
        }
    }
    if (e.repeat) return;
    axes.SetKey(e.key, true);
}

void WindowInput::HandleGamepadButton(World& w, const WindowEvent& e) {
    EventSystem* es = EventSystem::Current(w);
    if (Is(e.control, {"start"})) {
        if (Paused(w)) Resume();
        else if (Playing(w)) Pause(w, true);
        return;
    }
    if (Is(e.control, {"b"})) {
        if (Paused(w)) Resume();
        return;
    }
    if (Playing(w) || !es) return;
    if (int dir = DirectionOf(e.control); dir >= 0) es->Navigate(MoveDirection(dir));
    else if (Is(e.control, {"a"})) es->Submit();
}

void WindowInput::HandleStick(World& w, const WindowEvent& e) {
    float v = std::isfinite(e.value) ? std::clamp(e.value, -1.0f, 1.0f) : 0.0f;
    if (e.control == "leftx") stick_.x = v;
    else if (e.control == "lefty") stick_.y = -v;  // the pad's y grows downwards
    else return;
    InputAxesInstance().SetGamepadStick(stick_);
    int dir = StickDirection(stick_, stickDirection_);
    if (dir != stickDirection_) {
        stickDirection_ = dir;
        EventSystem* es = EventSystem::Current(w);
        if (dir >= 0 && es && !Playing(w)) es->Navigate(MoveDirection(dir));
    }
}
