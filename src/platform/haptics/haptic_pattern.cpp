#include "platform/haptics/haptic_pattern.h"

namespace engine {

namespace {

// Phones play these as short taps of different sharpness. A gamepad only has two motors, so
// sharp patterns lean on the light (high-frequency) motor and heavy ones on the low one; the
// notifications (Success/Warning/Failure) are longer so they read as more than a tap.
constexpr Rumble kRumbles[kHapticPatternCount] = {
    {0.00f, 0.30f, 25},   // Selection: a light tick
    {0.25f, 0.55f, 140},  // Success
    {0.50f, 0.50f, 180},  // Warning
    {0.85f, 0.60f, 280},  // Failure
    {0.15f, 0.35f, 40},   // LightImpact
    {0.45f, 0.50f, 70},   // MediumImpact
    {0.90f, 0.70f, 110},  // HeavyImpact
    {0.25f, 0.90f, 35},   // RigidImpact: short and hard
    {0.55f, 0.10f, 90},   // SoftImpact: round and dull
    {0.00f, 0.00f, 0},    // None
};

constexpr const char* kNames[kHapticPatternCount] = {
    "Selection",    "Success",     "Warning",     "Failure",    "LightImpact",
    "MediumImpact", "HeavyImpact", "RigidImpact", "SoftImpact", "None",
};

}  // namespace

Rumble RumbleFor(HapticPattern pattern) {
    int i = static_cast<int>(pattern);
    return i >= 0 && i < kHapticPatternCount ? kRumbles[i] : Rumble{};
}

const char* HapticPatternName(HapticPattern pattern) {
    int i = static_cast<int>(pattern);
    return i >= 0 && i < kHapticPatternCount ? kNames[i] : "None";
}

HapticPattern HapticPatternFromIndex(int index) {
    return index >= 0 && index < kHapticPatternCount ? static_cast<HapticPattern>(index) : HapticPattern::None;
}

}  // namespace engine
