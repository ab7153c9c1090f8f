/*
 * Turns a JSON table of clips with timed rotation keys into ClipDef values, samples a single track
 * at a given time, and keeps the clock for one playing clip. LoadClipTable reads the file and
 * hands its text to ParseClipTable, which returns either the whole table or an empty one with
 * errors. ClipPlayback keeps its own clips and shares two values between its methods: playing_, an
 * index into clips_ or -1 for none, and time_, the seconds into that clip. Play selects a clip,
 * Update advances it, and Sample reports the clip name and position without evaluating any track.
 */
#include "platform/animation/clip_player.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/json/json_number.h"
#include "platform/json/json_text.h"

namespace engine {

using nlohmann::json;

namespace {

std::string Got(const json* v) {
    if (!v) return "nothing";
    std::string text = v->dump();
    // Text over 48 characters keeps its first 45 plus the dots, so the result never exceeds 48.
    return text.size() > 48 ? text.substr(0, 45) + "..." : text;
}

// Why a clip cannot be used, or empty when it can.
std::string Fault(const ClipDef& clip) {
    if (clip.name.empty()) return "a clip without a name";
    // The negated comparison also rejects NaN, for which every ordering test is false; isfinite
    // then catches infinity.
    if (!(clip.length > 0) || !std::isfinite(clip.length)) return "a length in seconds > 0";
    if (!(clip.speed >= 0) || !std::isfinite(clip.speed)) return "a speed factor >= 0";
    return {};
}

// One track: {"path": "A/B", "rotation": [[t, x, y, z], ...]} with times rising within the clip.
template <class Fail>
void ParseTrack(const json& t, const std::string& p, ClipDef& def, Fail& fail) {
    // Each early return leaves def without this track, but the reported error already makes
    // ParseClipTable discard the whole table.
    if (!t.is_object()) {
        fail(p, "a track object", &t);
        return;
    }
    ClipTrack track;
    auto path = t.find("path");
    if (path == t.end() || !path->is_string() || path->get_ref<const std::string&>().empty()) {
        fail(p + "/path", "the path of an object below the clip player", path == t.end() ? nullptr : &*path);
        return;
    }
    track.path = path->get<std::string>();
    auto keys = t.find("rotation");
    if (keys == t.end() || !keys->is_array() || keys->empty()) {
        fail(p + "/rotation", "an array of [time, x, y, z] keys", keys == t.end() ? nullptr : &*keys);
        return;
    }
    for (size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        std::string kp = p + "/rotation/" + std::to_string(i);
        bool numbers = k.is_array() && k.size() == 4;
        // The loop runs only while numbers holds, so k[j] is never read unless k is an array of
        // four.
        for (size_t j = 0; numbers && j < 4; ++j) numbers = k[j].is_number() && std::isfinite(k[j].get<double>());
        if (!numbers) {
            fail(kp, "[time, x, y, z] in seconds and degrees", &k);
            return;
        }
        ClipKey key{k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}};
        // Key times must rise strictly, because SampleTrack divides by the gap between neighbours;
        // two keys at 0.5 are refused. The upper bound applies only to a positive def.length and
        // allows for rounding: in a 1.2 s clip a key at 1.20005 passes and one at 1.2002 fails.
        if (key.time < 0 || (def.length > 0 && key.time > def.length + 1e-4f) ||
            (!track.rotation.empty() && key.time <= track.rotation.back().time)) {
            fail(kp + "/0", "a time after the previous key and within the clip", &k[0]);
            return;
        }
        track.rotation.push_back(key);
    }
    // Unknown keys are errors here, not warnings, so a misspelt key rejects the table. "comment"
    // is let through for notes.
    for (auto it = t.begin(); it != t.end(); ++it)
        if (it.key() != "path" && it.key() != "rotation" && it.key() != "comment")
            fail(p + "/" + it.key(), "no such key (path, rotation)", &*it);
    def.tracks.push_back(std::move(track));
}

}  // namespace

