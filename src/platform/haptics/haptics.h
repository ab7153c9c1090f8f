// Haptic pulses with one global on/off switch. The real backend rumbles the first gamepad SDL
// finds (SDL's game-controller subsystem only: no window needed); with no gamepad, or on the
// headless backend, pulses are still accepted and recorded. Every pulse that gets past the
// switch is recorded in Pulses() so tests can assert on it; a switched-off pulse is dropped.
// Main thread only (SDL's controller calls are).
//
//   auto haptics = engine::OpenHaptics();          // at start-up
//   haptics->SetEnabled(vibrationOn);
//   haptics->Pulse(engine::HapticPattern::HeavyImpact);
//   haptics->Update(dt);                            // once per frame (clock, gamepad hot-plug)
#pragma once

#include <memory>
#include <vector>

#include "platform/haptics/haptic_pattern.h"

namespace engine {

class HapticsBackend;

enum class HapticsBackendChoice {
    Auto,      // SDL game controllers if the subsystem starts, else headless (one warning)
    Real,      // same as Auto; named for call sites that mean it
    Headless,  // record only
};

struct HapticPulse {
    HapticPattern pattern = HapticPattern::None;
    double time = 0;       // haptics clock (sum of Update dt) in seconds
    bool rumbled = false;  // a gamepad was asked to rumble
};

class Haptics {
public:
    explicit Haptics(std::unique_ptr<HapticsBackend> backend);
    ~Haptics();
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    // "sdl" or "headless".
    const char* BackendName() const;
    bool IsHeadless() const;
    bool HasGamepad() const;

    // The global switch; on at start. Switching off also stops a rumble in progress.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }

    // One pulse of the pattern. None, or any pattern while switched off, does nothing.
    void Pulse(HapticPattern pattern);

    // Advances the clock and notices gamepads being plugged in or out.
    void Update(double dt);
    double Time() const { return time_; }

    // Pulses that got past the switch, oldest first (the most recent few thousand).
    const std::vector<HapticPulse>& Pulses() const { return pulses_; }
    void ClearPulses() { pulses_.clear(); }

private:
    std::unique_ptr<HapticsBackend> backend_;
    std::vector<HapticPulse> pulses_;
    bool enabled_ = true;
    double time_ = 0;
};

// Never fails: without a working game-controller subsystem the result is headless (one warning).
std::unique_ptr<Haptics> OpenHaptics(HapticsBackendChoice choice = HapticsBackendChoice::Auto);

}  // namespace engine
