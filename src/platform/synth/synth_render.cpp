// The renderer runs every clip of the game at start-up, so the inner loops are kept cheap: a
// 32-bit phase accumulator (exact, wraps by itself), a sine table, PolyBLEP edges for square
// and saw, and the slow parameters (pitch, cutoff, envelope, tremolo) computed once per block
// of kBlock samples with the amplitude interpolated across the block.
#include "platform/synth/synth_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/base/math.h"

namespace engine {
namespace {

// Shorter blocks follow fast envelopes and sweeps more closely but recompute the slow parameters
// more often.
constexpr int kBlock = 16;
constexpr float kMinAttack = 0.002f;
constexpr float kMinRelease = 0.005f;
constexpr float kPeakLimit = 0.95f;
constexpr int kEdgeFade = 32;  // samples faded at both ends of a one-shot, after the notes' own envelopes
constexpr double kTwoPi = 2 * kPiDouble;
constexpr double kPhaseScale = 4294967296.0;  // 2^32

// The top 11 bits of the phase pick one of 2048 table entries and the lower 21 bits give the
// position between two entries.
constexpr int kSineBits = 11;
constexpr int kSineSize = 1 << kSineBits;
constexpr int kSineShift = 32 - kSineBits;
constexpr float kSineFrac = 1.0f / static_cast<float>(1u << kSineShift);

// The extra last entry repeats the start of the cycle, so interpolation may read idx + 1 without
// wrapping. The table is built on the first call.
const std::array<float, kSineSize + 1>& SineTable() {
    static const std::array<float, kSineSize + 1> table = [] {
        std::array<float, kSineSize + 1> t{};
        for (int i = 0; i <= kSineSize; ++i) t[i] = static_cast<float>(std::sin(kTwoPi * i / kSineSize));
        return t;
    }();
    return table;
}

// Correction for a jump at phase 0, nonzero only within one sample on either side. It climbs from
// 0 to 1 just before the jump and from -1 to 0 just after, which rounds off an upward step from -1
// to 1. With dt 0 neither branch is taken, so nothing divides by zero.
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// A state of 0 would stay 0 and give a constant.
inline uint32_t XorShift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

inline float RandomUnit(uint32_t& s) {  // -1..1
    return static_cast<float>(static_cast<int32_t>(XorShift(s))) * (1.0f / 2147483648.0f);
}

// State of one note while it is rendered. The full 32-bit range of phase is one cycle, and sine
// must point at the table before a sine is sampled.
struct Oscillator {
    uint32_t phase = 0;
    uint32_t noise = 1;
    float held = 0;  // smoothed noise: value at the last hold point and the next one
    float next = 0;
    float duty = 0.5f;
    const float* sine = nullptr;
};

// Returns the value at the current phase and then advances it. The waveform is a template
// argument, so the inner loop does not test for it on each sample.
template <Waveform W>
inline float Sample(Oscillator& o, uint32_t inc) {
    float v;
    if constexpr (W == Waveform::Sine) {
        // Phase 0x40000000, a quarter cycle, gives index 512 with no fraction, the peak of the
        // sine.
        uint32_t idx = o.phase >> kSineShift;
        float frac = static_cast<float>(o.phase & ((1u << kSineShift) - 1)) * kSineFrac;
        float a = o.sine[idx];
        v = a + (o.sine[idx + 1] - a) * frac;
    } else if constexpr (W == Waveform::Square) {
        float t = static_cast<float>(o.phase) * (1.0f / 4294967296.0f);
        float dt = static_cast<float>(inc) * (1.0f / 4294967296.0f);
        v = t < o.duty ? 1.0f : -1.0f;
        v += PolyBlep(t, dt);
        // The fall happens at phase duty, so the phase is shifted to put that edge at 0 and the
        // correction is subtracted.
        float t2 = t - o.duty;
        if (t2 < 0) t2 += 1.0f;
        v -= PolyBlep(t2, dt);
    } else if constexpr (W == Waveform::Saw) {
        float t = static_cast<float>(o.phase) * (1.0f / 4294967296.0f);
        float dt = static_cast<float>(inc) * (1.0f / 4294967296.0f);
        // The saw drops from 1 to -1 at the wrap, hence the minus sign.
        v = 2.0f * t - 1.0f - PolyBlep(t, dt);
    } else if constexpr (W == Waveform::Triangle) {
        float t = static_cast<float>(o.phase) * (1.0f / 4294967296.0f);
        // Runs from -1 at phase 0 to 1 at the half cycle. It has no jumps, so it gets no edge
        // correction.
        v = 1.0f - 4.0f * std::fabs(t - 0.5f);
    } else {  // noise
        // A zero step marks white noise, with a new random value for each sample.
        if (inc == 0) {
            v = RandomUnit(o.noise);
        } else {
            float frac = static_cast<float>(o.phase) * (1.0f / 4294967296.0f);
            v = o.held + (o.next - o.held) * frac;
            // Unsigned overflow signals the end of a cycle. The old target becomes the new
            // starting value, so the line has no jump.
            if (o.phase + inc < o.phase) {  // wrapped: the next hold point
                o.held = o.next;
                o.next = RandomUnit(o.noise);
            }
        }
    }
    o.phase += inc;
    return v;
}

// Times in seconds and a level, already limited by RenderNote. EnvelopeAt divides by attack and
// release, so both must be above zero.
struct NoteShape {
    float attack, decay, sustain, gate, release;
};

// Attack is linear; decay and release fall along (1 - x)^2, which ends flat and sounds closer
// to a plucked or struck decay than a straight line.
inline float EnvelopeAt(const NoteShape& e, float t) {
    // Level while the note is held. It is also evaluated at the gate's end to find where the
    // release starts.
    auto gated = [&e](float u) {
        if (u < e.attack) return u / e.attack;
        if (e.decay > 0 && u < e.attack + e.decay) {
            float x = 1.0f - (u - e.attack) / e.decay;
            return e.sustain + (1.0f - e.sustain) * x * x;
        }
        return e.sustain;
    };
    if (t <= 0) return 0.0f;
    if (t < e.gate) return gated(t);
    float x = (t - e.gate) / e.release;
    if (x >= 1.0f) return 0.0f;
    float y = 1.0f - x;
    // The release falls from the level actually reached. With attack 0.1 and gate 0.05 it starts
    // at 0.5, so a note cut short does not jump up to the sustain level.
    return gated(e.gate) * y * y;
}

// `drone`: full level from the first sample (no envelope), for the loop seam cross-fade.
template <Waveform W>
void RenderNote(const SynthNote& n, int rate, float* out, size_t first, size_t count, bool drone) {
    NoteShape shape{};
    shape.attack = std::max(n.envelope.attack, kMinAttack);
    shape.decay = std::max(n.envelope.decay, 0.0f);
    shape.sustain = std::clamp(n.envelope.sustain, 0.0f, 1.0f);
    shape.gate = std::max(n.duration, 0.0f);
    shape.release = std::max(n.envelope.release, kMinRelease);
    const float life = shape.gate + shape.release;
    const float invRate = 1.0f / static_cast<float>(rate);
    // Ceiling for pitch and cutoffs, a little under half the sample rate: 21600 Hz at 48000.
    const float nyquist = 0.45f * static_cast<float>(rate);

    Oscillator osc;
    osc.sine = SineTable().data();
    osc.duty = std::clamp(n.duty, 0.05f, 0.95f);
    // Multiplying spreads neighbouring seeds apart. Seed 0 gets a fixed nonzero state.
    osc.noise = n.seed ? n.seed * 2654435761u + 0x9E3779B9u : 0x12345678u;
    osc.held = RandomUnit(osc.noise);
    osc.next = RandomUnit(osc.noise);
    // Saw and triangle start mid-slope so the first cycle begins at zero like the sine.
    if constexpr (W == Waveform::Saw) osc.phase = 0x80000000u;
    if constexpr (W == Waveform::Triangle) osc.phase = 0x40000000u;

    const bool noise = W == Waveform::Noise;
    const float f0 = n.frequency;
    const bool sweep = n.frequencyEnd > 0 && f0 > 0;
    const float sweepTime = n.sweepTime > 0 ? n.sweepTime : life;
    // Pitch changes are kept in octaves so that sweep, glide and vibrato can simply be added. A
    // sweep from 440 to 880 Hz is 1 octave, so halfway through the pitch is about 622 Hz.
    const float sweepRatio = sweep ? std::log2(n.frequencyEnd / f0) : 0.0f;
    const bool glide = n.glideFrom > 0 && n.glideTime > 0 && f0 > 0;
    const float glideRatio = glide ? std::log2(n.glideFrom / f0) : 0.0f;
    const bool vibrato = n.vibratoRate > 0 && n.vibratoDepth > 0;
    const bool tremolo = n.tremoloRate > 0 && n.tremoloDepth > 0;
    const float tremDepth = std::clamp(n.tremoloDepth, 0.0f, 1.0f);
    const bool lowpass = n.lowpass > 0;
    const bool lowpassSweep = lowpass && n.lowpassEnd > 0;
    const float lowpassRatio = lowpassSweep ? std::log2(n.lowpassEnd / n.lowpass) : 0.0f;
    const bool highpass = n.highpass > 0;
    // The high pass subtracts a one-pole low pass from the signal, and this is that low pass's
    // coefficient.
    const float hpCoef =
        highpass ? 1.0f - static_cast<float>(std::exp(-kTwoPi * std::min(n.highpass, nyquist) / rate)) : 0.0f;

    // Times here count from the note's own start. Tremolo only lowers the level: a depth of 0.4
    // swings it between 1 and 0.6, starting at 1.
    auto amplitudeAt = [&](float t) {
        float a = (drone ? 1.0f : EnvelopeAt(shape, t)) * n.gain;
        if (tremolo) {
            a *= 1.0f - tremDepth * 0.5f * (1.0f - std::cos(static_cast<float>(kTwoPi) * n.tremoloRate * t));
        }
        return a;
    };
    auto frequencyAt = [&](float t) {
        float octaves = 0;
        if (sweep) octaves += sweepRatio * std::min(t / sweepTime, 1.0f);
        if (glide && t < n.glideTime) octaves += glideRatio * (1.0f - t / n.glideTime);
        if (vibrato) octaves += n.vibratoDepth / 12.0f * std::sin(static_cast<float>(kTwoPi) * n.vibratoRate * t);
        float f = f0 * std::exp2(octaves);
        // Written this way round so that NaN also gives 0. With the cap below, the phase step
        // always fits in 32 bits.
        if (!(f > 0)) return 0.0f;
        return std::min(f, nyquist);
    };

    float lp = 0, hp = 0;
    float amp = amplitudeAt(0);
    for (size_t done = 0; done < count;) {
        const size_t len = std::min<size_t>(kBlock, count - done);
        const float t0 = static_cast<float>(done) * invRate;
        const float t1 = static_cast<float>(done + len) * invRate;
        // The level at the block's end is where the next block begins, so the amplitude is a
        // continuous line with no steps.
        const float ampEnd = amplitudeAt(t1);
        const float dAmp = (ampEnd - amp) / static_cast<float>(len);
        // The pitch is taken at the middle of the block, a fair average while it is moving.
        const float fMid = (noise && f0 <= 0) ? 0.0f : frequencyAt(0.5f * (t0 + t1));
        // Cycles per sample scaled to 2^32: a quarter of the sample rate gives 2^30, so four
        // samples make a cycle.
        const uint32_t inc = static_cast<uint32_t>(fMid * invRate * kPhaseScale);
        float lpCoef = 0;
        if (lowpass) {
            // The cutoff moves by equal ratios in equal times, reaching lowpassEnd when the
            // release ends.
            float fc = lowpassSweep ? n.lowpass * std::exp2(lowpassRatio * std::min(t0 / life, 1.0f)) : n.lowpass;
            lpCoef = 1.0f - std::exp(-static_cast<float>(kTwoPi) * std::min(fc, nyquist) * invRate);
        }
        float* o = out + first + done;
        for (size_t j = 0; j < len; ++j) {
            float x = Sample<W>(osc, inc);
            if (lowpass) {
                lp += lpCoef * (x - lp);
                x = lp;
            }
            if (highpass) {
                hp += hpCoef * (x - hp);
                x -= hp;
            }
            // Adds to the buffer, so overlapping notes mix.
            o[j] += x * amp;
            amp += dAmp;
        }
        // Puts back the exact value, so rounding from the repeated additions does not build up.
        amp = ampEnd;
        done += len;
    }
}

// Picks the template instance once per note. A new waveform needs a case here.
void RenderAnyNote(const SynthNote& n, int rate, float* out, size_t first, size_t count, bool drone = false) {
    switch (n.waveform) {
        case Waveform::Sine: RenderNote<Waveform::Sine>(n, rate, out, first, count, drone); break;
        case Waveform::Square: RenderNote<Waveform::Square>(n, rate, out, first, count, drone); break;
        case Waveform::Saw: RenderNote<Waveform::Saw>(n, rate, out, first, count, drone); break;
        case Waveform::Triangle: RenderNote<Waveform::Triangle>(n, rate, out, first, count, drone); break;
        case Waveform::Noise: RenderNote<Waveform::Noise>(n, rate, out, first, count, drone); break;
    }
}

// Renders a drone past the loop's end and cross-fades that continuation over the loop's start,
// so the last sample runs straight into the first. Noise is faded with equal power (its two ends
// are unrelated); tones with a straight line (their ends are the same wave when it fits the loop).
void RenderDrone(const SynthNote& n, int rate, std::vector<float>& out, size_t loopSamples) {
    // The fade lasts 0.05 s, or a quarter of the loop if that is shorter, and at least one sample
    // because it is divided by below. At 48000 Hz a 2 s loop gets 2400 samples.
    const size_t seam = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(0.05 * rate), loopSamples / 4));
    std::vector<float> tone(loopSamples + seam, 0.0f);
    RenderAnyNote(n, rate, tone.data(), 0, tone.size(), true);
    const bool equalPower = n.waveform == Waveform::Noise;
    for (size_t i = 0; i < loopSamples; ++i) {
        float v = tone[i];
        if (i < seam) {
            const float x = static_cast<float>(i) / static_cast<float>(seam);
            const float in = equalPower ? std::sin(x * kPi / 2) : x;
            const float outGain = equalPower ? std::cos(x * kPi / 2) : 1.0f - x;
            // At i = 0 this is exactly tone[loopSamples], the sample that follows the loop's last
            // one. By the end of the seam only the tone's own start is left.
            v = tone[i] * in + tone[loopSamples + i] * outGain;
        }
        out[i] += v;
    }
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Recipes built in code skip the reader's checks; a NaN must not reach the sample counts.
SynthNote Sanitized(const SynthNote& in) {
    SynthNote n = in;
    // Supplies the struct's defaults as fallbacks for values where 0 would change the note's
    // character.
    const SynthNote d;
    n.start = std::clamp(Finite(n.start, 0), 0.0f, 2 * kMaxClipSeconds);
    n.duration = Finite(n.duration, d.duration);
    n.frequency = Finite(n.frequency, d.frequency);
    n.frequencyEnd = Finite(n.frequencyEnd, 0);
    n.sweepTime = Finite(n.sweepTime, 0);
    n.glideFrom = Finite(n.glideFrom, 0);
    n.glideTime = Finite(n.glideTime, 0);
    n.duty = Finite(n.duty, d.duty);
    n.envelope.attack = Finite(n.envelope.attack, d.envelope.attack);
    n.envelope.decay = Finite(n.envelope.decay, d.envelope.decay);
    n.envelope.sustain = Finite(n.envelope.sustain, d.envelope.sustain);
    n.envelope.release = Finite(n.envelope.release, d.envelope.release);
    n.lowpass = Finite(n.lowpass, 0);
    n.lowpassEnd = Finite(n.lowpassEnd, 0);
    n.highpass = Finite(n.highpass, 0);
    n.vibratoRate = Finite(n.vibratoRate, 0);
    n.vibratoDepth = Finite(n.vibratoDepth, 0);
    n.tremoloRate = Finite(n.tremoloRate, 0);
    n.tremoloDepth = Finite(n.tremoloDepth, 0);
    // A gain that is not finite becomes 0, and RenderRecipe then skips the note.
    n.gain = Finite(n.gain, 0);
    // With start clamped above, these caps bound how long a note can last before its length is
    // turned into samples.
    n.duration = std::min(n.duration, kMaxClipSeconds);
    n.envelope.release = std::min(n.envelope.release, kMaxClipSeconds);
    return n;
}

// Uses the same minimum release as RenderNote, so the buffer is sized for what will really sound.
float NoteEnd(const SynthNote& n) {
    return std::max(n.start, 0.0f) + std::max(n.duration, 0.0f) + std::max(n.envelope.release, kMinRelease);
}

}  // namespace

