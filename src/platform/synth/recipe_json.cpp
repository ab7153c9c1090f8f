// The reader is strict on purpose: an unknown key is an error, so a typo such as "atack" is
// reported with its JSON pointer instead of silently rendering a different sound.
#include "platform/synth/recipe_json.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/json/json_text.h"
#include "platform/synth/synth_render.h"

namespace engine {
namespace {

using nlohmann::json;

constexpr int kMaxNotesPerClip = 4096;
constexpr int kMaxRepeat = 64;

// Thrown by Fail and caught once per clip in ParseRecipes, so one bad value abandons that clip and
// leaves the others alone. It does not derive from std::exception, so it needs its own catch
// clause.
struct Failure {
    std::string pointer;
    std::string message;
};

// noreturn lets ParseWave end without a return value and lets the checkers below carry on as if
// their test had passed.
[[noreturn]] void Fail(const std::string& pointer, const std::string& message) { throw Failure{pointer, message}; }

std::string Child(const std::string& pointer, std::string_view key) { return pointer + "/" + JsonPointerSegment(key); }

std::string Child(const std::string& pointer, size_t index) { return pointer + "/" + std::to_string(index); }

// Stream formatting keeps messages short: 0.05 prints as "0.05", where std::to_string would print
// "0.050000".
std::string Format(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Both bounds are inclusive. Callers cast the result to float, int or uint32_t, so lo and hi must
// keep it inside the target type. Fractions pass the check: a "repeat" of 2.9 is accepted and the
// cast makes it 2.
double Number(const json& v, const std::string& ptr, double lo, double hi) {
    if (!v.is_number()) Fail(ptr, "expected a number, got " + std::string(v.type_name()));
    double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) {
        Fail(ptr, "value " + Format(d) + " is outside " + Format(lo) + ".." + Format(hi));
    }
    return d;
}

bool Bool(const json& v, const std::string& ptr) {
    if (!v.is_boolean()) Fail(ptr, "expected true or false, got " + std::string(v.type_name()));
    return v.get<bool>();
}

// Hands back the reference it was given, so the check can sit inside an expression. Array does the
// same, which is why ReadVoice may keep the address of its result.
const json& Object(const json& v, const std::string& ptr) {
    if (!v.is_object()) Fail(ptr, "expected an object, got " + std::string(v.type_name()));
    return v;
}

const json& Array(const json& v, const std::string& ptr) {
    if (!v.is_array()) Fail(ptr, "expected an array, got " + std::string(v.type_name()));
    return v;
}

std::string String(const json& v, const std::string& ptr) {
    if (!v.is_string()) Fail(ptr, "expected a string, got " + std::string(v.type_name()));
    return v.get<std::string>();
}

// The match is exact, so "Sine" is rejected.
Waveform ParseWave(const json& v, const std::string& ptr) {
    std::string s = String(v, ptr);
    if (s == "sine") return Waveform::Sine;
    if (s == "square") return Waveform::Square;
    if (s == "saw") return Waveform::Saw;
    if (s == "triangle") return Waveform::Triangle;
    if (s == "noise") return Waveform::Noise;
    Fail(ptr, "unknown waveform \"" + s + "\" (expected sine, square, saw, triangle or noise)");
}

float ParseNoteName(const std::string& name, const std::string& ptr) {
    std::optional<float> f = NoteFrequency(name);
    if (!f) Fail(ptr, "\"" + name + "\" is not a note name (like A4, C#5, Eb3)");
    return *f;
}

// A note being built: voice-level settings first, then the note's own on top.
struct Fields {
    // Starts from the SynthNote defaults, so a key given neither on the voice nor on the note
    // keeps the struct's value.
    SynthNote note;
    // Tells a pitch that was asked for from the default 440 Hz; ReadEntry needs the difference for
    // noise.
    bool frequencySet = false;
    bool frequencyEndIsNote = false;
    // Left empty unless given, because dur and step each fall back on the other in ReadEntry.
    std::optional<double> dur;   // time units
    std::optional<double> step;  // time units
    // Share of the step that a note is held when it has no dur of its own.
    double legato = 1;
    // Kept outside the SynthNote because a glide also needs the previous note's pitch, which is
    // known only once ReadEntry places the note.
    float glide = 0;  // seconds
};

struct ClipContext {
    // Scales start, at, step, dur, rest and length. At 120 bpm a unit is 0.5 s. Envelope, sweep
    // and glide times are plain seconds and ignore it.
    double unit = 1;  // seconds per time unit (60/bpm when "bpm" is given)
};

// Sound parameters allowed on a voice and on a note. Returns false for keys it does not know.
bool ApplySoundKey(const std::string& key, const json& v, const std::string& ptr, Fields& f) {
    SynthNote& n = f.note;
    // The text is checked to be a string and then dropped.
    if (key == "comment") {
        String(v, ptr);
    } else if (key == "wave") {
        n.waveform = ParseWave(v, ptr);
    } else if (key == "freq") {
        // Zero is allowed here because it means white noise, while freqEnd starts at 1 because a
        // frequencyEnd of 0 means no sweep.
        n.frequency = static_cast<float>(Number(v, ptr, 0, 20000));
        f.frequencySet = true;
    } else if (key == "note") {
        n.frequency = ParseNoteName(String(v, ptr), ptr);
        f.frequencySet = true;
    } else if (key == "freqEnd") {
        n.frequencyEnd = static_cast<float>(Number(v, ptr, 1, 20000));
    } else if (key == "noteEnd") {
        n.frequencyEnd = ParseNoteName(String(v, ptr), ptr);
    } else if (key == "sweep") {
        n.sweepTime = static_cast<float>(Number(v, ptr, 0, kMaxClipSeconds));
    } else if (key == "glide") {
        f.glide = static_cast<float>(Number(v, ptr, 0, kMaxClipSeconds));
    } else if (key == "duty") {
        n.duty = static_cast<float>(Number(v, ptr, 0.05, 0.95));
    } else if (key == "env") {
        // Only the members present are overwritten, so a note with "env": {"release": 1} keeps the
        // attack, decay and sustain set by its voice.
        for (const auto& [k, item] : Object(v, ptr).items()) {
            std::string p = Child(ptr, k);
            if (k == "attack") n.envelope.attack = static_cast<float>(Number(item, p, 0, kMaxClipSeconds));
            else if (k == "decay") n.envelope.decay = static_cast<float>(Number(item, p, 0, kMaxClipSeconds));
            else if (k == "sustain") n.envelope.sustain = static_cast<float>(Number(item, p, 0, 1));
            else if (k == "release") n.envelope.release = static_cast<float>(Number(item, p, 0, kMaxClipSeconds));
            else Fail(p, "unknown key \"" + k + "\" (expected attack, decay, sustain, release)");
        }
    } else if (key == "lowpass") {
        n.lowpass = static_cast<float>(Number(v, ptr, 0, 20000));
    } else if (key == "lowpassEnd") {
        n.lowpassEnd = static_cast<float>(Number(v, ptr, 0, 20000));
    } else if (key == "highpass") {
        n.highpass = static_cast<float>(Number(v, ptr, 0, 20000));
    } else if (key == "vibrato" || key == "tremolo") {
        // Both keys have the same shape and differ in the limit on depth: up to 12 semitones for
        // vibrato, up to a share of 1 for tremolo.
        bool vib = key == "vibrato";
        for (const auto& [k, item] : Object(v, ptr).items()) {
            std::string p = Child(ptr, k);
            if (k == "rate") {
                (vib ? n.vibratoRate : n.tremoloRate) = static_cast<float>(Number(item, p, 0, 100));
            } else if (k == "depth") {
                (vib ? n.vibratoDepth : n.tremoloDepth) = static_cast<float>(Number(item, p, 0, vib ? 12 : 1));
            } else {
                Fail(p, "unknown key \"" + k + "\" (expected rate, depth)");
            }
        }
    } else if (key == "gain") {
        n.gain = static_cast<float>(Number(v, ptr, 0, 4));
    } else if (key == "drone") {
        n.drone = Bool(v, ptr);
    } else if (key == "seed") {
        // The upper bound is 2^32 - 1, so the cast cannot overflow, and a double holds each
        // integer in that range exactly.
        n.seed = static_cast<uint32_t>(Number(v, ptr, 0, 4294967295.0));
    } else {
        return false;
    }
    return true;
}

// Used only in error messages. A key added to ApplySoundKey has to be added here by hand.
const char* kSoundKeys =
    "wave, freq, note, freqEnd, noteEnd, sweep, glide, duty, env, lowpass, lowpassEnd, highpass, vibrato, "
    "tremolo, gain, seed, drone, comment";

// Flattens the voices of one clip into a single list of notes with absolute times in seconds. It
// keeps a reference to the context, which must outlive the reader.
class ClipReader {
public:
    ClipReader(const ClipContext& ctx, const std::string& clipPtr) : ctx_(ctx), clipPtr_(clipPtr) {}

