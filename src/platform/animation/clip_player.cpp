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
    return text.size() > 48 ? text.substr(0, 45) + "..." : text;
}

// Why a clip cannot be used, or empty when it can.
std::string Fault(const ClipDef& clip) {
    if (clip.name.empty()) return "a clip without a name";
    if (!(clip.length > 0) || !std::isfinite(clip.length)) return "a length in seconds > 0";
    if (!(clip.speed >= 0) || !std::isfinite(clip.speed)) return "a speed factor >= 0";
    return {};
}

}  // namespace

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
                        if (!JsonToFloat(*speed, factor) || !(factor >= 0)) fail(p + "/speed", "a speed factor >= 0", &*speed);
                        else def.speed = factor;
                    }
                    auto loop = c.find("loop");
                    if (loop != c.end()) {
                        if (!loop->is_boolean()) fail(p + "/loop", "true or false", &*loop);
                        else def.loop = loop->get<bool>();
                    }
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

ClipPlayback::ClipPlayback(std::vector<ClipDef> clips) {
    for (ClipDef& c : clips) AddClip(std::move(c));
}

void ClipPlayback::AddClip(ClipDef clip) {
    std::string fault = Fault(clip);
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
    log::WarningOnce("clip-player:" + std::string(name),
                     "ClipPlayback: unknown clip \"" + std::string(name) + "\" (" + use + " ignored)");
}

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

bool ClipPlayback::IsPlaying(std::string_view name) const {
    return playing_ >= 0 && clips_[playing_].name == name;
}

std::string_view ClipPlayback::CurrentClip() const {
    return playing_ >= 0 ? std::string_view(clips_[playing_].name) : std::string_view();
}

float ClipPlayback::NormalizedTime() const {
    if (playing_ < 0) return 0;
    return static_cast<float>(std::clamp(time_ / clips_[playing_].length, 0.0, 1.0));
}

void ClipPlayback::SetSpeed(std::string_view name, float speed) {
    int i = Find(name);
    if (i < 0) {
        UnknownClip(name, "SetSpeed");
        return;
    }
    if (!(speed >= 0) || !std::isfinite(speed)) {
        log::WarningOnce("clip-player-speed:" + std::string(name),
                         "ClipPlayback: speed of \"" + std::string(name) + "\" must be a number >= 0 (SetSpeed ignored)");
        return;
    }
    clips_[i].speed = speed;
}

float ClipPlayback::GetSpeed(std::string_view name) const {
    int i = Find(name);
    if (i < 0) {
        UnknownClip(name, "GetSpeed");
        return 0;
    }
    return clips_[i].speed;
}

void ClipPlayback::Update(float deltaTime) {
    if (playing_ < 0 || !std::isfinite(deltaTime) || deltaTime <= 0) return;
    const ClipDef& c = clips_[playing_];
    time_ += static_cast<double>(deltaTime) * c.speed;
    if (time_ < c.length) return;
    if (c.loop) time_ = std::fmod(time_, static_cast<double>(c.length));
    else Stop();
}

std::optional<PoseSample> ClipPlayback::Sample() const {
    if (playing_ < 0) return std::nullopt;
    return PoseSample{{}, clips_[playing_].name, NormalizedTime(), 1};
}

}  // namespace engine
