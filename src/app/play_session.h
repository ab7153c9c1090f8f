// The play session.
//
// PlaySession runs the headless game for --attempts attempts with the bot (--autoplay), or
// replays an input timeline (--input), records one (--record), caps each attempt (--max-seconds)
// and writes the attempt reports (--report).
//
// In a window (UseWindow before Start) the same session runs inside the window's loop: the
// sound device and gamepad are real, the bot's input goes into the window's event queue as
// touches (BotFingers), and `pump` (the loop's "poll the window and route its events") runs
// between the input and the step. The human bot (--autoplay human) plays through touches
// headless too: the session then keeps a headless window of the UI's size and routes its
// events with WindowInput, as the window's loop does. An attempt that reaches --max-seconds ends as "timeout" and
// the game quits. A person playing with --report plays on until the window closes (or for
// --attempts attempts, or --max-seconds per attempt, when given).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/bot_window.h"
#include "app/input_timeline.h"
#include "app/options.h"
#include "app/report.h"
#include "app/window_input.h"
#include "app/session.h"

class PlaySession {
public:
    PlaySession();
    ~PlaySession();
    // Sets up the game and the bot / replay / recording / report file; false with a message.
    bool Start(const Options& options, const char* argv0, std::string& error);
    // Plays in `window`; `pump` polls it and routes its events.
    void UseWindow(engine::Window* window, std::function<void()> pump);
    // One frame: the input, the step, the attempt bookkeeping. False once the run is over.
    // The bot and a replay always step 1/90 s; in a window a person's frames take the time given.
    bool StepFrame(float frameSeconds = 1.0f / 90.0f, float realSeconds = -1);
    // The bot or a replayed timeline supplies the input (frames are then fixed).
    bool Scripted() const { return replaying_ || bot_ != nullptr; }
    // Runs to the end and shuts down; the process exit code (see Finish).
    int Run();
    void Stop();
    // Stops, says what output could not be written and gives the process exit code: 1 when an
    // output the options asked for (--report, --record) could not be written completely, else 0.
    int Finish();
    // What could not be written, one message per file (filled by Stop).
    const std::vector<std::string>& outputErrors() const { return outputErrors_; }

    engine::World& world() { return session_.world(); }
    const std::vector<AttemptReport>& reports() const { return tracker_->reports(); }
    // The attempt being played, as a report written now would have it; nullopt between attempts.
    std::optional<AttemptReport> OpenReport() { return tracker_->OpenAttempt(world()); }
    AutoplayBot* bot() { return bot_.get(); }
    bool done() const { return done_; }
    int64_t frameIndex() const { return frame_; }

private:
    void Apply(const BotInput& in);
    bool OpenTouchWindow(std::string& error);

    engine::Window* window_ = nullptr;
    std::function<void()> pump_;
    // Headless human bot: the window its fingers touch, and the routing of its events.
    std::unique_ptr<engine::Window> touchWindow_;
    std::unique_ptr<WindowInput> touchInput_;
    std::unique_ptr<BotFingers> fingers_;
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
    std::vector<std::string> outputErrors_;
};

// True when the options ask for attempts (bot, replay, report, record or --attempts).
bool WantsAttempts(const Options& o);