    // Works in two passes: all voice keys are gathered first, then the notes are read. The order
    // matters because the library hands out keys sorted by name, so "notes" arrives before
    // "repeat", "step" and "transpose".
    void ReadVoice(const json& voice, const std::string& ptr, std::vector<SynthNote>& out) {
        Object(voice, ptr);
        Fields defaults;
        double start = 0;
        int repeat = 1;
        double transpose = 0;
        const json* notes = nullptr;
        for (const auto& [key, v] : voice.items()) {
            std::string p = Child(ptr, key);
            if (ApplySoundKey(key, v, p, defaults)) continue;
            if (key == "notes") notes = &Array(v, p);
            else if (key == "repeat") repeat = static_cast<int>(Number(v, p, 1, kMaxRepeat));
            else if (key == "transpose") transpose = Number(v, p, -48, 48);
            else if (key == "start") start = Number(v, p, 0, 1000);
            else if (key == "step") defaults.step = Number(v, p, 0.001, 1000);
            else if (key == "dur") defaults.dur = Number(v, p, 0, 1000);
            else if (key == "legato") defaults.legato = Number(v, p, 0.05, 1);
            else {
                Fail(p, "unknown key \"" + key + "\" (expected notes, repeat, transpose, start, step, dur, legato, " +
                            kSoundKeys + ")");
            }
        }
        if (!notes) Fail(ptr, "a voice needs \"notes\"");
        // A transpose of 12 gives a factor of 2, and -12 gives 0.5.
        const float pitchScale = static_cast<float>(std::exp2(transpose / 12.0));
        // The cursor and the previous pitch are set once, before the repeat loop, so each pass
        // continues where the last one stopped and a glide can lead from the final note into the
        // first of the next pass. Another voice begins afresh from its own start.
        double cursor = start;  // time units
        float previousFrequency = 0;
        for (int r = 0; r < repeat; ++r) {
            for (size_t i = 0; i < notes->size(); ++i) {
                std::string p = Child(Child(ptr, "notes"), i);
                ReadEntry((*notes)[i], p, defaults, pitchScale, cursor, previousFrequency, out);
                // The list is shared by the clip's voices, so the limit counts the whole clip.
                // Testing after each entry stops a long repeat early.
                if (out.size() > static_cast<size_t>(kMaxNotesPerClip)) {
                    Fail(clipPtr_, "more than " + std::to_string(kMaxNotesPerClip) + " notes");
                }
            }
        }
    }

private:
    void ReadEntry(const json& entry, const std::string& ptr, const Fields& defaults, float pitchScale, double& cursor,
                   float& previousFrequency, std::vector<SynthNote>& out) {
        // Works on a copy, so settings made on one note do not leak into the next.
        Fields f = defaults;
        std::optional<double> at;
        bool isRest = false;
        double rest = 0;
        if (entry.is_string()) {
            // "C5", "C5:0.5" (step 0.5), "r", "r:2".
            std::string s = entry.get<std::string>();
            std::string name = s;
            if (size_t colon = s.find(':'); colon != std::string::npos) {
                name = s.substr(0, colon);
                std::string len = s.substr(colon + 1);
                char* end = nullptr;
                double d = std::strtod(len.c_str(), &end);
                // The number must use up all the text after the colon: "C5:" and "C5:0.5x" both
                // fail, as do zero, negative and infinite lengths.
                if (len.empty() || *end != '\0' || !std::isfinite(d) || d <= 0 || d > 1000) {
                    Fail(ptr, "\"" + s + "\": the length after ':' must be a positive number");
                }
                // Only the step changes. If the voice sets a dur, the note is still held for that
                // dur.
                f.step = d;
            }
            if (name == "r" || name == "-") {
                isRest = true;
                // A bare "r" lasts one step of the voice, or 1 unit if no step is set. It does not
                // use the dur or the 0.25 that notes fall back on.
                rest = f.step.value_or(1.0);
            } else {
                f.note.frequency = ParseNoteName(name, ptr);
                f.frequencySet = true;
            }
        } else if (entry.is_object()) {
            for (const auto& [key, v] : entry.items()) {
                std::string p = Child(ptr, key);
                if (key == "rest") {
                    isRest = true;
                    rest = Number(v, p, 0, 1000);
                    continue;
                }
                if (ApplySoundKey(key, v, p, f)) continue;
                if (key == "at") at = Number(v, p, 0, 1000);
                else if (key == "dur") f.dur = Number(v, p, 0, 1000);
                else if (key == "step") f.step = Number(v, p, 0.001, 1000);
                else Fail(p, "unknown key \"" + key + "\" (expected rest, at, dur, step, " + kSoundKeys + ")");
            }
            // Sound keys beside "rest" were accepted by the loop above, so the number of keys is
            // what reveals them. A "comment" is the one companion allowed.
            if (isRest && entry.size() > 1 && !(entry.size() == 2 && entry.contains("comment"))) {
                Fail(ptr, "a rest takes only \"rest\"");
            }
        } else {
            Fail(ptr, "expected a note name string or an object, got " + std::string(entry.type_name()));
        }

        // Leaves before previousFrequency is touched, so a glide reaches across a rest to the last
        // pitched note.
        if (isRest) {
            cursor += rest;
            return;
        }
        // Counted from the start of the clip and not from the voice's start. Later entries follow
        // on from here, and in a repeated voice each pass jumps back to the same time.
        if (at) cursor = *at;
        // With step 0.5 and legato 0.8 the note is held for 0.4 units and the next starts after
        // 0.5. With only dur 2, both are 2. With neither, the step is 0.25.
        const double step = f.step.value_or(f.dur.value_or(0.25));
        const double dur = f.dur.value_or(step * f.legato);

        SynthNote n = f.note;
        // Without this the default 440 Hz would turn plain noise into the smoothed, held kind.
        if (n.waveform == Waveform::Noise && !f.frequencySet) n.frequency = 0;
        n.frequency *= pitchScale;
        if (n.frequencyEnd > 0) n.frequencyEnd *= pitchScale;
        n.start = static_cast<float>(cursor * ctx_.unit);
        n.duration = static_cast<float>(dur * ctx_.unit);
        // Needs an earlier pitch in the same voice, so a voice's first note starts directly on its
        // own pitch. Both pitches already include the transpose.
        if (f.glide > 0 && previousFrequency > 0 && n.frequency > 0) {
            n.glideFrom = previousFrequency;
            n.glideTime = f.glide;
        }
        // The next glide starts where this note's pitch ends up.
        if (n.frequency > 0) previousFrequency = n.frequencyEnd > 0 ? n.frequencyEnd : n.frequency;
        cursor += step;
        out.push_back(n);
    }

