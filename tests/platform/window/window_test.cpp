// The window: backend choice without a display, the headless event path, and real GL contexts
// (under a private Xvfb when no display is set).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/base/log.h"
#include "platform/window/window.h"
#include "platform/render/xvfb_display.h"

using namespace engine;

namespace {

// Hides DISPLAY / WAYLAND_DISPLAY for the test's lifetime.
class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            // The value is copied into a std::string before unsetenv, because the pointer from
            // getenv need not stay valid after it. An empty optional marks a variable that was not
            // set, which is not the same as one set to an empty string.
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            ::unsetenv(name);
        }
    }
    ~NoDisplay() {
        for (auto& [name, value] : saved_)
            if (value) ::setenv(name, value->c_str(), 1);
    }

private:
    // The names point at string literals, so keeping raw pointers is fine for any lifetime of the
    // object.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Window, AutoWithoutADisplayRunsHeadlessWithOneWarning) {
    log::SetQuiet(true);
    // Declared before the window, so the variables are hidden when Open looks for a display and
    // come back only after the window is destroyed.
    NoDisplay none;
    LogCapture logs;
    Window w;
    ASSERT_TRUE(w.Open({}));
    EXPECT_TRUE(w.IsHeadless());
    EXPECT_FALSE(w.HasGl());
    EXPECT_EQ(w.DrawableSize(), (PixelSize{540, 960})) << "portrait by default";
    // Counts every warning of the whole open, so a second one from any step fails the test too.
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

// Queues four events and takes them with a single poll. The state checks after it show that
// polling a headless window also applies the events: key, size and focus change without a real
// window behind them.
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

    // The returned list is read only up to the next PollEvents call below, so nothing here depends
    // on it outliving that call.
    const auto& events = w.PollEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(events[0].pointerId, 2);
    EXPECT_EQ(events[0].position, (Vec2{100, 200}));
    EXPECT_TRUE(w.IsFullscreen()) << "F11 toggles fullscreen";
    // The injected size replaces the 540x960 the window opened with.
    EXPECT_EQ(w.DrawableSize(), (PixelSize{720, 1280}));
    EXPECT_FALSE(w.HasFocus());
    EXPECT_TRUE(w.PollEvents().empty()) << "each event is handed out once";
    EXPECT_FALSE(w.QuitRequested());

    WindowEvent quit;
    quit.type = WindowEventType::Quit;
    w.InjectEvent(quit);
    // The quit flag is read after a poll, in the same order a main loop would use.
    w.PollEvents();
    EXPECT_TRUE(w.QuitRequested());
    // With no GL context and no controller these calls still have to work; the headless window
    // counts them so that tests can see them.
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
    // Folds the version into one number, so 3.3 gives 33 and 4.1 gives 41, and one comparison
    // covers both parts.
    EXPECT_GE(w.Gl().major * 10 + w.Gl().minor, 33) << w.Gl().version;
    EXPECT_EQ(w.DrawableSize(), (PixelSize{540, 960}));
    EXPECT_FLOAT_EQ(w.PixelScale(), 1.0f);
}

