#include "platform/input/floating_joystick.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/input/stick_math.h"

namespace engine {

FloatingJoystick::FloatingJoystick(FloatingJoystickDef def) : def_(def) { SetRadius(def.radius); }

void FloatingJoystick::SetRadius(float radiusPixels) {
    if (!(radiusPixels > 0) || !std::isfinite(radiusPixels)) {
        log::Warning("FloatingJoystick: radius must be > 0 pixels, keeping " +
                     std::to_string(def_.radius > 0 ? def_.radius : 80.0f));
        if (!(def_.radius > 0) || !std::isfinite(def_.radius)) def_.radius = 80;
        return;
    }
    def_.radius = radiusPixels;
}

static bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool FloatingJoystick::HandlePointer(const PointerEvent& event) {
    // A lift ends the finger wherever it is reported; a press or move needs a real position.
    bool lift = event.phase == PointerPhase::Up || event.phase == PointerPhase::Cancel;
    if (!lift && !Finite(event.position)) return false;
    switch (event.phase) {
        case PointerPhase::Down:
            // A second finger does not steal the joystick; a repeated press of the same finger
            // (its lift was lost) starts over where it is now.
            if (held_ && event.id != pointer_) return false;
            if (!def_.playArea.Contains(event.position)) return false;
            held_ = true;
            pointer_ = event.id;
            base_ = finger_ = event.position;
            return true;
        case PointerPhase::Move:
            if (!held_ || event.id != pointer_) return false;
            finger_ = event.position;
            return true;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            if (!held_ || event.id != pointer_) return false;
            Release();
            return true;
    }
    return false;
}

void FloatingJoystick::Release() {
    held_ = false;
    pointer_ = -1;
    finger_ = base_;
}

Vec2 FloatingJoystick::Axes() const {
    if (!held_) return {};
    Vec2 offset = finger_ - base_;
    return ApplyRadialDeadZone({offset.x / def_.radius, -offset.y / def_.radius}, def_.deadZone);
}

Vec2 FloatingJoystick::KnobPosition() const {
    if (!held_) return base_;
    Vec2 offset = finger_ - base_;
    float length = offset.Length();
    if (length > def_.radius) offset = offset * (def_.radius / length);
    return base_ + offset;
}

}  // namespace engine
