// The play session: runs headless attempts with the bot or a replayed timeline and reports them.
#include "app/play_session.h"

#include <limits>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/input_axes.h"
#include "platform/scene/services.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"

namespace {
// The fixed step of bot and replay play: 90 frames are one second of game time however fast they
// are computed, so a recorded frame number keeps its meaning.
constexpr float kFrameSeconds = 1.0f / 90.0f;
}  // namespace

// Looks at values, not at the Given flags: --attempts 1 on its own does not count as asking for
// attempts.
bool WantsAttempts(const Options& o) {
    return !o.autoplay.empty() || !o.input.empty() || !o.report.empty() || !o.record.empty() || o.attempts != 1;
}

PlaySession::PlaySession() = default;
PlaySession::~PlaySession() { Stop(); }

// Call this before Start, which takes a null window_ to mean headless and ties the fingers to the
// window. The session does not own the window, so it must outlive the session.
void PlaySession::UseWindow(engine::Window* window, std::function<void()> pump) {
    window_ = window;
    pump_ = std::move(pump);
}

bool PlaySession::Start(const Options& o, const char* argv0, std::string& error) {
    options_ = o;
    options_.headless = window_ == nullptr;
    if (!o.input.empty()) {
        if (!replay_.Load(o.input, error)) return false;
        const auto& h = replay_.header();
        // A seed from the command line wins over the recorded one, with a warning if they differ.
        if (!o.seedGiven) options_.seed = h.seed;
        else if (o.seed != h.seed)
            engine::log::Warning("Replaying " + o.input + " recorded with seed " + std::to_string(h.seed) +
                                 " under seed " + std::to_string(o.seed) + ": the run will differ");
        if (!o.levelIndex && h.levelIndex) options_.levelIndex = h.levelIndex;
        // 1 is the default count, so it yields to the recording: a timeline of 3 attempts replays
        // all 3, while --attempts 2 stops after 2.
        if (o.attempts == 1) options_.attempts = h.attempts;
        options_.maxSeconds = h.maxSeconds;
        replaying_ = true;
        if (!o.autoplay.empty()) engine::log::Warning("--input replays the recorded input; --autoplay is ignored");
    }
    if (options_.attempts < 1) {
        error = "--attempts needs at least 1";
        return false;
    }
    // The UI toolkit's types must be declared before the scene with the HUD loads.
    engine::RegisterUiTypes();
    // On failure the session is stopped here and stopped_ is set, so the destructor does not stop
    // it a second time.
    if (!session_.Start(options_, argv0)) {
        error = session_.error();
        session_.Stop();
        stopped_ = true;
        return false;
    }
    // From here on Stop has a running session to shut down, also when a later step of Start fails.
    started_ = true;
    if (window_ && !replaying_ && options_.autoplay.empty()) {
        // A person plays: no cap and no attempt count unless asked for.
        if (!o.maxSecondsGiven) options_.maxSeconds = 0;
        if (!o.attemptsGiven) options_.attempts = std::numeric_limits<int>::max();
        if (!options_.record.empty())
            engine::log::Warning(
                "--record saves the bot's or a replay's input; a person's play in a window is not recorded");
    }
    // Made only now because the replay's header and a person's play in a window may have changed
    // the cap or the seed above.
    tracker_ = std::make_unique<AttemptTracker>(options_.maxSeconds, options_.seed);
    if (!options_.report.empty() && !tracker_->OpenFile(options_.report, error)) return false;
    if (!replaying_ && !options_.autoplay.empty()) {
        BotMode mode = options_.autoplay == "lose"    ? BotMode::Lose
                       : options_.autoplay == "human" ? BotMode::Human
                                                      : BotMode::Win;
        bot_ = std::make_unique<AutoplayBot>(mode, options_.seed);
        // The human bot plays by touch, so without a real window it needs a headless one to send
        // its touches through.
        if (mode == BotMode::Human && !window_ && !OpenTouchWindow(error)) return false;
    }
    // fingers_ stays null for a headless replay and for the headless win and lose bots; Apply then
    // hands their input straight to the game.
    if (window_) fingers_ = std::make_unique<BotFingers>(*window_);
    else if (touchWindow_) fingers_ = std::make_unique<BotFingers>(*touchWindow_);
    recording_ = !options_.record.empty();
    tracker_->Begin(world());
    return true;
}

// The window gets the size of the UI screen, so a touch position means the same pixel in both. The
// pump set here holds this, so the session must stay at its address.
bool PlaySession::OpenTouchWindow(std::string& error) {
    engine::Vec2 ui = engine::UiScreenSize(world());
    engine::WindowDef def;
    def.mode = engine::WindowMode::Headless;
    def.width = int(ui.x);
    def.height = int(ui.y);
    touchWindow_ = std::make_unique<engine::Window>();
    if (!touchWindow_->Open(def)) {
        error = "the headless window for the human bot's touches could not open: " + touchWindow_->Error();
        return false;
    }
    touchInput_ = std::make_unique<WindowInput>();
    pump_ = [this] {
        touchInput_->BeginFrame(world(), touchWindow_->DrawableSize());
        for (const engine::WindowEvent& e : touchWindow_->PollEvents()) touchInput_->Handle(world(), e);
    };
    return true;
}