    const ClipContext& ctx_;
    std::string clipPtr_;
};

// Fills nameOut as soon as the name is known, so the caller can still use it when a later check
// throws.
SynthRecipe ReadClip(const json& clip, const std::string& ptr, std::string& nameOut) {
    Object(clip, ptr);
    // The name first, so a later mistake still yields a silent clip under the right name.
    if (!clip.contains("name")) Fail(ptr, "a clip needs a \"name\"");
    nameOut = String(clip["name"], Child(ptr, "name"));
    if (nameOut.empty()) Fail(Child(ptr, "name"), "the name is empty");

    SynthRecipe recipe;
    recipe.name = nameOut;
    ClipContext ctx;
    // Read ahead of the key loop because the voices and the length both depend on it. At 120 bpm a
    // length of 8 becomes 4 s.
    if (clip.contains("bpm")) ctx.unit = 60.0 / Number(clip["bpm"], Child(ptr, "bpm"), 20, 400);
    const json* voices = nullptr;
    double length = 0;
    for (const auto& [key, v] : clip.items()) {
        std::string p = Child(ptr, key);
        if (key == "name" || key == "bpm") continue;
        if (key == "comment") String(v, p);
        else if (key == "loop") recipe.loop = Bool(v, p);
        else if (key == "length") length = Number(v, p, 0, 1000);
        else if (key == "gain") recipe.gain = static_cast<float>(Number(v, p, 0, 4));
        else if (key == "voices") voices = &Array(v, p);
        else Fail(p, "unknown key \"" + key + "\" (expected name, loop, length, gain, bpm, voices, comment)");
    }
    // The voices are only remembered in the loop and read below, once the clip's own keys have
    // been checked.
    if (!voices || voices->empty()) Fail(ptr, "a clip needs a non-empty \"voices\" array");
    recipe.length = static_cast<float>(length * ctx.unit);
    if (recipe.loop && !(recipe.length > 0)) Fail(ptr, "a loop needs a \"length\"");

    ClipReader reader(ctx, ptr);
    for (size_t i = 0; i < voices->size(); ++i) {
        reader.ReadVoice((*voices)[i], Child(Child(ptr, "voices"), i), recipe.notes);
    }
    // Notes that inherit the same seed would otherwise play identical noise. With the default seed
    // 1 the first two notes get 7920 and 15839. The offset follows the position in the list, so
    // inserting a note changes the noise of those after it.
    for (size_t i = 0; i < recipe.notes.size(); ++i) {
        recipe.notes[i].seed = recipe.notes[i].seed + static_cast<uint32_t>(7919 * (i + 1));
    }

    // A note at 1 s held for 0.5 s with a release of 0.05 s ends at 1.55 s. The latest end is the
    // clip's length if none was given.
    float end = 0;
    for (const SynthNote& n : recipe.notes) end = std::max(end, n.start + n.duration + n.envelope.release);
    float total = recipe.length > 0 ? recipe.length : end;
    if (total > kMaxClipSeconds) {
        Fail(ptr, "the clip is " + Format(total) + " s long; the limit is " + Format(kMaxClipSeconds) + " s");
    }
    // Notes may ring past a loop's length because the renderer folds the tail back, but its buffer
    // holds at most twice kMaxClipSeconds.
    if (recipe.loop && end > 2 * kMaxClipSeconds) {
        Fail(ptr, "notes ring until " + Format(end) + " s, far past the loop's length");
    }
    return recipe;
}

// "content/audio/ui.json" gives "ui". A leading dot does not count as an extension, so ".json"
// stays whole.
std::string Stem(std::string_view file) {
    size_t slash = file.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    size_t dot = base.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot));
}

