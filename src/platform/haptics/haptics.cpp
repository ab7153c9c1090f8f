/*
 * Gates each pulse, passes its rumble to a backend and logs it with the clock time and whether the
 * backend took it. OpenHaptics picks the backend; Haptics then owns it and calls it the same way
 * whichever it got. Update has to run regularly, since it moves the clock that stamps pulses and
 * gives the backend its turn.
 */
#include "platform/haptics/haptics.h"

#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/haptics/haptics_backend.h"

namespace engine {

namespace {
constexpr size_t kMaxPulses = 4096;

class HeadlessHapticsBackend final : public HapticsBackend {
public:
    const char* Name() const override { return "headless"; }
    bool IsHeadless() const override { return true; }
    bool HasGamepad() const override { return false; }
    bool PlayRumble(const Rumble&) override { return false; }
    void StopRumble() override {}
    void Update() override {}
};
}  // namespace

std::unique_ptr<HapticsBackend> CreateHeadlessHapticsBackend() { return std::make_unique<HeadlessHapticsBackend>(); }

// A null backend is replaced here, so the other methods can use backend_ without a check.
Haptics::Haptics(std::unique_ptr<HapticsBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = CreateHeadlessHapticsBackend();
}

Haptics::~Haptics() { backend_->StopRumble(); }

const char* Haptics::BackendName() const { return backend_->Name(); }
bool Haptics::IsHeadless() const { return backend_->IsHeadless(); }
bool Haptics::HasGamepad() const { return backend_->HasGamepad(); }

void Haptics::SetEnabled(bool enabled) {
    if (enabled_ && !enabled) backend_->StopRumble();
    enabled_ = enabled;
}

void Haptics::Pulse(HapticPattern pattern) {
    int index = static_cast<int>(pattern);
    if (index < 0 || index >= kHapticPatternCount) {
        log::WarningOnce("haptics.bad-pattern",
                         "Haptics: pattern number " + std::to_string(index) + " is not one of 0..9; nothing fired");
        return;
    }
    if (!enabled_ || pattern == HapticPattern::None) return;
    Rumble rumble = RumbleFor(pattern);
    bool rumbled = backend_->PlayRumble(rumble);
    // At 4096 entries the oldest 2048 go in one erase, so the shift is paid once per 2048 pulses,
    // not on each; iterators into Pulses() do not survive it.
    if (pulses_.size() >= kMaxPulses) pulses_.erase(pulses_.begin(), pulses_.begin() + kMaxPulses / 2);
    pulses_.push_back({pattern, time_, rumbled});
}

void Haptics::Update(double dt) {
    // A NaN or infinite step would spoil the clock for good and a negative one would run it
    // backwards, so these are skipped while the backend still updates.
    if (std::isfinite(dt) && dt > 0) time_ += dt;
    backend_->Update();
}

std::unique_ptr<Haptics> OpenHaptics(HapticsBackendChoice choice) {
    if (choice == HapticsBackendChoice::Headless) return std::make_unique<Haptics>(CreateHeadlessHapticsBackend());
    std::string whyNot;
    std::unique_ptr<HapticsBackend> real = TryCreateSdlHapticsBackend(whyNot);
    if (!real) {
        log::Warning("Haptics: the game-controller subsystem could not start (" + whyNot +
                     "); using the headless haptics backend");
        return std::make_unique<Haptics>(CreateHeadlessHapticsBackend());
    }
    return std::make_unique<Haptics>(std::move(real));
}

}  // namespace engine
