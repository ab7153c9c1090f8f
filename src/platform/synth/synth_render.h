// Renders synthesiser recipes to mono float clips, ready for AudioDevice::LoadClip.
// Depends on synth_recipe.h only. Deterministic: the same recipe gives the same samples.
#pragma once

#include <string>
#include <vector>

#include "platform/synth/synth_recipe.h"

namespace engine {

constexpr int kDefaultSynthRate = 22050;
constexpr float kMaxClipSeconds = 12.0f;  // longer recipes are rejected by the reader
constexpr float kSilentClipSeconds = 0.05f;

struct SynthClip {
    std::string name;
    int sampleRate = kDefaultSynthRate;
    bool loop = false;
    std::vector<float> samples;  // mono, -1..1
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

// sampleRate is clamped to 8000..96000 Hz. Lengths above kMaxClipSeconds are cut to it.
SynthClip RenderRecipe(const SynthRecipe& recipe, int sampleRate = kDefaultSynthRate);

// The safe default for a recipe that could not be read: kSilentClipSeconds of silence.
SynthClip SilentClip(const std::string& name, int sampleRate = kDefaultSynthRate);

}  // namespace engine
