// The autoplay bot and the attempt runner.
//
// AutoplayBot plays like a person holding the phone: it looks at the scene (where the items,
// their zones, the exit and the guards are, which panel is up) and answers with this frame's
// input only: the two joystick axes (engine::input::SetScriptedAxes) and taps, sent as pointer
// presses and releases to the EventSystem at a button's rectangle on screen. It never moves an
// object or calls into a game component. With BotMode::Win it taps to start, walks into every
// item's zone in turn (staying at a car for over 2 s), dodges chasing guards and runs into the
// exit, then presses continue; with BotMode::Lose it vandalises one item, stands still until the
// guards come, and presses retry.
//
// PlaySession runs the headless game for --attempts attempts with the bot (--autoplay), or
// replays an input timeline (--input), records one (--record), caps each attempt (--max-seconds)
// and writes the attempt reports (--report).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/report.h"
#include "app/session.h"
#include "platform/base/math.h"
#include "platform/input/input_event.h"

namespace engine {
class World;
class GameObject;
class NavMesh;
}  // namespace engine

// What a person does during one frame.
struct BotInput {
    float horizontal = 0;
    float vertical = 0;
    std::vector<engine::PointerEvent> pointers;
    bool operator==(const BotInput&) const = default;
};

enum class BotMode { Win, Lose };

class AutoplayBot {
public:
    explicit AutoplayBot(BotMode mode);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Looks at the scene and decides this frame's input. A scene load starts a fresh attempt.
    BotInput Decide(engine::World& w);

    // What the bot is doing, for logs and tests: "start", "item", "dwell", "exit", "wait",
    // "result", ...
    const std::string& phase() const;
    // Items it has finished in this attempt.
    int itemsDone() const;
    int itemCount() const;

    struct State;  // the bot's memory of the attempt (defined with the bot)

private:
    std::unique_ptr<State> s_;
};

// An input timeline: the bot's (or a person's) input frame by frame, saved as JSON with the
// options it was recorded under, and played back.
class InputTimeline {
public:
    struct Header {
        uint64_t seed = 1;
        int attempts = 1;
        std::optional<int> levelIndex;
        double maxSeconds = 180;
        std::string autoplay;
    };

    void Record(int64_t frame, const BotInput& in);
    bool Save(const std::string& path, const Header& header, std::string& error) const;
    bool Load(const std::string& path, std::string& error);
    // The input of a frame (zero axes and no taps beyond the end).
    BotInput At(int64_t frame) const;
    const Header& header() const { return header_; }
    int64_t frameCount() const { return frames_; }

private:
    struct AxisChange {
        int64_t frame;
        float h, v;
    };
    struct Tap {
        int64_t frame;
        engine::PointerEvent event;
    };
    Header header_;
    std::vector<AxisChange> axes_;
    std::vector<Tap> taps_;
    int64_t frames_ = 0;
    float lastH_ = 0, lastV_ = 0;
    bool any_ = false;
};

class PlaySession {
public:
    PlaySession();
    ~PlaySession();
    // Sets up the game and the bot / replay / recording / report file; false with a message.
    bool Start(const Options& options, const char* argv0, std::string& error);
    // One frame: the input, the step, the attempt bookkeeping. False once the run is over.
    bool StepFrame();
    // Runs to the end and shuts down; the process exit code.
    int Run();
    void Stop();

    engine::World& world() { return session_.world(); }
    const std::vector<AttemptReport>& reports() const { return tracker_->reports(); }
    AutoplayBot* bot() { return bot_.get(); }
    bool done() const { return done_; }
    int64_t frameIndex() const { return frame_; }

private:
    void Apply(const BotInput& in);

    Options options_;
    Session session_;
    std::unique_ptr<AttemptTracker> tracker_;
    std::unique_ptr<AutoplayBot> bot_;
    InputTimeline record_;
    InputTimeline replay_;
    bool replaying_ = false;
    bool recording_ = false;
    bool started_ = false;
    bool stopped_ = false;
    bool done_ = false;
    int attemptsDone_ = 0;
    int64_t frame_ = 0;
};

// True when the options ask for attempts (bot, replay, report, record or --attempts).
bool WantsAttempts(const Options& o);