SynthClip SilentClip(const std::string& name, int sampleRate) {
    SynthClip clip;
    clip.name = name;
    clip.sampleRate = std::clamp(sampleRate, 8000, 96000);
    clip.samples.assign(static_cast<size_t>(kSilentClipSeconds * clip.sampleRate), 0.0f);
    return clip;
}

// The order of steps matters: notes are mixed, a loop's tail is folded in, and only then is the
// gain applied and the peak measured, since folding can raise the peak.
SynthClip RenderRecipe(const SynthRecipe& recipe, int sampleRate) {
    SynthClip clip;
    clip.name = recipe.name;
    clip.loop = recipe.loop;
    clip.sampleRate = std::clamp(sampleRate, 8000, 96000);
    const int rate = clip.sampleRate;
    const size_t maxSamples = static_cast<size_t>(kMaxClipSeconds * rate);

    std::vector<SynthNote> notes;
    notes.reserve(recipe.notes.size());
    for (const SynthNote& n : recipe.notes) notes.push_back(Sanitized(n));
    float end = 0;
    for (const SynthNote& n : notes) {
        // A drone in a loop fills whatever length the loop has, so it has no say in that length.
        if (!(n.drone && recipe.loop)) end = std::max(end, NoteEnd(n));
    }
    float length = std::min(recipe.length > 0 ? recipe.length : end, kMaxClipSeconds);
    // Reached when there is neither a length nor a note to take one from.
    if (!(length > 0)) return SilentClip(recipe.name, rate);

    const size_t lengthSamples = std::clamp<size_t>(static_cast<size_t>(std::ceil(length * rate)), 1, maxSamples);
    // A loop renders its ringing tail past the end, then folds it onto the start.
    const size_t bufferSamples =
        recipe.loop ? std::max(lengthSamples, std::min(static_cast<size_t>(std::ceil(end * rate)) + 1, 2 * maxSamples))
                    : lengthSamples;
    std::vector<float> buffer(bufferSamples, 0.0f);

    for (const SynthNote& n : notes) {
        if (!(n.gain > 0)) continue;
        if (n.drone && recipe.loop) {
            RenderDrone(n, rate, buffer, lengthSamples);
            continue;
        }
        const size_t first = static_cast<size_t>(std::lround(std::max(n.start, 0.0f) * rate));
        if (first >= bufferSamples) continue;
        const float life = std::max(n.duration, 0.0f) + std::max(n.envelope.release, kMinRelease);
        // The count is cut at the buffer's end, because RenderNote itself does no bounds check.
        const size_t count = std::min(static_cast<size_t>(std::ceil(life * rate)) + 1, bufferSamples - first);
        RenderAnyNote(n, rate, buffer.data(), first, count);
    }

    if (recipe.loop) {
        // The modulo lets a tail wrap more than once: in a loop of 100 samples, sample 250 is
        // added to sample 50.
        for (size_t i = lengthSamples; i < bufferSamples; ++i) buffer[i % lengthSamples] += buffer[i];
        buffer.resize(lengthSamples);
    }

    // A negative or non-finite gain mutes the clip.
    const float gain = std::isfinite(recipe.gain) ? std::max(recipe.gain, 0.0f) : 0.0f;
    float peak = 0;
    for (float& s : buffer) {
        s *= gain;
        peak = std::max(peak, std::fabs(s));
    }
    // Scales the whole mix by one factor, so the balance between notes is kept: a peak of 1.9
    // halves everything. Quieter mixes are not raised.
    if (peak > kPeakLimit) {
        const float scale = kPeakLimit / peak;
        for (float& s : buffer) s *= scale;
    }

    // Loops are left out because a fade would put a dip at the seam.
    if (!recipe.loop) {
        // Half the buffer at most, so the two fades never overlap in a very short clip.
        const size_t fade = std::min<size_t>(kEdgeFade, buffer.size() / 2);
        for (size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            buffer[i] *= g;
            buffer[buffer.size() - 1 - i] *= g;
        }
    }
    clip.samples = std::move(buffer);
    return clip;
}

}  // namespace engine
