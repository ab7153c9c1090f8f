// What the synthesiser renders: a recipe is a list of notes mixed into one mono clip. Each note
// is one oscillator with its own pitch movement, envelope, filters and modulation. Recipes are
// normally read from content/audio/*.json (recipe_json.h), where voices and sequences are
// flattened into these notes. Depends on nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

// Attack/decay/release in seconds, sustain a level 0..1. The renderer never lets attack go
// below 2 ms nor release below 5 ms, so no note starts or stops with a click.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.05f;
};

struct SynthNote {
    float start = 0;        // seconds from the start of the clip
    float duration = 0.2f;  // gate in seconds: attack, decay, sustain; the release follows it
    Waveform waveform = Waveform::Sine;
    // Hz. For noise: 0 is white noise, above 0 a smoothed random value held at that rate.
    float frequency = 440;
    float frequencyEnd = 0;  // Hz the pitch sweeps to (exponentially); 0 = no sweep
    float sweepTime = 0;     // seconds the sweep takes; 0 = the whole note including release
    float glideFrom = 0;     // Hz the pitch slides in from over glideTime; 0 = none
    float glideTime = 0;     // seconds
    float duty = 0.5f;       // square wave: share of the period spent high, 0.05..0.95
    Envelope envelope;
    float lowpass = 0;       // Hz cutoff of a one-pole low pass; 0 = off
    float lowpassEnd = 0;    // Hz the cutoff sweeps to over the note; 0 = constant
    float highpass = 0;      // Hz cutoff of a one-pole high pass; 0 = off
    float vibratoRate = 0;   // Hz
    float vibratoDepth = 0;  // semitones (peak)
    float tremoloRate = 0;   // Hz
    float tremoloDepth = 0;  // 0..1 share of the amplitude that wobbles
    float gain = 0.5f;       // peak amplitude of the note
    uint32_t seed = 1;       // noise sequence
    // In a loop: the note sounds for the whole loop at full level (start, duration and envelope
    // are ignored) and is cross-faded onto itself at the seam, for hiss and engine drones that
    // must never dip. Outside a loop it plays as an ordinary note.
    bool drone = false;
};

struct SynthRecipe {
    std::string name;
    // A loop is rendered seamless: whatever rings past `length` is folded back onto the start.
    bool loop = false;
    float length = 0;  // seconds; 0 = until the last note's release ends (loops need it)
    float gain = 1;    // applied to the mix; a mix that would clip is scaled down
    std::vector<SynthNote> notes;
};

// Frequency of a note name such as "A4" (440 Hz), "C#5", "Eb3"; octaves -1..9.
std::optional<float> NoteFrequency(std::string_view name);

}  // namespace engine
