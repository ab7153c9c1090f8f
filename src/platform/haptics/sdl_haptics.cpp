// SDL backend: rumbles the first game controller. Only SDL's game-controller subsystem is
// started (reference counted by SDL, so other pieces may use SDL alongside); it needs no window.
// SDL ends each rumble by itself after its duration, on its next controller update.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/base/log.h"
#include "platform/haptics/haptics_backend.h"

namespace engine {
namespace {

Uint16 Strength(float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f); }

class SdlHapticsBackend final : public HapticsBackend {
public:
    SdlHapticsBackend() {
        OpenFirstGamepad();
        if (!controller_) log::Info("Haptics: no gamepad connected; pulses are recorded but not felt");
    }

    ~SdlHapticsBackend() override {
        if (controller_) SDL_GameControllerClose(controller_);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    const char* Name() const override { return "sdl"; }
    bool IsHeadless() const override { return false; }
    bool HasGamepad() const override { return controller_ != nullptr; }

    bool PlayRumble(const Rumble& r) override {
        if (!controller_ || r.durationMs <= 0) return false;
        if (SDL_GameControllerRumble(controller_, Strength(r.lowFrequency), Strength(r.highFrequency),
                                     static_cast<Uint32>(r.durationMs)) != 0) {
            log::WarningOnce("haptics.no-rumble",
                             std::string("Haptics: the gamepad does not rumble (") + SDL_GetError() + ")");
            return false;
        }
        return true;
    }

    void StopRumble() override {
        if (controller_) SDL_GameControllerRumble(controller_, 0, 0, 0);
    }

    void Update() override {
        // Ends rumbles whose time is up and notices hot-plugging even when nothing else pumps
        // SDL's events (the input layer normally does; a second update per frame is harmless).
        SDL_GameControllerUpdate();
        if (controller_ && !SDL_GameControllerGetAttached(controller_)) {
            log::Info("Haptics: gamepad disconnected");
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
        }
        if (!controller_) {
            int count = SDL_NumJoysticks();
            if (count != lastJoystickCount_) {
                lastJoystickCount_ = count;
                OpenFirstGamepad();
                if (controller_) {
                    const char* name = SDL_GameControllerName(controller_);
                    log::Info(std::string("Haptics: gamepad connected: ") + (name ? name : "unnamed"));
                }
            }
        }
    }

private:
    void OpenFirstGamepad() {
        int count = SDL_NumJoysticks();
        lastJoystickCount_ = count;
        for (int i = 0; i < count && !controller_; ++i) {
            if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
        }
    }

    SDL_GameController* controller_ = nullptr;
    int lastJoystickCount_ = 0;
};

}  // namespace

std::unique_ptr<HapticsBackend> TryCreateSdlHapticsBackend(std::string& whyNot) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        whyNot = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlHapticsBackend>();
}

}  // namespace engine
