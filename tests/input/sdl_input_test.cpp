// The SDL backend's translation of window events into plain input events, fed with events built
// by hand (no window or device needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/base/log.h"
#include "platform/input/input_axes.h"
#include "platform/input/sdl_input.h"

using namespace engine;

namespace {

// The sides are unequal, so that swapping width and height in the scaling would show.
const Vec2 kWindow{1000, 500};

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// Here x and y are fractions of the window from 0 to 1, as SDL reports touches, unlike the mouse
// builder below, which takes pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The field which tells the source apart: SDL_TOUCH_MOUSEID marks a mouse event that SDL made from
// a touch, while 0 plays a real mouse here.
SDL_Event MouseButton(Uint32 type, Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL axis values run from -32768 to 32767, and a stick pushed up gives a negative y.
SDL_Event Axis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

struct KeyCase {
    SDL_Keycode sym;
    const char* name;
};

class SdlKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeys, KeyNamesMatchTheBindings) {
    SdlInput sdl;
    InputEvent e = sdl.Translate(Key(SDL_KEYDOWN, GetParam().sym), kWindow);
    EXPECT_EQ(e.kind, InputEventKind::Key);
    EXPECT_EQ(e.key, GetParam().name);
    EXPECT_TRUE(e.down);
    EXPECT_FALSE(sdl.Translate(Key(SDL_KEYUP, GetParam().sym), kWindow).down);
}

INSTANTIATE_TEST_SUITE_P(Table, SdlKeys,
                         ::testing::Values(KeyCase{SDLK_w, "W"}, KeyCase{SDLK_a, "A"}, KeyCase{SDLK_s, "S"},
                                           KeyCase{SDLK_d, "D"}, KeyCase{SDLK_UP, "Up"}, KeyCase{SDLK_DOWN, "Down"},
                                           KeyCase{SDLK_LEFT, "Left"}, KeyCase{SDLK_RIGHT, "Right"}));

// Two held keys must add up to (1, 1), not a shortened diagonal. The second W press has repeat
// set, as SDL sends while a key is held, and must give no event.
TEST(SdlInput, KeyboardDiagonalThroughTheBackend) {
    SdlInput sdl;
    InputAxes axes;
    axes.HandleEvent(sdl.Translate(Key(SDL_KEYDOWN, SDLK_w), kWindow));
    axes.HandleEvent(sdl.Translate(Key(SDL_KEYDOWN, SDLK_d), kWindow));
    EXPECT_EQ(axes.AxesRaw(), Vec2(1, 1));
    EXPECT_EQ(sdl.Translate(Key(SDL_KEYDOWN, SDLK_w, 1), kWindow).kind, InputEventKind::None);  // auto-repeat
}

// In the 1000 x 500 window (0.5, 0.25) becomes (500, 125). Ids are compared with each other and
// not with 7 or 8, so the backend may number pointers its own way, as long as a finger keeps its
// id and does not take the mouse's.
TEST(SdlInput, FingersAreScaledToPixelsAndKeepTheirIds) {
    SdlInput sdl;
    InputEvent down = sdl.Translate(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), kWindow);
    ASSERT_EQ(down.kind, InputEventKind::Pointer);
    EXPECT_EQ(down.pointer.phase, PointerPhase::Down);
    EXPECT_EQ(down.pointer.position, Vec2(500, 125));
    InputEvent other = sdl.Translate(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), kWindow);
    EXPECT_NE(other.pointer.id, down.pointer.id);
    EXPECT_NE(down.pointer.id, kMousePointerId);
    InputEvent move = sdl.Translate(Finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f), kWindow);
    EXPECT_EQ(move.pointer.phase, PointerPhase::Move);
    EXPECT_EQ(move.pointer.id, down.pointer.id);
    EXPECT_EQ(sdl.Translate(Finger(SDL_FINGERUP, 7, 0.6f, 0.25f), kWindow).pointer.phase, PointerPhase::Up);
}

TEST(SdlInput, MouseDragsLikeAFingerButTouchEchoesAreSkipped) {
    SdlInput sdl;
    EXPECT_EQ(sdl.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 10, 10), kWindow).kind,
              InputEventKind::None);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 40;
    motion.motion.y = 50;
    // The same motion event is translated twice: here it gives nothing, which also shows that the
    // skipped touch echo did not count as a held button, and after the real press it becomes a
    // drag.
    EXPECT_EQ(sdl.Translate(motion, kWindow).kind, InputEventKind::None);  // hover without a button
    InputEvent down = sdl.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 30, 40), kWindow);
    ASSERT_EQ(down.kind, InputEventKind::Pointer);
    EXPECT_EQ(down.pointer.id, kMousePointerId);
    EXPECT_EQ(down.pointer.position, Vec2(30, 40));
    InputEvent drag = sdl.Translate(motion, kWindow);
    EXPECT_EQ(drag.pointer.phase, PointerPhase::Move);
    EXPECT_EQ(sdl.Translate(MouseButton(SDL_MOUSEBUTTONUP, 0, 40, 50), kWindow).pointer.phase, PointerPhase::Up);
}

// SDL reports one axis per event but the stick event carries both, so the X from the first call
// must still be there in the second. The range is uneven, yet both 32767 and -32768 must come out
// as 1.
TEST(SdlInput, StickYIsFlippedSoUpIsPositive) {
    SdlInput sdl;
    sdl.Translate(Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), kWindow);
    InputEvent e = sdl.Translate(Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768), kWindow);
    ASSERT_EQ(e.kind, InputEventKind::GamepadStick);
    EXPECT_FLOAT_EQ(e.stick.x, 1.0f);
    EXPECT_FLOAT_EQ(e.stick.y, 1.0f);
    EXPECT_EQ(sdl.Translate(Axis(SDL_CONTROLLER_AXIS_RIGHTX, 100), kWindow).kind, InputEventKind::None);
}

// Only the translation is checked: no key is pressed beforehand, and acting on the event is left
// to whoever receives it.
TEST(SdlInput, FocusLossReleasesEverything) {
    SdlInput sdl;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(sdl.Translate(e, kWindow).kind, InputEventKind::FocusLost);
}

TEST(SdlInput, StartsWithoutAGamepad) {
    log::SetQuiet(true);
    SdlInput sdl;
    sdl.Start();  // with or without joystick support: it must come back and keep working
    EXPECT_EQ(sdl.Translate(Key(SDL_KEYDOWN, SDLK_UP), kWindow).key, "Up");
    sdl.Stop();
}

}  // namespace