void PlaySession::Apply(const BotInput& given) {
    BotInput in = given;
    engine::Vec2 here = engine::UiScreenSize(world());
    // Touches are measured on the surface that receives them: the real window, else the touch
    // window, else the UI screen.
    if (engine::Window* touched = window_ ? window_ : touchWindow_.get())
        here = {float(touched->DrawableSize().width), float(touched->DrawableSize().height)};
    const auto& h = replay_.header();
    // Each direction scales by itself: a tap at (800, 1200) recorded on 1080x1920 lands at (400,
    // 600) on 540x960.
    if (replaying_ && (here.x != h.screenWidth || here.y != h.screenHeight)) {
        // The taps were recorded on another screen: put them where the same control is here.
        for (auto& p : in.pointers)
            p.position = {p.position.x * here.x / h.screenWidth, p.position.y * here.y / h.screenHeight};
    }
    if (fingers_) {
        // Through the window: the bot steers with a finger; a replay keeps its recorded axes.
        if (!bot_) {
            engine::input::SetScriptedAxes(in.horizontal, in.vertical);
            // Cleared in the local copy so that the fingers post only the taps and do not steer a
            // second time.
            in.horizontal = in.vertical = 0;
        }
        fingers_->Post(in);
        return;
    }
    engine::input::SetScriptedAxes(in.horizontal, in.vertical);
    for (const auto& ev : in.pointers) {
        bool used = false;
        // The UI is asked first, and only a touch it does not use reaches the steering, so
        // pressing a button does not also move the player.
        if (engine::EventSystem* es = engine::EventSystem::Current(world())) used = es->HandlePointer(ev);
        if (!used) engine::InputAxesInstance().HandlePointer(ev);
    }
}

// Runs one frame in a fixed order: choose the input, record it, apply it, pump the window, step
// the world, then judge the attempt. Input applied after the step would act one frame late.
// Returns false once the play is over, and also when Start has not succeeded in starting the
// session.
bool PlaySession::StepFrame(float frameSeconds, float realSeconds) {
    if (!started_ || done_) return false;
    engine::World& w = world();
    BotInput in;
    bool drive = replaying_ || bot_;
    if (replaying_) in = replay_.At(frame_);
    else if (bot_) in = bot_->Decide(w);
    if (recording_) record_.Record(frame_, in);
    if (drive) Apply(in);
    if (pump_) pump_();
    tracker_->BeforeFrame();
    // Driven play ignores the measured times passed in, so a slow machine does not change the
    // outcome.
    if (drive) w.Step(kFrameSeconds);
    else w.Step(frameSeconds, realSeconds);
    ++frame_;
    if (tracker_->AfterFrame(w)) {
        ++attemptsDone_;
        const AttemptReport& r = tracker_->reports().back();
        engine::log::Info("Attempt " + std::to_string(attemptsDone_) + ": level root " + std::to_string(r.levelIndex) +
                          " (number " + std::to_string(r.levelNumber) + ", " + r.levelType + "): " + r.result);
    }
    // The count is tested before the timeout, so an attempt that has just completed the series is
    // not counted again as timed out.
    if (attemptsDone_ >= options_.attempts) {
        done_ = true;
    } else if (tracker_->TimedOut(w)) {
        tracker_->FinishTimeout(w);
        ++attemptsDone_;
        engine::log::Info("Attempt " + std::to_string(attemptsDone_) + " timed out after " +
                          std::to_string(options_.maxSeconds) + " s");
        if (attemptsDone_ >= options_.attempts || window_) done_ = true;  // in a window the game quits
        else w.LoadScene(0);  // the next attempt starts from a fresh load, as a retry would
    }
    if (w.QuitRequested()) done_ = true;
    // The small tolerance accepts a time that rounding left just under the limit; without it the
    // run could last one frame longer.
    if (options_.seconds && w.time().time + 1e-9 >= *options_.seconds) done_ = true;
    // 90 * 600 is 54000 frames, or 600 seconds of game time after the last recorded frame, where
    // the replay supplies no input.
    if (replaying_ && frame_ >= replay_.frameCount() + 90 * 600) done_ = true;  // a broken timeline cannot run forever
    return !done_;
}

void PlaySession::Stop() {
    // Finish and the destructor both come here; the second call does nothing.
    if (stopped_) return;
    stopped_ = true;
    if (!started_) return;
    // With the count not reached, an attempt may still be open and is closed in the report.
    if (attemptsDone_ < options_.attempts) tracker_->FinishOpen(world());
    if (recording_) {
        InputTimeline::Header h;
        // These are the options as Start settled them, so replaying the file brings back the same
        // seed, level and limits.
        h.seed = options_.seed;
        h.attempts = options_.attempts;
        h.levelIndex = options_.levelIndex;
        h.maxSeconds = options_.maxSeconds;
        h.autoplay = options_.autoplay;
        // Read while the world still exists; session_.Stop has to remain the last step.
        engine::Vec2 screen = engine::UiScreenSize(world());
        h.screenWidth = screen.x;
        h.screenHeight = screen.y;
        std::string err;
        // Failures are collected so that the remaining steps still run; Finish logs them.
        if (!record_.Save(options_.record, h, err)) outputErrors_.push_back(err);
    }
    if (std::string err; !tracker_->CloseFile(err)) outputErrors_.push_back(err);
    int wins = 0;
    for (auto& r : tracker_->reports()) wins += r.result == "win" ? 1 : 0;
    engine::log::Info("Played " + std::to_string(tracker_->reports().size()) + " attempts, " + std::to_string(wins) +
                      " won, " + std::to_string(frame_) + " frames");
    session_.Stop();
}

int PlaySession::Run() {
    while (StepFrame()) {}
    return Finish();
}

// Stop goes first because it fills outputErrors_. Only an output that could not be written gives
// exit code 1; lost or timed-out attempts still give 0.
int PlaySession::Finish() {
    Stop();
    for (const std::string& e : outputErrors_) engine::log::Error(e);
    return outputErrors_.empty() ? 0 : 1;
}