// Logs the problem and stores it in the set. It adds no recipe; callers push the silent one
// themselves.
void Report(RecipeSet& set, std::string_view file, std::string pointer, std::string message) {
    RecipeError e{std::string(file), std::move(pointer), std::move(message)};
    log::Error("Synth recipe " + e.Text() + "; using a short silence instead");
    set.errors.push_back(std::move(e));
}

// Has a length but no notes, so the renderer produces a buffer of zeros.
SynthRecipe SilentRecipe(const std::string& name) {
    SynthRecipe r;
    r.name = name;
    r.length = kSilentClipSeconds;
    return r;
}

}  // namespace

std::string RecipeError::Text() const {
    return file + ": " + (pointer.empty() ? "(document)" : pointer) + ": " + message;
}

// Bad content is not thrown to the caller: it ends up as entries in errors, with silent recipes
// standing in for the clips that failed.
RecipeSet ParseRecipes(std::string_view jsonText, std::string_view fileName) {
    RecipeSet set;
    json doc;
    JsonTextError fault;
    if (!ParseJsonText(jsonText, doc, fault)) {
        // A pointer of "/" is turned into "", which Text prints as "(document)".
        Report(set, fileName, fault.pointer == "/" ? "" : fault.pointer,
               "not valid JSON (byte " + std::to_string(fault.byte) + "): " + fault.message);
        set.recipes.push_back(SilentRecipe(Stem(fileName)));
        return set;
    }

    // Pairs each clip with its JSON pointer. The addresses point into doc, which must stay
    // unchanged while they are in use.
    std::vector<std::pair<const json*, std::string>> clips;
    if (doc.is_object() && doc.contains("clips")) {
        for (const auto& [key, v] : doc.items()) {
            // An unknown key at this level is reported, but the clips are still read.
            if (key != "clips" && key != "comment") {
                Report(set, fileName, Child("", key), "unknown key \"" + key + "\" (expected clips, comment)");
            }
        }
        const json& list = doc["clips"];
        if (!list.is_array()) {
            Report(set, fileName, "/clips", "expected an array, got " + std::string(list.type_name()));
            set.recipes.push_back(SilentRecipe(Stem(fileName)));
            return set;
        }
        for (size_t i = 0; i < list.size(); ++i) clips.emplace_back(&list[i], Child("/clips", i));
    } else {
        // Anything without "clips" is taken as a single clip. A root that is not an object is then
        // refused by ReadClip with an empty pointer.
        clips.emplace_back(&doc, "");
    }

    std::set<std::string> seen;
    for (const auto& [clip, ptr] : clips) {
        std::string name;
        try {
            SynthRecipe recipe = ReadClip(*clip, ptr, name);
            if (!seen.insert(recipe.name).second) {
                // Thrown inside the try on purpose: the handler reports it, finds the name already
                // taken and adds nothing, so the first clip stays.
                Fail(Child(ptr, "name"), "a clip named \"" + recipe.name + "\" is already in this file");
            }
            set.recipes.push_back(std::move(recipe));
        } catch (const Failure& f) {
            Report(set, fileName, f.pointer, f.message);
            // Reached without a name when the clip has none or it is unusable. In "ui.json" the
            // clip at /clips/2 becomes "ui#2"; a lone clip becomes "ui".
            if (name.empty()) name = Stem(fileName) + (clips.size() > 1 ? "#" + ptr.substr(ptr.rfind('/') + 1) : "");
            if (seen.insert(name).second) set.recipes.push_back(SilentRecipe(name));
        } catch (const json::exception& e) {
            // The library's exception does not carry a Failure's pointer, so the error names the
            // clip as a whole.
            Report(set, fileName, ptr, JsonLibraryMessage(e));
            if (name.empty()) name = Stem(fileName);
            if (seen.insert(name).second) set.recipes.push_back(SilentRecipe(name));
        }
    }
    return set;
}

RecipeSet LoadRecipeFile(const std::string& path) {
    // Binary mode keeps line endings untouched, so byte positions in parse errors match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        RecipeSet set;
        Report(set, path, "", "cannot be opened");
        // An unreadable file still yields one recipe, the same outcome as a file that is not JSON.
        set.recipes.push_back(SilentRecipe(Stem(path)));
        return set;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseRecipes(text.str(), path);
}

}  // namespace engine
