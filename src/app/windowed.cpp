// The game in a window: SDL2 window, OpenGL drawing, input to the UI first and then to the
// floating joystick, sound through the audio device, frames paced by the display's vsync (or at
// the game's target rate without it), bodies and camera drawn between their physics steps.
// Also the two tools that need drawing: --screenshot and --bench-frames.
#include "app/windowed.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/build_info.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/screens.h"
#include "app/play_session.h"
#include "app/session.h"
#include "app/window_input.h"
#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/prefs/storage.h"
#include "platform/input/input_axes.h"
#include "platform/present/scene_view.h"
#include "platform/render/procedural_textures.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/render_components.h"
#include "platform/scene/services.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "platform/window/frame_pacer.h"
#include "platform/window/frame_loop.h"
#include "platform/window/page.h"
#include "platform/window/window.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

long PeakResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int OpenWindow(const Options& o, Window& win, bool hidden) {
    WindowDef d;
    d.width = o.width;
    d.height = o.height;
    d.hidden = hidden;
    d.vsync = !hidden;  // play is paced by the display; pictures and measurements are not
    d.mode = hidden ? WindowMode::Real : WindowMode::Auto;
    // The desktop knows the game by its id (its desktop entry's name) and shows the icon the
    // game draws (the installed PNGs come from the same drawing).
    d.appId = GameAppId();
    TextureDef icon = GenerateAppIcon(128);
    d.icon = {icon.width, icon.height, std::move(icon.pixels)};
    if (!win.Open(d)) {
        std::cerr << "havoc: " << win.Error() << "\n";
        return 1;
    }
    return 0;
}

// Starts the game: a play session (the bot, a replay, reports; in `window` when given, with
// `pump` between its input and its step) or a plain one. Null, with the reason printed, when it
// could not start.
World* StartGame(const Options& o, const char* argv0, bool attempts, Window* window, std::function<void()> pump,
                 std::unique_ptr<PlaySession>& play, Session& plain) {
    if (attempts) {
        play = std::make_unique<PlaySession>();
        if (window) play->UseWindow(window, std::move(pump));
        std::string err;
        if (!play->Start(o, argv0, err)) {
            std::cerr << "havoc: " << err << "\n";
            return nullptr;
        }
        return &play->world();
    }
    if (!plain.Start(o, argv0)) {
        std::cerr << "havoc: " << plain.error() << "\n";
        plain.Stop();
        return nullptr;
    }
    return &plain.world();
}

int RunScreenshot(const Options& o, const char* argv0) {
    Window win;
    if (int rc = OpenWindow(o, win, true)) return rc;
    Options so = o;
    so.headless = true;  // no sound device or rumble for a picture
    // With --autoplay the bot plays up to the moment of the picture (taps, steers, presses).
    std::unique_ptr<PlaySession> play;
    Session plain;
    World* w = StartGame(so, argv0, !o.autoplay.empty(), nullptr, {}, play, plain);
    if (!w) return 1;
    if (!o.screen.empty()) {
        // A staged screen is pictured as soon as it is up.
        std::string err;
        if (!StageScreen(*w, *GameScreenByName(o.screen), err)) {
            std::cerr << "havoc: cannot show the " << o.screen << " screen: " << err << "\n";
            if (play) play->Stop();
            else plain.Stop();
            return 1;
        }
    }
    SceneView view;
    if (!view.Init(&win)) {
        std::cerr << "havoc: " << view.device().Error() << "\n";
        return 1;
    }
    while (o.screen.empty() && w->time().time + 1e-9 < o.screenshotAt && !w->QuitRequested()) {
        if (play) {
            if (!play->StepFrame()) break;
            w = &play->world();
        } else {
            w->Step(1.0f / 90);
        }
        win.PollEvents();
    }
    view.Draw(*w, &InputAxesInstance().Joystick());
    bool ok = view.device().SaveScreenshotPng(o.screenshot);
    win.SwapBuffers();
    view.Shutdown();
    if (play) play->Stop();
    else plain.Stop();
    if (!ok) {
        std::cerr << "havoc: could not write " << o.screenshot << "\n";
        return 1;
    }
    if (o.screen.empty()) std::cout << "Screenshot at " << o.screenshotAt << " s written to " << o.screenshot << "\n";
    else std::cout << "Screenshot of the " << o.screen << " screen written to " << o.screenshot << "\n";
    return 0;
}

// What each level root has to draw (mesh and figure renderers, particle systems; inactive ones
// included), with its name, in root order; empty when the scene has no levels.
std::vector<std::pair<std::string, size_t>> LevelLoads(World& w) {
    std::vector<std::pair<std::string, size_t>> out;
    auto managers = w.FindObjectsOfType<GameManager>(true);
    Transform* levels = managers.empty() ? nullptr : managers[0]->levels.Get();
    for (int i = 0; levels && i < levels->childCount(); ++i) {
        GameObject& level = levels->GetChild(i)->gameObject();
        out.emplace_back(level.name, level.GetComponentsInChildren<Renderer>(true).size() +
                                         level.GetComponentsInChildren<ParticleSystem>(true).size());
    }
    return out;
}

