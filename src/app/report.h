// Attempt reports: one scene load is one attempt at one level. The tracker watches the running
// world frame by frame, notices where an attempt begins (a scene load) and ends (the next load,
// or the time cap), and writes one JSON line per attempt:
//
//   {"level_index":2,"level_number":3,"level_type":"CarShowroom","result":"win","money":20,
//    "damage":2,"sim_seconds":31.42,"frames":2828,"wall_ms":96.1,"player_path_m":48.31,
//    "input":"touch","seed":1,"play_seconds":24.87}
//
// player_path_m is how far the player walked (on the ground plane, while free to move; being
// carried off by the exit does not count). input names the device that steered for the
// longest game time: "touch" (the floating joystick under a finger), "mouse" (the joystick under
// the mouse), "keyboard", "gamepad", "bot" (axes set by the headless bot or a replay), or "none"
// when nothing steered. The bot in a window steers with a finger, so it reports "touch" (the
// human bot does so headless too). seed is the run's --seed, so an attempt can be played again.
// play_seconds is the game time from the tap that started play to the moment the level was won
// (the result screen came up) or lost (the player was caught); for a timeout, to the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/output_file.h"

namespace engine {
class World;
}

struct AttemptReport {
    int levelIndex = -1;    // the level root shown
    int levelNumber = 0;    // the number shown to the player
    std::string levelType;  // "Painting", "CarShowroom", "Museum"
    std::string result;     // "win", "loss", "timeout"
    int money = 0;          // UIManager.moneyCounter at the end (thousands)
    int damage = 0;         // UIManager.damageCounter at the end
    double simSeconds = 0;  // game time from the scene load to the end
    int64_t frames = 0;
    double wallMs = 0;           // real time the frames took (the reload that ends the attempt included)
    double playerPathM = 0;      // metres walked
    std::string input = "none";  // the device that steered most
    uint64_t seed = 0;           // the run's --seed
    double playSeconds = 0;      // from the tap to start to the win or the catch

    std::string ToJsonLine() const;
    // Reads a line written by ToJsonLine; nullopt for anything else.
    static std::optional<AttemptReport> FromJsonLine(const std::string& line);
};

class AttemptTracker {
public:
    // `maxSeconds` caps one attempt in game time (<= 0: no cap).
    // `seed` is the run's --seed, written on every line.
    explicit AttemptTracker(double maxSeconds, uint64_t seed = 0) : maxSeconds_(maxSeconds), seed_(seed) {}

    // Opens the report file (truncating it); false with a message when it cannot be written.
    bool OpenFile(const std::string& path, std::string& error);
    // Closes the report file; false with a message when any line of it could not be written
    // (the message says how many were).
    bool CloseFile(std::string& error);

    // Call once the first scene is loaded, then around every frame.
    void Begin(engine::World& w);
    void BeforeFrame();
    // After the frame: notices a scene load (the attempt ended) and reads the state of the
    // level. Returns true when an attempt was finished by this frame.
    bool AfterFrame(engine::World& w);
    // The current attempt has reached the time cap: it is finished as "timeout" (the caller
    // reloads the scene to start the next one).
    bool TimedOut(const engine::World& w) const;
    void FinishTimeout(engine::World& w);
    // The run ends in the middle of an attempt: finish it with what is known ("timeout" unless
    // the level was already won or lost).
    void FinishOpen(engine::World& w);

    // What FinishOpen would report if the run ended now; nullopt between attempts.
    std::optional<AttemptReport> OpenAttempt(const engine::World& w) const;

    const std::vector<AttemptReport>& reports() const { return reports_; }
    const AttemptReport& current() const { return current_; }
    double AttemptSeconds(const engine::World& w) const;

private:
    struct Snapshot {
        bool won = false, lost = false;
        int money = 0, damage = 0;
    };
    // The walked path and who steered, over one frame.
    void TrackPlayer(engine::World& w);
    void StartAttempt(engine::World& w);
    AttemptReport Summary(const std::string& result, double now) const;
    void Finish(const std::string& result, double now);
    Snapshot Read(engine::World& w) const;

    double maxSeconds_;
    uint64_t seed_ = 0;
    OutputFile file_;
    int linesWritten_ = 0;
    std::vector<AttemptReport> reports_;
    AttemptReport current_;
    Snapshot last_;
    bool open_ = false;
    int sceneLoads_ = 0;
    double startTime_ = 0;
    double playFrom_ = -1, playTo_ = -1;  // the tap to start; the win or the catch
    double simAccum_ = 0;
    int64_t startFrame_ = 0;
    double wallAccumMs_ = 0;
    std::chrono::steady_clock::time_point frameStart_;
    double pathM_ = 0;
    bool havePlayer_ = false;
    float lastX_ = 0, lastZ_ = 0;
    double steerSeconds_[5] = {};  // touch, mouse, keyboard, gamepad, bot
};
