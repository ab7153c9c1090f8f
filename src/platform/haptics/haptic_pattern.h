// The haptic patterns the game names by number, and how each one feels on a gamepad.
// Depends on nothing.
#pragma once

namespace engine {

// Numbered as content and game code store them: 0..9.
enum class HapticPattern {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
    None = 9,
};

constexpr int kHapticPatternCount = 10;

// One gamepad rumble: motor strengths 0..1 and how long it lasts.
struct Rumble {
    float lowFrequency = 0;   // the heavy motor: weight, thud
    float highFrequency = 0;  // the light motor: buzz, tick
    int durationMs = 0;       // 0 = nothing to play
};

Rumble RumbleFor(HapticPattern pattern);
const char* HapticPatternName(HapticPattern pattern);
// 0..9 map to the patterns; any other number is None.
HapticPattern HapticPatternFromIndex(int index);

}  // namespace engine
