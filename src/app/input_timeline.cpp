// The input timeline file: frame-by-frame input recorded as JSON and played back.
#include "app/input_timeline.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/output_file.h"
#include "platform/json/json_number.h"
#include "platform/json/json_text.h"

// Stores input sparsely: an axis entry only when a value differs from the last one stored, but
// every pointer event. Frames must be passed in non-decreasing order, because At() searches both
// lists by bisection and Parse() refuses a file whose entries step backwards.
void InputTimeline::Record(int64_t frame, const BotInput& in) {
    // A length, not the last index: recording frame 9 gives 10. Frames that add no entry still
    // count, so idle time at the end is kept.
    frames_ = std::max(frames_, frame + 1);
    // any_ forces an entry on the first call, whatever the last values start as. Axes (0,0),
    // (0,0), (1,0) on frames 0 to 2 leave entries for frames 0 and 2 only.
    if (!any_ || in.horizontal != lastH_ || in.vertical != lastV_) {
        axes_.push_back({frame, in.horizontal, in.vertical});
        lastH_ = in.horizontal;
        lastV_ = in.vertical;
        any_ = true;
    }
    // Events of one frame stay in the order they came, and At() hands them back in that order.
    for (auto& p : in.pointers) taps_.push_back({frame, p});
}

namespace {
// These words are part of the file format. PhaseFrom() has to accept the same four, or a saved
// timeline no longer loads.
const char* PhaseName(engine::PointerPhase p) {
    switch (p) {
        case engine::PointerPhase::Down: return "down";
        case engine::PointerPhase::Move: return "move";
        case engine::PointerPhase::Up: return "up";
        case engine::PointerPhase::Cancel: return "cancel";
    }
    // Reached only by a value outside the four phases. PhaseFrom() does not know "?", so a file
    // holding it is refused on load.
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

// Builds the whole document in memory and writes it in one call, whose result and error text go
// back to the caller. The ordered JSON type keeps the keys in the order they are set here.
bool InputTimeline::Save(const std::string& path, const Header& h, std::string& error) const {
    nlohmann::ordered_json j;
    j["format"] = "havoc-input";
    j["version"] = 1;
    j["seed"] = h.seed;
    j["attempts"] = h.attempts;
    // The key is written even without a level, as null, because Parse() treats an absent key as an
    // error. Both arms are wrapped so that the conditional has a single type.
    j["level_index"] = h.levelIndex ? nlohmann::ordered_json(*h.levelIndex) : nlohmann::ordered_json(nullptr);
    j["max_seconds"] = h.maxSeconds;
    j["autoplay"] = h.autoplay;
    // Braces around plain numbers become a JSON array; the library makes an object only when each
    // element is itself a pair starting with a string.
    j["screen"] = {h.screenWidth, h.screenHeight};
    j["frames"] = frames_;
    auto axes = nlohmann::ordered_json::array();
    for (auto& a : axes_) axes.push_back({a.frame, a.h, a.v});
    j["axes"] = axes;
    auto taps = nlohmann::ordered_json::array();
    for (auto& t : taps_)
        taps.push_back({t.frame, PhaseName(t.event.phase), t.event.id, t.event.position.x, t.event.position.y});
    j["taps"] = taps;
    return WriteWholeFile(path, "the input timeline", j.dump() + "\n", error);
}

bool InputTimeline::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    // Opening a folder can succeed on some systems and fail only at the first read, so it is
    // caught here with a clearer message. With ec the check does not throw; a path that does not
    // exist falls through to the failed open below.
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
    return Parse(text, path, error);
}

namespace {

// The most attempts, and the highest level index, a timeline may ask for (as on the command line).
constexpr int64_t kMaxAttempts = 1000000;
// Both limits fit an int, which is what makes the narrowing casts in Parse() lossless.
constexpr int64_t kMaxLevelIndex = 1000000;
constexpr float kMaxAxis = 1.01f;

// A whole number of the timeline, or nothing when the value is none or out of [lo, hi].
std::optional<int64_t> Whole(const nlohmann::json& v, int64_t lo, int64_t hi) {
    int64_t n = 0;
    if (!engine::JsonToInt64(v, n) || n < lo || n > hi) return std::nullopt;
    return n;
}

std::optional<float> Float(const nlohmann::json& v) {
    float f = 0;
    if (!engine::JsonToFloat(v, f)) return std::nullopt;
    return f;
}

}  // namespace

// Reads everything into locals and assigns the members only after the last check, so a refused
// file leaves the timeline as it was. The first fault ends the parse, and its message starts with
// the path, mostly followed by the place in the JSON.
bool InputTimeline::Parse(std::string_view text, const std::string& path, std::string& error) {
    nlohmann::json j;
    engine::JsonTextError fault;
    auto bad = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (!engine::ParseJsonText(text, j, fault)) return bad(fault.pointer + ": " + fault.message);
    if (!j.is_object()) return bad("not a JSON object");
    // Null here means the key is absent; a key holding JSON null gives a valid pointer.
    // level_index depends on that difference. The pointers refer into j, so j must not change
    // while they are in use.
    auto field = [&](const char* key) -> const nlohmann::json* {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    const nlohmann::json* format = field("format");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != "havoc-input")
        return bad("not an input timeline (\"format\": \"havoc-input\")");
    const nlohmann::json* version = field("version");
    // An empty optional compares unequal to 1, so a value of the wrong type and a version 2 both
    // end here.
    if (!version || Whole(*version, 1, 1) != 1) return bad("unsupported version (expected \"version\": 1)");

    Header h;
    const nlohmann::json* seed = field("seed");
    // Not read through Whole(), whose int64_t would refuse seeds in the upper half of the uint64_t
    // range.
    if (!seed || !seed->is_number_unsigned()) return bad("/seed: expected a whole number from 0");
    h.seed = seed->get<uint64_t>();
    const nlohmann::json* attempts = field("attempts");
    auto a = attempts ? Whole(*attempts, 1, kMaxAttempts) : std::nullopt;
    if (!a) return bad("/attempts: expected a whole number from 1 to " + std::to_string(kMaxAttempts));
    h.attempts = static_cast<int>(*a);
    const nlohmann::json* level = field("level_index");
    if (!level) return bad("/level_index: expected a level index or null");
    if (!level->is_null()) {
        auto l = Whole(*level, 0, kMaxLevelIndex);
        if (!l) return bad("/level_index: expected a level index from 0 or null");
        h.levelIndex = static_cast<int>(*l);
    }
    const nlohmann::json* maxSeconds = field("max_seconds");
    double seconds = 0;
    // Written as !(seconds > 0) so that a NaN would be refused too.
    if (!maxSeconds || !engine::JsonToDouble(*maxSeconds, seconds) || !(seconds > 0))
        return bad("/max_seconds: expected a number of seconds above 0");
    h.maxSeconds = seconds;
    const nlohmann::json* autoplay = field("autoplay");
    if (!autoplay || !autoplay->is_string()) return bad("/autoplay: expected \"win\", \"lose\" or \"\"");
    h.autoplay = autoplay->get<std::string>();
    if (h.autoplay != "win" && h.autoplay != "lose" && !h.autoplay.empty())
        return bad("/autoplay: expected \"win\", \"lose\" or \"\"");
    if (const nlohmann::json* screen =
            field("screen")) {  // timelines from before it was saved were made at 1080 x 1920
        float w = 0, height = 0;
        if (!screen->is_array() || screen->size() != 2 || !engine::JsonToFloat((*screen)[0], w) ||
            !engine::JsonToFloat((*screen)[1], height))
            return bad("/screen: \"screen\" is not [width, height]");
        if (!(w >= 1 && height >= 1 && w < 1e5f && height < 1e5f))
            return bad("/screen: \"screen\" is not a usable size");
        h.screenWidth = w;
        h.screenHeight = height;
    }
    const nlohmann::json* frames = field("frames");
    auto f = frames ? Whole(*frames, 0, INT64_MAX) : std::nullopt;
    if (!f) return bad("/frames: expected a frame count from 0");

    std::vector<AxisChange> axes;
    std::vector<Tap> taps;
    const nlohmann::json* axisList = field("axes");
    if (!axisList || !axisList->is_array()) return bad("/axes: expected an array of [frame, h, v]");
    // Starting at -1 lets frame 0 pass. Equal frames are allowed; At() then uses the later entry.
    int64_t prev = -1;
    for (size_t i = 0; i < axisList->size(); ++i) {
        const nlohmann::json& e = (*axisList)[i];
        const std::string at = "/axes/" + std::to_string(i) + ": ";
        if (!e.is_array() || e.size() != 3) return bad(at + "an axes entry is not [frame, h, v]");
        auto frame = Whole(e[0], 0, INT64_MAX);
        if (!frame || *frame < prev) return bad(at + "axes entries are not in frame order");
        auto horizontal = Float(e[1]), vertical = Float(e[2]);
        // A stick axis is -1..1; a recorded unit vector may round a hair past 1.
        if (!horizontal || !vertical || std::fabs(*horizontal) > kMaxAxis || std::fabs(*vertical) > kMaxAxis)
            return bad(at + "an axis value is not a number from -1 to 1");
        prev = *frame;
        axes.push_back({*frame, *horizontal, *vertical});
    }
    const nlohmann::json* tapList = field("taps");
    if (!tapList || !tapList->is_array()) return bad("/taps: expected an array of [frame, phase, id, x, y]");
    // Taps have their own frame order, so the check starts afresh.
    prev = -1;
    for (size_t i = 0; i < tapList->size(); ++i) {
        const nlohmann::json& t = (*tapList)[i];
        const std::string at = "/taps/" + std::to_string(i) + ": ";
        if (!t.is_array() || t.size() != 5) return bad(at + "a tap entry is not [frame, phase, id, x, y]");
        auto frame = Whole(t[0], 0, INT64_MAX);
        if (!frame || *frame < prev) return bad(at + "tap entries are not in frame order");
        prev = *frame;
        // The type is tested first because get<std::string>() throws on a value that is not a
        // string.
        auto phase = t[1].is_string() ? PhaseFrom(t[1].get<std::string>()) : std::nullopt;
        if (!phase) return bad(at + "unknown pointer phase " + t[1].dump());
        auto id = Whole(t[2], INT64_MIN, INT64_MAX);
        auto x = Float(t[3]), y = Float(t[4]);
        if (!id || !x || !y) return bad(at + "a tap needs a whole pointer id and a position of two numbers");
        Tap tap;
        tap.frame = *frame;
        tap.event.phase = *phase;
        tap.event.id = *id;
        tap.event.position = {*x, *y};
        taps.push_back(tap);
    }
    header_ = h;
    frames_ = *f;
    axes_ = std::move(axes);
    taps_ = std::move(taps);
    return true;
}

// Rebuilds the input of one frame without changing any state, so frames may be asked for in any
// order. Axes hold until the next entry, while taps belong to their exact frame.
BotInput InputTimeline::At(int64_t frame) const {
    BotInput in;
    // Finds the first entry after the frame, then steps back one. With entries at 0 and 10, frame
    // 7 takes the one at 0 and frame 10 the one at 10. Before the first entry the axes stay as
    // BotInput sets them; past the last one its values persist.
    auto it =
        std::upper_bound(axes_.begin(), axes_.end(), frame, [](int64_t f, const AxisChange& a) { return f < a.frame; });
    if (it != axes_.begin()) {
        --it;
        in.horizontal = it->h;
        in.vertical = it->v;
    }
    // Finds the first tap at or after the frame; the loop then collects its equals and adds
    // nothing if the frame has none.
    auto t = std::lower_bound(taps_.begin(), taps_.end(), frame, [](const Tap& a, int64_t f) { return a.frame < f; });
    for (; t != taps_.end() && t->frame == frame; ++t) in.pointers.push_back(t->event);
    return in;
}