int RunBenchFrames(const Options& o, const char* argv0) {
    Window win;
    if (int rc = OpenWindow(o, win, true)) return rc;
    Options so = o;
    so.headless = true;
    // A measurement must not touch the player's save or analytics: without --data-dir it runs
    // in a directory of its own that goes afterwards.
    std::string scratch;
    if (so.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string base = (tmp / "havoc-bench-XXXXXX").string();
        std::vector<char> tmpl(base.begin(), base.end());
        tmpl.push_back('\0');
        if (!mkdtemp(tmpl.data())) {
            std::cerr << "havoc: cannot make a scratch data dir under " << base << "\n";
            return 1;
        }
        scratch = so.dataDir = tmpl.data();
    }
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } cleanup{scratch};
    Session s;
    if (!s.Start(so, argv0)) {
        std::cerr << "havoc: " << s.error() << "\n";
        return 1;
    }
    auto loads = LevelLoads(s.world());
    int level = so.levelIndex.value_or(0);
    if (!so.levelIndex) {
        // The heaviest level, shown the way the game shows a saved level: store it and reload.
        for (int i = 0; i < int(loads.size()); ++i)
            if (loads[size_t(i)].second > loads[size_t(level)].second) level = i;
        prefs::SetInt("LevelManager", level);
        if (!s.world().LoadSceneNow(0)) {
            s.Stop();
            return 1;
        }
    }
    std::string levelName = "level root " + std::to_string(level);
    if (level >= 0 && level < int(loads.size())) levelName += " (" + loads[size_t(level)].first + ")";
    SceneView view;
    if (!view.Init(&win)) {
        std::cerr << "havoc: " << view.device().Error() << "\n";
        s.Stop();
        return 1;
    }
    World& w = s.world();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(o.benchFrames));
    for (int i = 0; i < 30; ++i) {  // warm-up: first frames upload everything
        w.Step(1.0f / 90);
        view.Draw(w);
        win.SwapBuffers();
    }
    for (int i = 0; i < o.benchFrames; ++i) {
        auto t0 = Clock::now();
        w.Step(1.0f / 90);
        view.Draw(w);
        win.SwapBuffers();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))];
    };
    std::printf("frames %d of %s at %dx%d: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms; peak resident memory %.1f MiB\n",
                o.benchFrames, levelName.c_str(), o.width, o.height, pct(0.5), pct(0.95), pct(0.99),
                PeakResidentKb() / 1024.0);
    view.Shutdown();
    s.Stop();
    return 0;
}

// The game in a window (or the page's canvas): one object that the frame loop calls once per
// frame, so the desktop's loop and the browser's animation frames run the same code. On a page
// the attempts are always tracked, for window.havoc.report().
class WindowedGame {
public:
    // False when the game is not to run a frame loop; `exitCode` says how it ended.
    bool Start(const Options& o, const char* argv0, int& exitCode) {
        if (int rc = OpenWindow(o, win_, false)) {
            exitCode = rc;
            page::ShowMessage("Gallery Havoc cannot start here: " + win_.Error());
            return false;
        }
        if (win_.IsHeadless()) {
            // No display: play on without a window (the warning was given by the window).
            exitCode = RunHeadless(o, argv0);
            return false;
        }
        // The HUD needs the UI toolkit's types declared before the scene loads.
        RegisterUiTypes();
        pump_ = [this] {
            input_.BeginFrame(*world_, win_.DrawableSize());
            for (const WindowEvent& e : win_.PollEvents()) input_.Handle(*world_, e);
        };
        // With the bot, a replay or a report the attempts are played and reported as headless ones.
        world_ = StartGame(o, argv0, WantsAttempts(o) || FramesDrivenByHost(), &win_, pump_, play_, plain_);
        if (!world_) {
            exitCode = 1;
            return false;
        }
        if (!view_.Init(&win_)) {
            std::cerr << "havoc: " << view_.device().Error() << "\n";
            page::ShowMessage("Gallery Havoc cannot draw here: " + view_.device().Error());
            Stop();
            exitCode = 1;
            return false;
        }
        page::SetReportSource([this] { return ReportLines(); });
        page::SetStateSource([this] { return StateJson(); });
        pacer_.emplace(win_.Gl().vsync, win_.Gl().refreshHz);
        last_ = Clock::now();
        return true;
    }

