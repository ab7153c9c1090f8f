// The real window's translation of SDL's events into window events: SDL events pushed into the
// queue of a hidden window on a virtual display come back from PollEvents as the game sees them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/window/window.h"
#include "platform/render/xvfb_display.h"

using namespace engine;

namespace {

// Opens a real but hidden window for each test and empties its queue, so that the event counts in
// the tests include only what they push themselves. SDL needs a display even for a hidden window,
// hence the requirement at the start of SetUp.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        HAVOC_REQUIRE_DISPLAY();
        log::SetQuiet(true);
        WindowDef def;
        def.mode = WindowMode::Real;
        def.hidden = true;
        def.width = 400;
        def.height = 800;
        ASSERT_TRUE(win.Open(def)) << win.Error();
        win.PollEvents();  // what the window said about itself when it opened
    }
    std::vector<WindowEvent> Poll() { return win.PollEvents(); }
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // failure, so only 1 will do.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    // Builds a press, a release or a motion from the same arguments. The two kinds fill different
    // members of the SDL_Event union, so the type decides which one is written.
    static SDL_Event Mouse(Uint32 type, Uint32 which, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
            // A motion carries a bit mask of held buttons, while a press carries the button's
            // number; 0 means that nothing is held.
            e.motion.state = button ? SDL_BUTTON(button) : 0;
        } else {
            e.button.which = which;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    Window win;
};

TEST_F(RealWindow, PostedFingersComeBackAsPointersInDrawablePixelsWithTheirOwnIds) {
    // 70 and 71 are the finger ids on the SDL side, deliberately far from the small pointer ids
    // expected back.
    ASSERT_TRUE(win.PostTouch(WindowEventType::PointerDown, 70, {100, 200}));
    ASSERT_TRUE(win.PostTouch(WindowEventType::PointerDown, 71, {300, 600}));
    ASSERT_TRUE(win.PostTouch(WindowEventType::PointerMove, 70, {120, 180}));
    ASSERT_TRUE(win.PostTouch(WindowEventType::PointerUp, 70, {120, 180}));
    ASSERT_TRUE(win.PostTouch(WindowEventType::PointerDown, 72, {10, 10}));  // takes the freed id
    auto events = Poll();
    ASSERT_EQ(events.size(), 5u);
    const WindowEventType expected[] = {WindowEventType::PointerDown, WindowEventType::PointerDown,
                                        WindowEventType::PointerMove, WindowEventType::PointerUp,
                                        WindowEventType::PointerDown};
    // Finger 70 becomes pointer 1 and 71 becomes 2. Once 70 lifts, its number is free, so 72 is
    // pointer 1 again while 71 still holds 2.
    const int ids[] = {1, 2, 1, 1, 1};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].type, expected[i]);
        EXPECT_EQ(events[i].pointerId, ids[i]) << "fingers are 1, 2, ...; the mouse is 0";
        EXPECT_TRUE(events[i].isTouch);
    }
    // Compared with a tolerance because SDL's finger events carry positions as fractions of the
    // window, and the way there and back rounds.
    EXPECT_NEAR(events[0].position.x, 100, 0.01f);
    EXPECT_NEAR(events[0].position.y, 200, 0.01f);
    EXPECT_NEAR(events[2].position.x, 120, 0.01f);
    EXPECT_NEAR(events[2].position.y, 180, 0.01f);
}

TEST_F(RealWindow, MovesAndLiftsOfFingersThatAreNotDownAreDropped) {
    win.PostTouch(WindowEventType::PointerMove, 5, {10, 10});  // never pressed
    win.PostTouch(WindowEventType::PointerUp, 6, {10, 10});
    win.PostTouch(WindowEventType::PointerDown, 7, {50, 50});
    win.PostTouch(WindowEventType::PointerUp, 7, {50, 50});
    win.PostTouch(WindowEventType::PointerUp, 7, {50, 50});    // lifted twice
    win.PostTouch(WindowEventType::PointerMove, 7, {60, 60});  // moved after its lift
    // Six touches were posted, but only the press and first lift of finger 7 belong to a finger
    // that was down. The return values are not looked at, as the dropping shows in what comes out
    // of the queue.
    auto events = Poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(events[1].type, WindowEventType::PointerUp);
    EXPECT_FALSE(win.PostTouch(WindowEventType::KeyDown, 1, {0, 0})) << "only pointer types are touches";
}

