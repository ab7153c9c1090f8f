#include "app/bot_window.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/input/input_axes.h"
#include "platform/scene/services.h"

using engine::Vec2;
using engine::WindowEventType;

namespace {
// The steering finger's id (the bot's taps count up from 1).
constexpr std::int64_t kSteeringFinger = 1 << 20;
}  // namespace

void BotFingers::Touch(WindowEventType type, std::int64_t finger, Vec2 at) {
    if (!window_.PostTouch(type, finger, at))
        engine::log::WarningOnce("bot-fingers:post", "Autoplay: the window's event queue refused a touch");
}

void BotFingers::Post(const BotInput& in) {
    for (const engine::PointerEvent& p : in.pointers) {
        WindowEventType type = p.phase == engine::PointerPhase::Down   ? WindowEventType::PointerDown
                               : p.phase == engine::PointerPhase::Move ? WindowEventType::PointerMove
                                                                       : WindowEventType::PointerUp;
        Touch(type, p.id, p.position);
    }
    const engine::FloatingJoystick& joystick = engine::InputAxesInstance().Joystick();
    bool want = in.horizontal != 0 || in.vertical != 0;
    // The game let go of the finger (a pause, a new attempt): lift it and press again.
    if (steering_ && !joystick.IsHeld()) {
        Touch(WindowEventType::PointerUp, kSteeringFinger, finger_);
        steering_ = false;
    }
    if (!want) {
        if (steering_) Touch(WindowEventType::PointerUp, kSteeringFinger, finger_);
        steering_ = false;
        return;
    }
    engine::PixelSize d = window_.DrawableSize();
    float radius = joystick.Def().radius;
    if (!steering_) {
        // Below the middle of the screen: clear of the level label, the money box and the tip.
        base_ = {float(d.width) * 0.5f, float(d.height) * 0.6f};
        finger_ = base_;
        Touch(WindowEventType::PointerDown, kSteeringFinger, base_);
        steering_ = true;
    }
    Vec2 target{base_.x + in.horizontal * radius, base_.y - in.vertical * radius};
    if (target.x != finger_.x || target.y != finger_.y) {
        finger_ = target;
        Touch(WindowEventType::PointerMove, kSteeringFinger, finger_);
    }
}