    // One frame: input, the step(s), the drawing. False once the game is over.
    bool Frame() {
        World& w = *world_;
        if (win_.QuitRequested() || w.QuitRequested()) return false;
        auto frameStart = Clock::now();
        int loads = w.SceneLoadCount();
        // Game time never jumps by more than a tenth of a second, real time by a quarter (a
        // process that was stopped for an hour does not fast-forward its timers).
        float real = std::chrono::duration<float>(frameStart - last_).count();
        last_ = frameStart;
        float step = std::min(static_cast<float>(pacer_->FrameTime(real)), 0.1f), realStep = std::min(real, 0.25f);
        if (play_ && !over_) {
            if (play_->Scripted() && FramesDrivenByHost()) {
                // The browser's frames come at its own rate: the bot's fixed steps, as many as
                // the real time holds, keep it at real time down to 9 frames a second.
                debt_ = std::min(debt_ + double(real), kMaxSteps * kStep);
                for (int i = 0; i < kMaxSteps && debt_ + 1e-9 >= kStep && !over_; ++i) {
                    debt_ -= kStep;
                    over_ = !play_->StepFrame();
                }
            } else {
                over_ = !play_->StepFrame(step, realStep);
            }
            // A finished run ends the program on the desktop; a page stays on its last frame.
            if (over_ && !FramesDrivenByHost()) return false;
        } else if (play_) {
            win_.PollEvents();  // the run is over: the page shows its last frame
        } else {
            pump_();
            w.Step(step, realStep);
        }
        if (win_.IsMinimised()) {
            // Nothing to show: wait for the window to come back (the game is paused). A hidden
            // page gets no frames at all until it is shown again.
            if (!FramesDrivenByHost()) win_.WaitEvents(100);
            return true;
        }
        view_.Draw(w, &InputAxesInstance().Joystick());
        win_.SwapBuffers();
        double workMs = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        bool switched = w.SceneLoadCount() != loads;
        page::FrameDrawn(workMs, switched);
        if (switched) {
            char text[96];
            std::snprintf(text, sizeof text, "Level switch: the next level's first frame drawn in %.1f ms", workMs);
            engine::log::Info(text);
        }
        PaceFrame(pacer_->SleepAfter(std::chrono::duration<double>(Clock::now() - frameStart).count(),
                                     w.time().targetFrameRate));
        return true;
    }

    int Stop() {
        if (stopped_) return 0;
        stopped_ = true;
        page::SetReportSource(nullptr);
        page::SetStateSource(nullptr);
        view_.Shutdown();
        // A run with the bot or a report ends with 1 when an output could not be written.
        if (play_) return play_->Finish();
        plain_.Stop();
        return 0;
    }

private:
    static constexpr double kStep = 1.0 / 90.0;
    static constexpr int kMaxSteps = 10;

    // The attempts so far, the one being played included as a report written now would have it.
    std::string ReportLines() {
        if (!play_) return {};
        std::vector<AttemptReport> all = play_->reports();
        if (!over_)
            if (auto open = play_->OpenReport()) all.push_back(*open);
        std::string out;
        for (const AttemptReport& r : all) out += r.ToJsonLine() + "\n";
        return out;
    }

    std::string StateJson() {
        World& w = *world_;
        GameManager* gm = GameManager::Instance();
        auto flag = [](bool b) { return b ? "true" : "false"; };
        std::string s = "{\"level_number\":" + std::to_string(gm ? gm->levelCounter : 0);
        s += std::string(",\"started\":") + flag(gm && gm->isGameStart);
        s += std::string(",\"won\":") + flag(gm && gm->isLevelComplete);
        s += std::string(",\"lost\":") + flag(gm && (gm->isGameOver || gm->isPlayerCatch));
        s += std::string(",\"paused\":") + flag(WindowInput::Paused(w));
        s += std::string(",\"autoplay_done\":") + flag(play_ && play_->Scripted() && over_);
        s += ",\"scene_loads\":" + std::to_string(w.SceneLoadCount());
        s += std::string(",\"saving\":") + flag(storage::Pending());
        s += "}";
        return s;
    }

    Window win_;
    WindowInput input_;
    std::function<void()> pump_;
    World* world_ = nullptr;
    std::unique_ptr<PlaySession> play_;
    Session plain_;
    SceneView view_;
    double debt_ = 0;
    bool over_ = false;
    bool stopped_ = false;
    Clock::time_point last_;
    std::optional<FramePacer> pacer_;
};

}  // namespace

int RunWindowed(const Options& o, const char* argv0) {
    if (!o.screenshot.empty()) return RunScreenshot(o, argv0);
    if (o.benchFrames > 0) return RunBenchFrames(o, argv0);
    auto game = std::make_shared<WindowedGame>();
    int exitCode = 0;
    if (!game->Start(o, argv0, exitCode)) return exitCode;
    return RunFrameLoop([game] { return game->Frame(); }, [game] { return game->Stop(); });
}