// Blends Euler angles per component with an ease in and out, so a turn from 350 to 10 degrees
// passes through 180 rather than taking the short way. Keys must be in rising time order.
Vec3 SampleTrack(const ClipTrack& track, float time, float length, bool loop) {
    const std::vector<ClipKey>& k = track.rotation;
    if (k.empty()) return {};
    if (k.size() == 1) return k[0].euler;
    auto smooth = [](Vec3 a, Vec3 b, float f) {
        f = Clamp01(f);
        // Smoothstep: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay as they are.
        f = f * f * (3 - 2 * f);
        return a + (b - a) * f;
    };
    if (time <= k.front().time) {
        if (!loop) return k.front().euler;
        // From the last key round to the first across the clip's end.
        float span = length - k.back().time + k.front().time;
        // Adding length places time after the last key. With length 2 and keys at 0.5 and 1.5,
        // span is 1 and time 0.25 gives a fraction of 0.75. Keys at both 0 and length leave no gap
        // to divide by, hence the fallback.
        return span > 1e-6f ? smooth(k.back().euler, k.front().euler, (time + length - k.back().time) / span)
                            : k.front().euler;
    }
    if (time >= k.back().time) {
        if (!loop) return k.back().euler;
        float span = length - k.back().time + k.front().time;
        return span > 1e-6f ? smooth(k.back().euler, k.front().euler, (time - k.back().time) / span) : k.back().euler;
    }
    // Here time lies strictly between the first and last keys, so the search ends on a valid index
    // with k[i - 1] before time.
    size_t i = 1;
    while (i < k.size() && k[i].time < time) ++i;
    return smooth(k[i - 1].euler, k[i].euler, (time - k[i - 1].time) / (k[i].time - k[i - 1].time));
}

ClipPlayerLoad ParseClipTable(std::string_view jsonText, std::string_view source) {
    ClipPlayerLoad out;
    std::string src(source);
    auto fail = [&](const std::string& pointer, std::string_view expected, const json* got) {
        out.errors.push_back(src + ": " + pointer + ": expected " + std::string(expected) + ", got " + Got(got));
    };
    json root;
    JsonTextError fault;
    if (!ParseJsonText(jsonText, root, fault))
        out.errors.push_back(src + ": " + fault.pointer + ": expected valid JSON, got " + fault.message);
    if (out.errors.empty()) {
        try {
            // contains must come first, since operator[] on a non-const object would insert a null
            // "clips".
            const json* clips = root.is_object() && root.contains("clips") ? &root["clips"] : nullptr;
            if (!clips || !clips->is_array()) {
                fail(root.is_object() ? "/clips" : "/", "an array of clips", clips ? clips : &root);
            } else {
                for (size_t i = 0; i < clips->size(); ++i) {
                    const json& c = (*clips)[i];
                    std::string p = "/clips/" + std::to_string(i);
                    if (!c.is_object()) {
                        fail(p, "an object", &c);
                        continue;
                    }
                    ClipDef def;
                    // A bad field is reported without leaving the clip, so one pass can list
                    // several faults.
                    auto name = c.find("name");
                    if (name == c.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
                        fail(p + "/name", "a non-empty string", name == c.end() ? nullptr : &*name);
                    else def.name = name->get<std::string>();
                    auto length = c.find("length");
                    float seconds = 0;
                    if (length == c.end() || !JsonToFloat(*length, seconds) || !(seconds > 0))
                        fail(p + "/length", "a length in seconds > 0", length == c.end() ? nullptr : &*length);
                    else def.length = seconds;
                    auto speed = c.find("speed");
                    if (speed != c.end()) {
                        float factor = 0;
                        if (!JsonToFloat(*speed, factor) || !(factor >= 0))
                            fail(p + "/speed", "a speed factor >= 0", &*speed);
                        else def.speed = factor;
                    }
                    auto loop = c.find("loop");
                    if (loop != c.end()) {
                        if (!loop->is_boolean()) fail(p + "/loop", "true or false", &*loop);
                        else def.loop = loop->get<bool>();
                    }
                    auto tracks = c.find("tracks");
                    if (tracks != c.end()) {
                        if (!tracks->is_array()) fail(p + "/tracks", "an array of tracks", &*tracks);
                        else
                            for (size_t k = 0; k < tracks->size(); ++k)
                                ParseTrack((*tracks)[k], p + "/tracks/" + std::to_string(k), def, fail);
                    }
                    // Runs before def is added, so a clip never matches itself. A non-empty
                    // def.name also guarantees that name refers to a found value.
                    for (const ClipDef& other : out.clips)
                        if (!def.name.empty() && other.name == def.name)
                            fail(p + "/name", "a clip name not used before", &*name);
                    out.clips.push_back(std::move(def));
                }
            }
        } catch (const json::exception& e) {
            // Every value is checked before it is read; this is the last line of defence.
            out.errors.push_back(src + ": /: expected a readable clip table, got " + JsonLibraryMessage(e));
        }
    }
    // One error anywhere empties the table, so callers never get half of it; the errors stay in
    // the result.
    if (!out.errors.empty()) {
        for (const std::string& e : out.errors) log::Error(e);
        log::Error(src + ": clip table not loaded, using an empty one");
        out.clips.clear();
    }
    return out;
}

ClipPlayerLoad LoadClipTable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ClipPlayerLoad out;
        out.errors.push_back(path + ": /: expected a readable clip table file, got no file");
        log::Error(out.errors.back());
        return out;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseClipTable(text.str(), path);
}