TEST(WindowGl, ATooOldDriverIsAnErrorNamingFoundAndNeededVersions) {
    HAVOC_REQUIRE_DISPLAY();
    log::SetQuiet(true);
    // Auto may go headless only when there is no display. Here one exists, so both modes have to
    // report the same error.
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

// What xprop reads off the window titled `title`: `props` as text.
std::string XProp(const std::string& title, const std::string& props) {
    std::string out;
    // The format 32c makes xprop print the icon as plain unsigned numbers, which the test below
    // parses. 2>&1 adds its error text to the result. The title sits in single quotes for the
    // shell, so it must not contain one itself.
    std::string cmd = "xprop -name '" + title + "' -notype -f _NET_WM_ICON 32c " + props + " 2>&1";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    // Empty when the command could not be started, so the callers' searches fail rather than
    // crash.
    return out;
}

TEST(WindowGl, TheDesktopSeesTheIconAndIdTheWindowWasGiven) {
    HAVOC_REQUIRE_DISPLAY();
    if (havoc_test::FindInPath("xprop").empty()) GTEST_SKIP() << "xprop is not installed";
    log::SetQuiet(true);
    Window w;
    WindowDef def;
    def.mode = WindowMode::Real;
    def.width = def.height = 64;
    // The process id keeps the title unique, since xprop finds the window by its name alone.
    def.title = "Icon test " + std::to_string(::getpid());
    def.appId = "test.havoc.IconWindow";
    // Width and height differ, so swapping them would show.
    def.icon = {16, 8, {}};
    // Each pixel gets its own colour, so a wrong order of rows or channels is caught. Pixel 5 is
    // red 5, green 250, blue 7, alpha 133.
    for (int i = 0; i < 16 * 8; ++i)
        def.icon.rgba.insert(def.icon.rgba.end(), {uint8_t(i), uint8_t(255 - i), 7, uint8_t(128 + i % 128)});
    ASSERT_TRUE(w.Open(def)) << w.Error();
    w.PollEvents();
    std::string props = XProp(def.title, "WM_CLASS _NET_WM_ICON");
    EXPECT_NE(props.find("\"test.havoc.IconWindow\""), std::string::npos) << props;
    // Width, height, then each pixel as one ARGB number, rows top to bottom.
    std::string icon = props.substr(std::min(props.find("_NET_WM_ICON"), props.size()));
    std::vector<unsigned long> values;
    // Starting at '=' skips everything before the values. If the property was not printed, icon is
    // empty, find gives npos and the loop never runs, so the count check below fails and prints
    // the text.
    for (size_t i = icon.find('='); i < icon.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(icon[i]))) {
            size_t used = 0;
            values.push_back(std::stoul(icon.substr(i), &used));
            // Moves to the character after the number, which the loop's own ++i then skips. In
            // "16, 8" that is the comma, so no digit is lost.
            i += used;
        }
    // 2 + 128 = 130 values. This has to be an ASSERT, because the loop below indexes up to 129.
    ASSERT_EQ(values.size(), 2u + 16 * 8) << props;
    EXPECT_EQ(values[0], 16u);
    EXPECT_EQ(values[1], 8u);
    for (int i = 0; i < 16 * 8; ++i) {
        // The RGBA bytes given to the window come back packed as ARGB: pixel 5 is 0x8505FA07.
        unsigned long argb =
            (unsigned long)(128 + i % 128) << 24 | (unsigned long)i << 16 | (unsigned long)(255 - i) << 8 | 7;
        ASSERT_EQ(values[size_t(i) + 2], argb) << "pixel " << i;
    }
}

TEST(WindowGl, AnIconWhosePixelsDoNotFitItsSizeIsLeftOutWithAWarning) {
    HAVOC_REQUIRE_DISPLAY();
    if (havoc_test::FindInPath("xprop").empty()) GTEST_SKIP() << "xprop is not installed";
    log::SetQuiet(true);
    LogCapture logs;
    Window w;
    WindowDef def;
    def.mode = WindowMode::Real;
    def.width = def.height = 64;
    def.title = "Bad icon test " + std::to_string(::getpid());
    // One row short: 16 * 15 * 4 = 960 bytes where a 16x16 icon needs 1024.
    def.icon = {16, 16, std::vector<uint8_t>(16 * 15 * 4, 255)};
    ASSERT_TRUE(w.Open(def)) << w.Error() << ": a bad icon costs the window nothing";
    w.PollEvents();
    // xprop's own wording for a property the window does not have.
    EXPECT_NE(XProp(def.title, "_NET_WM_ICON").find("not found"), std::string::npos);
    EXPECT_TRUE(logs.Contains("window icon is skipped")) << "said once, naming the size";
    EXPECT_TRUE(logs.Contains("16x16"));
}

}  // namespace
