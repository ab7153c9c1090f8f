// The window: backend choice without a display, the headless event path, and real GL contexts
// (under a private Xvfb when no display is set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/base/log.h"
#include "platform/window/window.h"
#include "render/xvfb_display.h"

using namespace engine;

namespace {

// Hides DISPLAY / WAYLAND_DISPLAY for the test's lifetime.
class NoDisplay {
public:
    // Takes each variable out of the process environment after recording what it held, so the
    // destructor can put it back. The change is process-wide, so it also affects any other code
    // that reads these variables meanwhile.
    NoDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // need not stay valid once the environment changes. nullopt marks a variable that was
            // not set, as distinct from one set to an empty string.
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            ::unsetenv(name);
        }
    }
    // Only variables that had a value are written back; one that was unset at the start is left
    // alone.
    ~NoDisplay() {
        for (auto& [name, value] : saved_)
            if (value) ::setenv(name, value->c_str(), 1);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Window, AutoWithoutADisplayRunsHeadlessWithOneWarning) {
    log::SetQuiet(true);
    // Declared before the window, so it is destroyed after it and the variables stay hidden for
    // the window's whole life.
    NoDisplay none;
    LogCapture logs;
    Window w;
    ASSERT_TRUE(w.Open({}));
    EXPECT_TRUE(w.IsHeadless());
    EXPECT_FALSE(w.HasGl());
    EXPECT_EQ(w.DrawableSize(), (PixelSize{540, 960})) << "portrait by default";
    EXPECT_EQ(logs.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(logs.Contains("headless"));
}

TEST(Window, RealWithoutADisplayFailsWithAClearError) {
    log::SetQuiet(true);
    NoDisplay none;
    Window w;
    WindowDef def;
    def.mode = WindowMode::Real;
    EXPECT_FALSE(w.Open(def));
    EXPECT_FALSE(w.IsOpen());
    EXPECT_NE(w.Error().find("display"), std::string::npos) << w.Error();
}

TEST(Window, HeadlessHandsBackInjectedEventsOnceAndTracksState) {
    Window w;
    WindowDef def;
    def.mode = WindowMode::Headless;
    ASSERT_TRUE(w.Open(def));
    WindowEvent down;
    down.type = WindowEventType::PointerDown;
    down.pointerId = 2;
    down.isTouch = true;
    down.position = {100, 200};
    w.InjectEvent(down);
    WindowEvent f11;
    f11.type = WindowEventType::KeyDown;
    f11.key = "F11";
    w.InjectEvent(f11);
    WindowEvent resize;
    resize.type = WindowEventType::Resized;
    resize.width = 720;
    resize.height = 1280;
    w.InjectEvent(resize);
    WindowEvent lost;
    lost.type = WindowEventType::FocusLost;
    w.InjectEvent(lost);

    // Nothing below reads this reference after the next PollEvents call, so the checks hold even
    // if that call reuses the same buffer.
    const auto& events = w.PollEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(events[0].pointerId, 2);
    EXPECT_EQ(events[0].position, (Vec2{100, 200}));
    EXPECT_TRUE(w.IsFullscreen()) << "F11 toggles fullscreen";
    // The injected resize replaces the 540 x 960 default.
    EXPECT_EQ(w.DrawableSize(), (PixelSize{720, 1280}));
    EXPECT_FALSE(w.HasFocus());
    EXPECT_TRUE(w.PollEvents().empty()) << "each event is handed out once";
    EXPECT_FALSE(w.QuitRequested());

    // Sent separately, after the check above has shown that the first four events do not request a
    // quit.
    WindowEvent quit;
    quit.type = WindowEventType::Quit;
    w.InjectEvent(quit);
    w.PollEvents();
    EXPECT_TRUE(w.QuitRequested());
    w.SwapBuffers();
    w.Rumble(0.5f, 0.5f, 100);
    EXPECT_EQ(w.SwapCount(), 1);
    EXPECT_EQ(w.RumbleCount(), 1);
}

TEST(WindowGl, OpensACoreContextOfTheRequestedSize) {
    HAVOC_REQUIRE_DISPLAY();
    log::SetQuiet(true);
    Window w;
    WindowDef def;
    def.mode = WindowMode::Real;
    def.hidden = true;
    ASSERT_TRUE(w.Open(def)) << w.Error();
    EXPECT_FALSE(w.IsHeadless());
    ASSERT_TRUE(w.HasGl());
    // Folds the version into one number for the comparison: 3.3 gives 33 and 4.1 gives 41, so a
    // higher major version passes whatever its minor.
    EXPECT_GE(w.Gl().major * 10 + w.Gl().minor, 33) << w.Gl().version;
    EXPECT_EQ(w.DrawableSize(), (PixelSize{540, 960}));
    EXPECT_FLOAT_EQ(w.PixelScale(), 1.0f);
}

TEST(WindowGl, ATooOldDriverIsAnErrorNamingFoundAndNeededVersions) {
    HAVOC_REQUIRE_DISPLAY();
    log::SetQuiet(true);
    // Auto is tried as well because it falls back to headless when there is no display, but must
    // fail like Real when the display works and only the GL version is missing.
    for (WindowMode mode : {WindowMode::Real, WindowMode::Auto}) {
        Window w;
        WindowDef def;
        def.mode = mode;
        def.hidden = true;
        def.glMajor = 9;  // no driver offers this: stands in for a driver older than 3.3
        def.glMinor = 0;
        EXPECT_FALSE(w.Open(def)) << "no silent fallback when the display works but GL is too old";
        EXPECT_NE(w.Error().find("OpenGL 9.0 core profile is needed"), std::string::npos) << w.Error();
        EXPECT_NE(w.Error().find("offers OpenGL"), std::string::npos) << w.Error();
    }
}

}  // namespace
