/*
 * Measures attempts at a level in a running world and turns each finished one into a JSON line
 * that can be read back. Begin opens the first attempt; after that BeforeFrame and AfterFrame must
 * bracket each step. AfterFrame compares the world's scene load count with the stored one: a
 * change closes the open attempt and starts the next, otherwise the frame's state, walked path and
 * steering time are gathered. Every way of ending goes through Summary, which fills a copy of the
 * current attempt from those running totals, and Finish, which stores and writes it.
 */
#include "app/report.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "platform/core/world.h"
#include "platform/input/input_axes.h"
#include "platform/json/json_number.h"
#include "platform/json/json_text.h"
#include "platform/scene/services.h"
#include "player/Player.h"
#include "ui/UIManager.h"

namespace {

const char* TypeName(LevelType t) {
    switch (t) {
        case LevelType::Painting: return "Painting";
        case LevelType::CarShowroom: return "CarShowroom";
        case LevelType::Museum: return "Museum";
    }
    return "Unknown";
}

// Devices in the order the report names them (and breaks ties).
const char* const kDevices[5] = {"touch", "mouse", "keyboard", "gamepad", "bot"};

// The device supplying the joystick axes now: an index into kDevices, or -1.
int SteeringDevice() {
    // The numbers returned index both kDevices and steerSeconds_, so the three must keep the same
    // order. A joystick counts as mouse or touch by the pointer that holds it.
    const engine::InputAxes& axes = engine::InputAxesInstance();
    switch (axes.ActiveSource()) {
        case engine::InputSource::Joystick: return axes.Joystick().PointerId() == engine::kMousePointerId ? 1 : 0;
        case engine::InputSource::Keyboard: return 2;
        case engine::InputSource::Gamepad: return 3;
        case engine::InputSource::Script: return 4;
        case engine::InputSource::None: break;
    }
    return -1;
}

}  // namespace

// Doubles are rounded, so a line read back can differ slightly from the report: 31.41666 seconds
// is written as 31.4167. Strings go through the JSON library for quoting and escaping. No newline
// is added here; Finish appends it.
std::string AttemptReport::ToJsonLine() const {
    // Written by hand so the numbers keep a fixed, short form.
    char sim[64], wall[64];
    std::snprintf(sim, sizeof sim, "%.4f", simSeconds);
    std::snprintf(wall, sizeof wall, "%.3f", wallMs);
    std::string s = "{\"level_index\":" + std::to_string(levelIndex);
    s += ",\"level_number\":" + std::to_string(levelNumber);
    s += ",\"level_type\":" + nlohmann::json(levelType).dump();
    s += ",\"result\":" + nlohmann::json(result).dump();
    s += ",\"money\":" + std::to_string(money);
    s += ",\"damage\":" + std::to_string(damage);
    s += ",\"sim_seconds\":";
    s += sim;
    s += ",\"frames\":" + std::to_string(frames);
    s += ",\"wall_ms\":";
    s += wall;
    char path[64];
    std::snprintf(path, sizeof path, "%.2f", playerPathM);
    s += ",\"player_path_m\":";
    s += path;
    s += ",\"input\":" + nlohmann::json(input).dump();
    s += ",\"seed\":" + std::to_string(seed);
    char play[64];
    std::snprintf(play, sizeof play, "%.4f", playSeconds);
    s += ",\"play_seconds\":";
    s += play;
    s += "}";
    return s;
}

std::optional<AttemptReport> AttemptReport::FromJsonLine(const std::string& line) {
    nlohmann::json j;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(line, j, fault) || !j.is_object()) return std::nullopt;
    // A missing key yields a shared null value, so the optional fields below treat an absent key
    // and an explicit null alike. It is static because the lambda returns a reference.
    auto at = [&](const char* key) -> const nlohmann::json& {
        static const nlohmann::json none;
        auto it = j.find(key);
        return it == j.end() ? none : *it;
    };
    // Every field must be there and of its kind: numbers that do not fit are refused, not cast.
    AttemptReport r;
    const nlohmann::json& type = at("level_type");
    const nlohmann::json& result = at("result");
    if (!engine::JsonToInt32(at("level_index"), r.levelIndex) ||
        !engine::JsonToInt32(at("level_number"), r.levelNumber) || !type.is_string() || !result.is_string() ||
        !engine::JsonToInt32(at("money"), r.money) || !engine::JsonToInt32(at("damage"), r.damage) ||
        !engine::JsonToDouble(at("sim_seconds"), r.simSeconds) || !engine::JsonToInt64(at("frames"), r.frames) ||
        !engine::JsonToDouble(at("wall_ms"), r.wallMs))
        return std::nullopt;
    r.levelType = type.get<std::string>();
    r.result = result.get<std::string>();
    // Lines written before these existed still read.
    const nlohmann::json& path = at("player_path_m");
    const nlohmann::json& input = at("input");
    if (!path.is_null() && !engine::JsonToDouble(path, r.playerPathM)) return std::nullopt;
    if (!input.is_null() && !input.is_string()) return std::nullopt;
    if (input.is_string()) r.input = input.get<std::string>();
    const nlohmann::json& seed = at("seed");
    const nlohmann::json& play = at("play_seconds");
    // The library keeps signed and unsigned integers apart, so both are accepted as long as the
    // value is not negative: 7 passes, -1 and 1.5 are refused.
    if (!seed.is_null() && !(seed.is_number_unsigned() || (seed.is_number_integer() && seed.get<int64_t>() >= 0)))
        return std::nullopt;
    // True for signed and unsigned integers but not for null, so a line without a seed keeps the
    // default 0.
    if (seed.is_number_integer()) r.seed = seed.get<uint64_t>();
    if (!play.is_null() && !engine::JsonToDouble(play, r.playSeconds)) return std::nullopt;
    return r;
}