// Unlike table parsing, this drops only the faulty or repeated clips and keeps the rest.
ClipPlayback::ClipPlayback(std::vector<ClipDef> clips) {
    for (ClipDef& c : clips) AddClip(std::move(c));
}

void ClipPlayback::AddClip(ClipDef clip) {
    std::string fault = Fault(clip);
    // The first clip with a name wins; Find returns the first match, so a second could never be
    // reached.
    if (fault.empty() && Find(clip.name) >= 0) fault = "a clip name not used before";
    if (!fault.empty()) {
        log::Error("ClipPlayback: clip \"" + clip.name + "\" left out: expected " + fault);
        return;
    }
    clips_.push_back(std::move(clip));
}

int ClipPlayback::Find(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool ClipPlayback::HasClip(std::string_view name) const { return Find(name) >= 0; }

static void UnknownClip(std::string_view name, const char* use) {
    // The key holds the name but not the use, so Play and SetSpeed on the same unknown clip share
    // it.
    log::WarningOnce("clip-player:" + std::string(name),
                     "ClipPlayback: unknown clip \"" + std::string(name) + "\" (" + use + " ignored)");
}

// An unknown name leaves the current clip running. Naming the clip already playing restarts it
// from 0.
void ClipPlayback::Play(std::string_view name) {
    int i = Find(name);
    if (i < 0) {
        UnknownClip(name, "Play");
        return;
    }
    playing_ = i;
    time_ = 0;
}

void ClipPlayback::Stop() {
    playing_ = -1;
    time_ = 0;
}

bool ClipPlayback::IsPlaying(std::string_view name) const { return playing_ >= 0 && clips_[playing_].name == name; }

// The view points into clips_, so do not keep it across AddClip, which may move the stored names.
std::string_view ClipPlayback::CurrentClip() const {
    return playing_ >= 0 ? std::string_view(clips_[playing_].name) : std::string_view();
}

float ClipPlayback::NormalizedTime() const {
    if (playing_ < 0) return 0;
    // AddClip admits only lengths above 0, so the division is defined; 0.3 s into a 1.2 s clip
    // gives 0.25.
    return static_cast<float>(std::clamp(time_ / clips_[playing_].length, 0.0, 1.0));
}

void ClipPlayback::SetSpeed(std::string_view name, float speed) {
    int i = Find(name);
    if (i < 0) {
        UnknownClip(name, "SetSpeed");
        return;
    }
    if (!(speed >= 0) || !std::isfinite(speed)) {
        log::WarningOnce("clip-player-speed:" + std::string(name), "ClipPlayback: speed of \"" + std::string(name) +
                                                                       "\" must be a number >= 0 (SetSpeed ignored)");
        return;
    }
    // Stored on the clip itself, so it outlasts Stop and Play. time_ is not rescaled: the position
    // holds and only later updates change pace, with 0 freezing the clip.
    clips_[i].speed = speed;
}

float ClipPlayback::GetSpeed(std::string_view name) const {
    int i = Find(name);
    if (i < 0) {
        UnknownClip(name, "GetSpeed");
        // A known clip can also have speed 0; HasClip tells the two apart.
        return 0;
    }
    return clips_[i].speed;
}

void ClipPlayback::Update(float deltaTime) {
    if (playing_ < 0 || !std::isfinite(deltaTime) || deltaTime <= 0) return;
    const ClipDef& c = clips_[playing_];
    time_ += static_cast<double>(deltaTime) * c.speed;
    if (time_ < c.length) return;
    // fmod keeps the overshoot even across several passes: 2.6 s in a 1.2 s clip becomes 0.2. A
    // clip that does not loop stops as soon as it reaches its length, so Sample then returns
    // nothing instead of holding the last pose.
    if (c.loop) time_ = std::fmod(time_, static_cast<double>(c.length));
    else Stop();
}

std::optional<PoseSample> ClipPlayback::Sample() const {
    if (playing_ < 0) return std::nullopt;
    // The time is a 0..1 fraction, whereas SampleTrack takes seconds, so it must be multiplied by
    // the clip length first.
    return PoseSample{{}, clips_[playing_].name, NormalizedTime(), 1};
}

}  // namespace engine
