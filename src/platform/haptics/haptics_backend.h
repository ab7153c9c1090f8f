// The small template each haptics backend fills. Internal to the haptics piece.
#pragma once

#include <memory>
#include <string>

#include "platform/haptics/haptic_pattern.h"

namespace engine {

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual const char* Name() const = 0;
    virtual bool IsHeadless() const = 0;
    virtual bool HasGamepad() const = 0;
    // True when a gamepad took the rumble.
    virtual bool PlayRumble(const Rumble& rumble) = 0;
    virtual void StopRumble() = 0;
    virtual void Update() = 0;
};

std::unique_ptr<HapticsBackend> CreateHeadlessHapticsBackend();
// Null when SDL's game-controller subsystem cannot start; `whyNot` then says why.
std::unique_ptr<HapticsBackend> TryCreateSdlHapticsBackend(std::string& whyNot);

}  // namespace engine
