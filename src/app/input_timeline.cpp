// The input timeline file: frame-by-frame input recorded as JSON and played back.
#include "app/input_timeline.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/output_file.h"

void InputTimeline::Record(int64_t frame, const BotInput& in) {
    frames_ = std::max(frames_, frame + 1);
    if (!any_ || in.horizontal != lastH_ || in.vertical != lastV_) {
        axes_.push_back({frame, in.horizontal, in.vertical});
        lastH_ = in.horizontal;
        lastV_ = in.vertical;
        any_ = true;
    }
    for (auto& p : in.pointers) taps_.push_back({frame, p});
}

namespace {
const char* PhaseName(engine::PointerPhase p) {
    switch (p) {
        case engine::PointerPhase::Down: return "down";
        case engine::PointerPhase::Move: return "move";
        case engine::PointerPhase::Up: return "up";
        case engine::PointerPhase::Cancel: return "cancel";
    }
    return "?";
}
std::optional<engine::PointerPhase> PhaseFrom(const std::string& s) {
    if (s == "down") return engine::PointerPhase::Down;
    if (s == "move") return engine::PointerPhase::Move;
    if (s == "up") return engine::PointerPhase::Up;
    if (s == "cancel") return engine::PointerPhase::Cancel;
    return std::nullopt;
}
}  // namespace

bool InputTimeline::Save(const std::string& path, const Header& h, std::string& error) const {
    nlohmann::ordered_json j;
    j["format"] = "havoc-input";
    j["version"] = 1;
    j["seed"] = h.seed;
    j["attempts"] = h.attempts;
    j["level_index"] = h.levelIndex ? nlohmann::ordered_json(*h.levelIndex) : nlohmann::ordered_json(nullptr);
    j["max_seconds"] = h.maxSeconds;
    j["autoplay"] = h.autoplay;
    j["screen"] = {h.screenWidth, h.screenHeight};
    j["frames"] = frames_;
    auto axes = nlohmann::ordered_json::array();
    for (auto& a : axes_) axes.push_back({a.frame, a.h, a.v});
    j["axes"] = axes;
    auto taps = nlohmann::ordered_json::array();
    for (auto& t : taps_) taps.push_back({t.frame, PhaseName(t.event.phase), t.event.id, t.event.position.x, t.event.position.y});
    j["taps"] = taps;
    return WriteWholeFile(path, "the input timeline", j.dump() + "\n", error);
}

bool InputTimeline::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a folder, not an input timeline (one is written by --record)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input timeline " + path;
        return false;
    }
    // Read errors (a device, a vanished file) surface as exceptions of the stream buffer.
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        error = "cannot read the input timeline " + path + ": " + e.what();
        return false;
    }
    if (in.bad()) {
        error = "cannot read the input timeline " + path;
        return false;
    }
    auto j = nlohmann::json::parse(text, nullptr, false);
    auto bad = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (j.is_discarded() || !j.is_object()) return bad("not a JSON object");
    if (j.value("format", "") != "havoc-input") return bad("not an input timeline (\"format\": \"havoc-input\")");
    if (j.value("version", 0) != 1) return bad("unsupported version");
    try {
        header_ = Header{};
        header_.seed = j.at("seed").get<uint64_t>();
        header_.attempts = j.at("attempts").get<int>();
        if (!j.at("level_index").is_null()) header_.levelIndex = j.at("level_index").get<int>();
        header_.maxSeconds = j.at("max_seconds").get<double>();
        header_.autoplay = j.at("autoplay").get<std::string>();
        if (j.contains("screen")) {  // timelines from before it was saved were made at 1080 x 1920
            const auto& sc = j.at("screen");
            if (!sc.is_array() || sc.size() != 2) return bad("\"screen\" is not [width, height]");
            header_.screenWidth = sc[0].get<float>();
            header_.screenHeight = sc[1].get<float>();
            if (!(header_.screenWidth >= 1 && header_.screenHeight >= 1 && header_.screenWidth < 1e5f &&
                  header_.screenHeight < 1e5f))
                return bad("\"screen\" is not a usable size");
        }
        frames_ = j.at("frames").get<int64_t>();
        axes_.clear();
        taps_.clear();
        int64_t prev = -1;
        for (auto& a : j.at("axes")) {
            if (!a.is_array() || a.size() != 3) return bad("an axes entry is not [frame, h, v]");
            AxisChange c{a[0].get<int64_t>(), a[1].get<float>(), a[2].get<float>()};
            if (c.frame < prev || c.frame < 0) return bad("axes entries are not in frame order");
            if (!std::isfinite(c.h) || !std::isfinite(c.v)) return bad("an axis value is not a number");
            prev = c.frame;
            axes_.push_back(c);
        }
        prev = -1;
        for (auto& t : j.at("taps")) {
            if (!t.is_array() || t.size() != 5) return bad("a tap entry is not [frame, phase, id, x, y]");
            auto phase = PhaseFrom(t[1].get<std::string>());
            if (!phase) return bad("unknown pointer phase \"" + t[1].get<std::string>() + "\"");
            Tap tap;
            tap.frame = t[0].get<int64_t>();
            if (tap.frame < prev || tap.frame < 0) return bad("tap entries are not in frame order");
            prev = tap.frame;
            tap.event.phase = *phase;
            tap.event.id = t[2].get<int64_t>();
            tap.event.position = {t[3].get<float>(), t[4].get<float>()};
            taps_.push_back(tap);
        }
    } catch (const nlohmann::json::exception& e) {
        return bad(std::string("malformed: ") + e.what());
    }
    return true;
}

BotInput InputTimeline::At(int64_t frame) const {
    BotInput in;
    auto it = std::upper_bound(axes_.begin(), axes_.end(), frame,
                               [](int64_t f, const AxisChange& a) { return f < a.frame; });
    if (it != axes_.begin()) {
        --it;
        in.horizontal = it->h;
        in.vertical = it->v;
    }
    auto t = std::lower_bound(taps_.begin(), taps_.end(), frame, [](const Tap& a, int64_t f) { return a.frame < f; });
    for (; t != taps_.end() && t->frame == frame; ++t) in.pointers.push_back(t->event);
    return in;
}