bool AttemptTracker::OpenFile(const std::string& path, std::string& error) {
    linesWritten_ = 0;
    if (!file_.Open(path, "the report file")) {
        error = file_.error();
        return false;
    }
    return true;
}

bool AttemptTracker::CloseFile(std::string& error) {
    if (!file_.isOpen()) return file_.ok();
    if (file_.Close()) return true;
    error = file_.error() + " (" + std::to_string(linesWritten_) + " of " + std::to_string(reports_.size()) +
            " lines written)";
    return false;
}

// Reads through the manager singletons, which is why the world goes unused; a missing manager
// leaves its values at false or 0. Being caught already counts as lost, before the game-over flag
// is set.
AttemptTracker::Snapshot AttemptTracker::Read(engine::World&) const {
    Snapshot s;
    if (GameManager* gm = GameManager::Instance()) {
        s.won = gm->isLevelComplete;
        s.lost = gm->isGameOver || gm->isPlayerCatch;
    }
    if (UIManager* ui = UIManager::Instance()) {
        s.money = ui->moneyCounter;
        s.damage = ui->damageCounter;
    }
    return s;
}

// The load count is taken first so that the load already done is not mistaken by AfterFrame for
// the end of this attempt.
void AttemptTracker::Begin(engine::World& w) {
    sceneLoads_ = w.SceneLoadCount();
    StartAttempt(w);
}

void AttemptTracker::StartAttempt(engine::World& w) {
    // Clears everything from the previous attempt, the seed included, so the seed is copied in
    // again.
    current_ = AttemptReport{};
    current_.seed = seed_;
    if (GameManager* gm = GameManager::Instance()) {
        current_.levelNumber = gm->levelCounter;
        // The index is the position of the first active child: with children 0 and 1 inactive and
        // 2 active it is 2. With none active it stays -1.
        if (gm->levels)
            for (int i = 0; i < gm->levels->childCount(); ++i)
                if (gm->levels->GetChild(i)->gameObject().activeSelf()) {
                    current_.levelIndex = i;
                    break;
                }
        if (gm->_LevelManager) current_.levelType = TypeName(gm->_LevelManager->_LevelType);
    }
    startTime_ = w.time().time;
    startFrame_ = w.time().frameCount;
    wallAccumMs_ = 0;
    pathM_ = 0;
    playFrom_ = playTo_ = -1;
    havePlayer_ = false;
    for (double& s : steerSeconds_) s = 0;
    // Read at once so that a reload on the very next frame finds this attempt's state in last_,
    // not the previous one's.
    last_ = Read(w);
    open_ = true;
}

// The start is a steady clock reading, so changes to the system time do not disturb wallMs.
// AfterFrame measures from the latest call.
void AttemptTracker::BeforeFrame() { frameStart_ = std::chrono::steady_clock::now(); }

double AttemptTracker::AttemptSeconds(const engine::World& w) const { return w.time().time - startTime_; }

// Changes nothing in the tracker, so it serves both a finished attempt and a look at the open one.
// It does not work out simSeconds or frames; callers set those themselves.
AttemptReport AttemptTracker::Summary(const std::string& result, double now) const {
    AttemptReport r = current_;
    r.result = result;
    // With play begun at 14.5 and won at 30, an attempt closed at 33 gives 15.5; with no win or
    // loss it gives 18.5. If play never began the value stays 0.
    if (playFrom_ >= 0) r.playSeconds = (playTo_ >= 0 ? playTo_ : now) - playFrom_;
    r.money = last_.money;
    r.damage = last_.damage;
    r.wallMs = wallAccumMs_;
    r.playerPathM = pathM_;
    r.input = "none";
    double most = 0;
    // The strict comparison gives a tie to the earlier device: 2 s each of touch and keyboard
    // reports "touch". All zeros leave "none".
    for (int i = 0; i < 5; ++i)
        if (steerSeconds_[i] > most) {
            most = steerSeconds_[i];
            r.input = kDevices[i];
        }
    return r;
}

