// The play session.
//
// PlaySession runs the headless game for --attempts attempts with the bot (--autoplay), or
// replays an input timeline (--input), records one (--record), caps each attempt (--max-seconds)
// and writes the attempt reports (--report).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/input_timeline.h"
#include "app/options.h"
#include "app/report.h"
#include "app/session.h"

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