TEST_F(RealWindow, TheMouseIsPointerZeroAndTouchEchoesAreSkipped) {
    // SDL can repeat a finger's touch as mouse events and marks them with this special mouse id.
    // Passing them on would make one finger act as two pointers.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 10, 10));
    Push(Mouse(SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 20, 20));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 30, 40));
    Push(Mouse(SDL_MOUSEMOTION, 0, SDL_BUTTON_LEFT, 35, 45));
    Push(Mouse(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 35, 45));
    Push(Mouse(SDL_MOUSEMOTION, 0, 0, 50, 60));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, 50, 60));
    auto events = Poll();
    // Seven events go in and the two marked ones are left out.
    ASSERT_EQ(events.size(), 5u) << "the finger's mouse echoes are not a second pointer";
    EXPECT_EQ(events[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(events[0].pointerId, kMouseWindowPointer);
    EXPECT_FALSE(events[0].isTouch);
    EXPECT_EQ(events[0].button, 1);
    EXPECT_EQ(events[0].position, (Vec2{30, 40}));
    EXPECT_EQ(events[1].type, WindowEventType::PointerMove);
    EXPECT_EQ(events[1].button, 1) << "a drag carries its button";
    EXPECT_EQ(events[2].type, WindowEventType::PointerUp);
    EXPECT_EQ(events[3].button, 0) << "a hover carries none";
    // SDL numbers the buttons left 1, middle 2 and right 3.
    EXPECT_EQ(events[4].button, 3) << "the right button is reported as such (the game ignores it)";
}

// Pairs an SDL key code with the name expected in the window event; the name also serves as the
// test's suffix.
struct KeyCase {
    SDL_Keycode sym;
    const char* name;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class RealWindowKeys : public RealWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RealWindowKeys, KeyNamesAreTheOnesTheGameBinds) {
    Push(Key(SDL_KEYDOWN, GetParam().sym));
    // The same key again with the repeat flag set, as SDL reports a key that is held down.
    Push(Key(SDL_KEYDOWN, GetParam().sym, 1));
    Push(Key(SDL_KEYUP, GetParam().sym));
    auto events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, WindowEventType::KeyDown);
    EXPECT_EQ(events[0].key, GetParam().name);
    EXPECT_FALSE(events[0].repeat);
    EXPECT_TRUE(events[1].repeat) << "held keys say they repeat";
    EXPECT_EQ(events[2].type, WindowEventType::KeyUp);
    EXPECT_EQ(events[2].key, GetParam().name);
}

// Letters come back as capitals although SDL's codes for them are lower case.
INSTANTIATE_TEST_SUITE_P(Bindings, RealWindowKeys,
                         ::testing::Values(KeyCase{SDLK_w, "W"}, KeyCase{SDLK_a, "A"}, KeyCase{SDLK_s, "S"},
                                           KeyCase{SDLK_d, "D"}, KeyCase{SDLK_UP, "Up"}, KeyCase{SDLK_DOWN, "Down"},
                                           KeyCase{SDLK_LEFT, "Left"}, KeyCase{SDLK_RIGHT, "Right"},
                                           KeyCase{SDLK_RETURN, "Return"}, KeyCase{SDLK_SPACE, "Space"},
                                           KeyCase{SDLK_ESCAPE, "Escape"}, KeyCase{SDLK_p, "P"},
                                           KeyCase{SDLK_TAB, "Tab"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealWindow, GamepadAxesAndButtonsAreNamedAndScaled) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.which = 3;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // The lowest value an axis can have. The range is lopsided, -32768 to 32767, so dividing by
    // 32767 gives slightly less than -1, which is why the result has to be clamped.
    axis.caxis.value = -32768;
    Push(axis);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.which = 3;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    Push(button);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // The same device id as in the two events before, so the removal concerns the pad whose stick
    // is still pushed.
    removed.cdevice.which = 3;
    Push(removed);
    auto events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, WindowEventType::GamepadAxis);
    EXPECT_EQ(events[0].control, "lefty");
    EXPECT_FLOAT_EQ(events[0].value, -1.0f) << "clamped to -1..1";
    EXPECT_EQ(events[1].control, "start");
    EXPECT_EQ(events[2].type, WindowEventType::GamepadRemoved) << "a pad that goes is reported, so its stick lets go";
}

TEST_F(RealWindow, FocusAndMinimisingAreReportedAndTracked) {
    // Only the kind of window event matters here, so the other members stay zero.
    auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    Push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    auto events = Poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, WindowEventType::FocusLost);
    EXPECT_EQ(events[1].type, WindowEventType::Minimised);
    // The window's state is read after polling, since the pushed events are what tells it about
    // the change.
    EXPECT_FALSE(win.HasFocus());
    EXPECT_TRUE(win.IsMinimised());
    Push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    Push(windowEvent(SDL_WINDOWEVENT_RESTORED));  // restored once only
    Push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    events = Poll();
    // Three events go in and two come out: by the second RESTORED the window is no longer
    // minimised, so there is nothing to report.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, WindowEventType::Restored);
    EXPECT_EQ(events[1].type, WindowEventType::FocusGained);
    EXPECT_FALSE(win.IsMinimised());
}

TEST_F(RealWindow, WaitingForEventsReturnsWhenOneArrivesAndKeepsIt) {
    // Queued before the wait begins, so the wait has no reason to run to its limit.
    win.PostTouch(WindowEventType::PointerDown, 1, {5, 5});
    win.WaitEvents(5000);  // returns at once: one is queued
    auto events = Poll();
    // The wait may look at the queue but must not swallow the event that ended it; the poll still
    // has to deliver it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, WindowEventType::PointerDown);
}

}  // namespace