// simSeconds and frames must already be set in current_, since no world is passed in. The report
// is kept in memory even when no file is open or the write fails; only successful writes are
// counted.
void AttemptTracker::Finish(const std::string& result, double now) {
    current_ = Summary(result, now);
    reports_.push_back(current_);
    if (file_.isOpen() && file_.Write(current_.ToJsonLine() + "\n")) ++linesWritten_;
    open_ = false;
}

bool AttemptTracker::AfterFrame(engine::World& w) {
    // Added before the reload check, because StartAttempt zeroes the total and the reloading frame
    // belongs to the attempt that ends.
    wallAccumMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count();
    if (w.SceneLoadCount() != sceneLoads_) {
        // The frame ended with a reload: the attempt is over, the state read before it stands.
        sceneLoads_ = w.SceneLoadCount();
        // After FinishTimeout the attempt is already closed, so the reload that follows only
        // starts the next one and returns false, and nothing is reported twice.
        bool finished = open_;
        if (open_) {
            current_.simSeconds = w.time().time - startTime_;
            current_.frames = w.time().frameCount - startFrame_;
            // last_ still holds the state from before the reload; reading now would see the new
            // scene. A win takes precedence if both flags are set.
            Finish(last_.won ? "win" : last_.lost ? "loss" : "timeout", w.time().time);
        }
        StartAttempt(w);
        return finished;
    }
    if (open_) {
        last_ = Read(w);
        TrackPlayer(w);
        GameManager* gm = GameManager::Instance();
        if (playFrom_ < 0 && gm && gm->isGameStart) playFrom_ = w.time().time;
        // Both play times are set once per attempt, so time spent on the result screen does not
        // lengthen playSeconds.
        if (playTo_ < 0 && (last_.won || last_.lost)) playTo_ = w.time().time;
    }
    return false;
}

void AttemptTracker::TrackPlayer(engine::World& w) {
    Player* p = Player::Instance();
    GameManager* gm = GameManager::Instance();
    if (!p || !gm) return;
    engine::Vec3 pos = p->transform().position();
    // Distance and steering time count only while this holds.
    bool free = gm->isGameStart && !gm->isPlayerCatch && !gm->isLevelComplete && !p->stopMove;
    if (free && havePlayer_) {
        float step = std::hypot(pos.x - lastX_, pos.z - lastZ_);
        if (step < 1.0f) pathM_ += step;  // a metre within one frame is a placement, not a walk
    }
    // The position is stored even when the player is not free or the step was dropped, so the next
    // counted step starts from here and never includes the skipped distance.
    lastX_ = pos.x;
    lastZ_ = pos.z;
    havePlayer_ = true;
    if (!free) return;
    if (int device = SteeringDevice(); device >= 0) steerSeconds_[device] += w.time().deltaTime;
}

bool AttemptTracker::TimedOut(const engine::World& w) const {
    // The small margin lets a time that rounding left just under the cap still count as reaching
    // it.
    return open_ && maxSeconds_ > 0 && AttemptSeconds(w) + 1e-9 >= maxSeconds_;
}

// Reports "timeout" whatever the last state was, unlike FinishOpen. Closing the attempt makes a
// second call do nothing.
void AttemptTracker::FinishTimeout(engine::World& w) {
    if (!open_) return;
    current_.simSeconds = AttemptSeconds(w);
    current_.frames = w.time().frameCount - startFrame_;
    Finish("timeout", w.time().time);
}

// Judges by the state AfterFrame last read and does not read the world's managers again.
void AttemptTracker::FinishOpen(engine::World& w) {
    if (!open_) return;
    current_.simSeconds = AttemptSeconds(w);
    current_.frames = w.time().frameCount - startFrame_;
    Finish(last_.won ? "win" : last_.lost ? "loss" : "timeout", w.time().time);
}

std::optional<AttemptReport> AttemptTracker::OpenAttempt(const engine::World& w) const {
    if (!open_) return std::nullopt;
    // Works on a copy: the attempt stays open and nothing is stored or written.
    AttemptReport r = Summary(last_.won ? "win" : last_.lost ? "loss" : "timeout", w.time().time);
    r.simSeconds = AttemptSeconds(w);
    r.frames = w.time().frameCount - startFrame_;
    return r;
}
