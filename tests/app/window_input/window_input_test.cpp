// The windowed game's input path in process: the shipped game scene, a headless window whose
// events are routed by WindowInput exactly as the window loop routes them, and fixed 1/90 s
// frames. Presses, keys and gamepad events go in as window events; the player's position, the
// panels, the focus and the clock come out.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include "app/report.h"
#include "app/window_input.h"
#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/base/log.h"
#include "platform/input/input_axes.h"
#include "platform/render/render_types.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/services.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_layout.h"
#include "platform/window/window.h"
#include "player/Player.h"
#include "support/test_world.h"
#include "audio/AudioManager.h"
#include "ui/PauseMenu.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

// Frame counts below read as time at this rate: Frames(90) is one second, Frames(30) a third of
// one.
constexpr float kFrame = 1.0f / 90.0f;

// The helpers that send events only queue them in the headless window; nothing reaches the game
// until the next Frame polls them. A test therefore sends, calls Frame or Frames, and then reads
// the state. Click and StartLevel run frames of their own. Each test gets a fresh fixture with the
// level loaded and the main page still showing.
class WindowedGame : public ::testing::Test {
protected:
    // May be called again inside a test to switch to another window size. The new TestWorld is
    // then constructed before the assignment destroys the old one, so pointers taken from the
    // first world must not be kept across the call.
    void Open(int width = 540, int height = 960) {
        StartPlatform({true, ""});
        RegisterGameTypes();
        tw = std::make_unique<havoc_test::TestWorld>(havoc_test::ContentDir());
        InstallEngineSystems(**tw);
        ASSERT_TRUE((*tw)->LoadSceneNow(0));
        WindowDef def;
        def.mode = WindowMode::Headless;
        def.width = width;
        def.height = height;
        ASSERT_TRUE(win.Open(def));
        // Begin has to come before the settling frames, because every Frame already calls the
        // tracker around its step.
        tracker.Begin(w());
        Frames(30);  // the level is up and the prompt pulses
    }
    void SetUp() override { Open(); }

    World& w() { return **tw; }
    // One frame of the window loop: the UI laid out for the play area (as the renderer does), the
    // window's events routed, the world stepped.
    void Frame(float realSeconds = kFrame) {
        // The order matters: the UI gets its size first, so presses are tested against the current
        // layout, then the events are routed, then the world steps and reacts to them in the same
        // frame. The world advances by kFrame whatever realSeconds says; that argument only lets a
        // test claim that far more real time went by, as the minimised case does with 3600.
        PixelSize d = win.DrawableSize();
        PlayArea a = Area();
        SetUiScreenSize(w(), float(a.width), float(a.height));
        input.BeginFrame(w(), d);
        for (const WindowEvent& e : win.PollEvents()) input.Handle(w(), e);
        // The tracker brackets the step alone, so the events of this frame have been routed by the
        // time BeforeFrame runs.
        tracker.BeforeFrame();
        w().Step(kFrame, realSeconds);
        tracker.AfterFrame(w());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Everything sent between two Frames is handled together by the next one, ahead of its world
    // step.
    void Send(WindowEvent e) { win.InjectEvent(e); }
    // Button 1 is the one that clicks and steers; OtherMouseButtonsDoNotSteer passes 3 to show
    // that another is ignored.
    void Pointer(WindowEventType type, int id, Vec2 at, bool touch, int button = 1) {
        WindowEvent e;
        e.type = type;
        e.pointerId = id;
        e.position = at;
        e.isTouch = touch;
        e.button = button;
        Send(e);
    }
    void Key(const std::string& name, bool down = true) {
        WindowEvent e;
        e.type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        e.key = name;
        Send(e);
    }
    // Both edges arrive within one frame, so the key is already up when the world steps. A test
    // that needs a held key sends Key(name, true), runs frames, and sends the release itself.
    void Tap(const std::string& key) {
        Key(key, true);
        Key(key, false);
    }
    // Sends one edge, unlike Tap. The cases that press a, b or start send no release, so those
    // buttons have to act on the press.
    void Pad(const std::string& control, bool down = true) {
        WindowEvent e;
        e.type = down ? WindowEventType::GamepadButtonDown : WindowEventType::GamepadButtonUp;
        e.control = control;
        Send(e);
    }
    // The two axes are separate events, but both are queued before a frame runs, so no step sees
    // half of the new position. Full forward is Stick(0, -1), and letting go has to be sent as
    // Stick(0, 0).
    void Stick(float x, float y) {  // as the pad reports it: y grows downwards
        WindowEvent e;
        e.type = WindowEventType::GamepadAxis;
        e.control = "leftx";
        e.value = x;
        Send(e);
        e.control = "lefty";
        e.value = y;
        Send(e);
    }
    // For events that carry nothing but their type, such as FocusLost, Minimised or
    // GamepadRemoved.
    void Plain(WindowEventType type) {
        WindowEvent e;
        e.type = type;
        Send(e);
    }
    // The id chooses the device: the default is the mouse, any other id is a finger. Press and
    // release go in separate frames, so the world steps once with the pointer down and once after
    // the lift, and no pointer is left held.
    void Click(Vec2 at, int id = kMouseWindowPointer) {
        bool touch = id != kMouseWindowPointer;
        Pointer(WindowEventType::PointerDown, id, at, touch);
        Frame();
        Pointer(WindowEventType::PointerUp, id, at, touch);
        Frame();
    }
    // The game's play area in the window: all of it, or its portrait middle in a landscape one.
    PlayArea Area() {
        PixelSize d = win.DrawableSize();
        // In the 1280 by 720 window the area starts at x 370, as a test below asserts; centred,
        // that leaves 1280 - 2 * 370 = 540 pixels of width for the game.
        return PlayAreaFor(d.width, d.height, RenderDef{}.maxAspect);
    }
    // Where an element is in the window (the UI is laid out in the play area).
    Vec2 CentreOf(const std::string& path) {
        GameObject* go = w().Find(path);
        // An ASSERT needs a function returning void, so a missing element is recorded as a failure
        // here and the zero vector goes back to the caller; the test carries on and a click would
        // land in the window's corner.
        EXPECT_NE(go, nullptr) << path;
        return go ? GetScreenCenter(*go) + Vec2{float(Area().x), float(Area().y)} : Vec2{};
    }
    // The size of the whole window, not of the play area; the two differ in a landscape window.
    Vec2 Size() {
        PixelSize d = win.DrawableSize();
        return {float(d.width), float(d.height)};
    }
    // Starts the level with a tap in an empty part of the main page.
    void StartLevel() {
        // Measured within the play area so that it works at any window size: (108, 432) in the 540
        // by 960 window. The click is complete when it returns, which leaves the joystick free for
        // the test's own press.
        Click({float(Area().x) + float(Area().width) * 0.2f, float(Area().y) + float(Area().height) * 0.45f});
        ASSERT_TRUE(GameManager::Instance()->isGameStart);
        Frames(5);
    }
    Vec3 PlayerAt() { return Player::Instance()->transform().position(); }
    // Positive y is forward, that is up the screen, the opposite sign to window positions and to
    // the pad's raw values.
    Vec2 Axes() { return InputAxesInstance().Axes(); }
    bool Paused() {
        PauseMenu* pm = PauseMenu::Instance();
        return pm && pm->isPaused;
    }
    // Parents count too: a button whose panel is switched off is not visible even if the button
    // itself is on. A path that finds nothing also gives false, so keep paths exact where false is
    // the expected answer.
    bool Visible(const std::string& path) {
        GameObject* go = w().Find(path);
        return go && go->activeInHierarchy();
    }

    // Declared first and so destroyed last: the window, the input router and the tracker are gone
    // before the world is.
    std::unique_ptr<havoc_test::TestWorld> tw;
    Window win;
    WindowInput input;
    AttemptTracker tracker{0};
};

// --- A press reaches the joystick --------------------------------------------------------------

struct DragCase {
    const char* name;
    int width, height;
    float x, y;  // where the press lands, as fractions of the window
    bool finger;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for the parameter
// instead of its raw bytes. It has to stay in the same namespace as the type. The other case types
// have one for the same reason.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

// Replaces the default SetUp, so the world is opened once, at the size of the case.
class PressAndDrag : public WindowedGame, public ::testing::WithParamInterface<DragCase> {
    void SetUp() override { Open(GetParam().width, GetParam().height); }
};

// The press is placed by fractions of the window, not of the play area. The landscape case lands
// at x 1216, to the right of the portrait area that ends at 910, and is expected to steer as well.
TEST_P(PressAndDrag, APressAnywhereInThePlayAreaSteersThePlayer) {
    const DragCase& c = GetParam();
    StartLevel();
    int id = c.finger ? 1 : kMouseWindowPointer;
    Vec2 at{Size().x * c.x, Size().y * c.y};
    Vec3 before = PlayerAt();
    Pointer(WindowEventType::PointerDown, id, at, c.finger);
    // A tenth of the window's short side: 54 pixels at 540 by 960, 153.6 on the tablet size. The
    // resize test checks the joystick's own radius by the same proportion, 108 for 1080.
    float radius = std::min(Size().x, Size().y) * 0.1f;
    for (int i = 1; i <= 10; ++i) {
        // Ten equal moves, one per frame, as a real drag arrives. Window y grows downwards, so
        // subtracting drags up; the last move is a full radius from the press.
        Pointer(WindowEventType::PointerMove, id, {at.x, at.y - radius * float(i) / 10}, c.finger);
        Frame();
    }
    EXPECT_TRUE(InputAxesInstance().Joystick().IsHeld());
    EXPECT_NEAR(Axes().y, 1.0f, 0.01f) << "dragged up by the joystick's radius: full forward";
    EXPECT_NEAR(Axes().x, 0.0f, 0.01f);
    // The drag's ten frames count towards the distance too, since the position before was taken
    // ahead of the press.
    Frames(90);
    Vec3 after = PlayerAt();
    EXPECT_GT(after.z - before.z, 1.5f) << "a second of full forward walks the player up the screen";
    EXPECT_LT(std::fabs(after.x - before.x), 0.3f);
    Pointer(WindowEventType::PointerUp, id, {at.x, at.y - radius}, c.finger);
    // The player gets five frames to come to rest before the position is sampled; the third of a
    // second after that must then show almost no movement.
    Frames(5);
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld());
    Vec3 stopped = PlayerAt();
    Frames(30);
    EXPECT_LT((PlayerAt() - stopped).Length(), 0.05f) << "lifting the finger stops the player";
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// FingerUnderTheMoneyBox presses at (459, 57.6) and drags up 54 pixels, which ends at y 3.6, still
// inside the window; a higher start would leave it.
INSTANTIATE_TEST_SUITE_P(Window, PressAndDrag,
                         ::testing::Values(DragCase{"MouseInTheMiddle", 540, 960, 0.5f, 0.6f, false},
                                           DragCase{"FingerNearTheBottomLeft", 540, 960, 0.08f, 0.92f, true},
                                           DragCase{"FingerUnderTheMoneyBox", 540, 960, 0.85f, 0.06f, true},
                                           DragCase{"MouseOnATallPhone", 1080, 2340, 0.5f, 0.75f, false},
                                           DragCase{"FingerOnATablet", 1536, 2048, 0.3f, 0.5f, true},
                                           DragCase{"MouseInALandscapeWindow", 1280, 720, 0.95f, 0.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single frame after the event must be enough for the joystick to take over both the new area
// and the new radius.
TEST_F(WindowedGame, ThePlayAreaFollowsAResize) {
    StartLevel();
    WindowEvent resize;
    resize.type = WindowEventType::Resized;
    resize.width = 1080;
    resize.height = 1920;
    Send(resize);
    Frame();
    ScreenRect area = InputAxesInstance().Joystick().Def().playArea;
    EXPECT_EQ(area.width, 1080);
    EXPECT_EQ(area.height, 1920);
    EXPECT_FLOAT_EQ(InputAxesInstance().Joystick().Def().radius, 108) << "the stick grows with the short side";
    // A press where the old window ended steers.
    Pointer(WindowEventType::PointerDown, 1, {900, 1500}, true);
    // 108 pixels to the right, exactly the new radius, hence a full push on x. With the old radius
    // of 54 this would read 1 too; the radius itself is checked above.
    Pointer(WindowEventType::PointerMove, 1, {1008, 1500}, true);
    Frame();
    EXPECT_NEAR(Axes().x, 1.0f, 0.01f);
}

// The widget under the finger at the moment of the press decides who owns that finger until it
// lifts, so dragging off the button must not turn into steering.
TEST_F(WindowedGame, APressOnAButtonIsAButtonPressNeverASteer) {
    StartLevel();
    Vec2 pause = CentreOf("/Canvas/InGame/PauseButton");
    Pointer(WindowEventType::PointerDown, 1, pause, true);
    // The diagonal is about 57 pixels, more than the 54-pixel radius, so a joystick that had
    // wrongly taken this finger would show a full push.
    Pointer(WindowEventType::PointerMove, 1, {pause.x + 40, pause.y - 40}, true);
    Frame();
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld());
    EXPECT_EQ(Axes(), (Vec2{0, 0}));
    Pointer(WindowEventType::PointerUp, 1, {pause.x + 200, pause.y + 300}, true);  // released off it: no click
    Frame();
    EXPECT_FALSE(Paused());
    Click(pause, 2);
    EXPECT_TRUE(Paused()) << "a click on the HUD's pause button pauses";
}

// The move is 100 pixels, well past the radius, so a zero result cannot come from a drag that was
// too short.
TEST_F(WindowedGame, OtherMouseButtonsDoNotSteer) {
    StartLevel();
    Pointer(WindowEventType::PointerDown, kMouseWindowPointer, {270, 600}, false, 3);
    Pointer(WindowEventType::PointerMove, kMouseWindowPointer, {270, 500}, false, 3);
    Frame();
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld());
}

// Follows three fingers: the first keeps the stick whatever the others do, the second wanders over
// the play area without effect, and the third presses the pause button while the first is still
// down.
TEST_F(WindowedGame, TheFirstFingerSteersAndASecondOnePressesButtonsMeanwhile) {
    StartLevel();
    Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
    // 30 of the 54-pixel radius is a little over half a push, which the bound of 0.5 below relies
    // on.
    Pointer(WindowEventType::PointerMove, 1, {300, 600}, true);
    Frame();
    Vec2 steering = Axes();
    ASSERT_GT(steering.x, 0.5f);
    // A second finger lands, drags and lifts elsewhere in the play area: the stick is untouched.
    Pointer(WindowEventType::PointerDown, 2, {100, 300}, true);
    Frame();
    Pointer(WindowEventType::PointerMove, 2, {150, 200}, true);
    Frame();
    // Compared exactly: the first finger did not move, so the axes must be the very same values,
    // not merely close ones.
    EXPECT_EQ(Axes(), steering);
    Pointer(WindowEventType::PointerUp, 2, {150, 200}, true);
    Frame();
    EXPECT_EQ(Axes(), steering);
    EXPECT_TRUE(InputAxesInstance().Joystick().IsHeld());
    // The first finger crosses a button: it still steers.
    Vec2 pause = CentreOf("/Canvas/InGame/PauseButton");
    // Now 30 pixels below where the finger landed and no longer to its right, so the push turns
    // from right to down.
    Pointer(WindowEventType::PointerMove, 1, {270, 630}, true);
    Frame();
    EXPECT_LT(Axes().y, -0.5f);
    // A second finger presses a button while the first steers.
    Click(pause, 3);
    EXPECT_TRUE(Paused());
    // Pausing has already let go of the stick, so this late lift of a finger that no longer steers
    // must leave everything at rest.
    Pointer(WindowEventType::PointerUp, 1, {270, 630}, true);
    Frame();
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld());
    EXPECT_EQ(Axes(), (Vec2{0, 0}));
}

// --- The main page ---------------------------------------------------------------------------

struct StartCase {
    const char* name;
    void (*press)(WindowedGame&);
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The helpers are protected in the base, so the lambdas of the cases, which are outside the class,
// can call just the ones republished here. A case that needs another helper needs another using
// line. The static_cast in the lambdas is valid because TEST_P objects derive from this class.
class MainPageStart : public WindowedGame, public ::testing::WithParamInterface<StartCase> {
public:
    using WindowedGame::Click;
    using WindowedGame::Frames;
    using WindowedGame::Pad;
    using WindowedGame::Pointer;
    using WindowedGame::Size;
    using WindowedGame::Tap;
};

TEST_P(MainPageStart, StartsPlay) {
    // Both conditions are checked before the input, so that a level which had already started
    // could not pass for one that the input started.
    ASSERT_FALSE(GameManager::Instance()->isGameStart);
    ASSERT_TRUE(Visible("/Canvas/MainPage/TapToStart")) << "the pulsing prompt is there";
    GetParam().press(*this);
    Frames(2);
    EXPECT_TRUE(GameManager::Instance()->isGameStart);
    EXPECT_FALSE(Visible("/Canvas/MainPage"));
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld()) << "the starting tap is not a steer";
}

INSTANTIATE_TEST_SUITE_P(
    Window, MainPageStart,
    ::testing::Values(StartCase{"TapNearTheTop",
                                [](WindowedGame& g) {
                                    // A finger in the corner, far from the prompt's text: the page
                                    // as a whole takes the tap.
                                    static_cast<MainPageStart&>(g).Click({30, 30}, 1);
                                }},
                      StartCase{"ClickBesideTheTitle",
                                [](WindowedGame& g) {
                                    auto& m = static_cast<MainPageStart&>(g);
                                    // No id is given, so this one is the mouse, at (270, 480) in
                                    // the default window.
                                    m.Click({m.Size().x * 0.5f, m.Size().y * 0.5f});
                                }},
                      StartCase{"TapJustAboveTheSettings",
                                [](WindowedGame& g) {
                                    auto& m = static_cast<MainPageStart&>(g);
                                    m.Click({m.Size().x * 0.5f, m.Size().y * 0.8f}, 4);
                                }},
                      StartCase{"APressHeldForASecond",
                                [](WindowedGame& g) {
                                    auto& m = static_cast<MainPageStart&>(g);
                                    m.Pointer(WindowEventType::PointerDown, 2, {100, 250}, true);
                                    // The page must accept a press however long it lasts, and the
                                    // lift 10 pixels away on both axes still counts as the same
                                    // tap.
                                    m.Frames(90);
                                    m.Pointer(WindowEventType::PointerUp, 2, {110, 260}, true);
                                }},
                      StartCase{"Enter", [](WindowedGame& g) { static_cast<MainPageStart&>(g).Tap("Return"); }},
                      StartCase{"Space", [](WindowedGame& g) { static_cast<MainPageStart&>(g).Tap("Space"); }},
                      StartCase{"GamepadA", [](WindowedGame& g) { static_cast<MainPageStart&>(g).Pad("a"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The page starts play on a tap almost anywhere, so a tap on one of its buttons has to be consumed
// by the button and must not reach the page as well.
TEST_F(WindowedGame, TheSettingsButtonsKeepTheirTapsOnTheMainPage) {
    ASSERT_TRUE(AudioManager::Instance()->isPlayMusic);
    Click(CentreOf("/Canvas/MainPage/Settings/SoundOn"), 1);
    EXPECT_FALSE(AudioManager::Instance()->isPlayMusic) << "the sound switch was pressed";
    EXPECT_FALSE(GameManager::Instance()->isGameStart) << "and play did not start";
}

TEST_F(WindowedGame, InALandscapeWindowTheButtonsAreWhereTheyAreDrawn) {
    // The game shows in the window's portrait middle: a click lands on what is drawn under it.
    Open(1280, 720);
    ASSERT_EQ(Area().x, 370);
    ASSERT_TRUE(AudioManager::Instance()->isPlayMusic);
    Vec2 sound = CentreOf("/Canvas/MainPage/Settings/SoundOn");
    // CentreOf adds the area's left edge of 370; taking it off again gives the plain layout
    // position, where a press would hit the switch if the routing forgot the offset.
    Click({sound.x - float(Area().x), sound.y}, 1);  // where the switch would be without the offset
    EXPECT_TRUE(AudioManager::Instance()->isPlayMusic) << "beside the play area: no switch there";
    Click(sound, 1);
    EXPECT_FALSE(AudioManager::Instance()->isPlayMusic) << "the sound switch was pressed";
    // Holds for both clicks: the one beside the play area did not start the level either.
    EXPECT_FALSE(GameManager::Instance()->isGameStart);
}

// --- Focus -----------------------------------------------------------------------------------

TEST_F(WindowedGame, ArrowsMoveAVisibleFocusBetweenTheMainPageButtons) {
    EventSystem* es = EventSystem::Current(w());
    ASSERT_NE(es, nullptr);
    Tap("Down");
    Frame();
    ASSERT_NE(es->selected(), nullptr);
    EXPECT_EQ(es->selected()->name, "TapToStart") << "the first key shows the focus on the prompt";
    EXPECT_TRUE(es->FocusVisible());
    Tap("Down");
    Frame();
    std::string row = es->selected()->name;
    EXPECT_EQ(es->selected()->transform().parent()->gameObject().name, "Settings") << row;
    // Along the row and back.
    std::vector<std::string> seen{row};
    // More presses than the row needs. Once the focus is at the end, the name repeats and is not
    // added, so the last entry is where Right stops.
    for (int i = 0; i < 6; ++i) {
        Tap("Right");
        Frame();
        if (seen.back() != es->selected()->name) seen.push_back(es->selected()->name);
    }
    EXPECT_EQ(seen.back(), "MoreGames") << "Right ends at the last button of the row";
    Tap("Left");
    Frame();
    EXPECT_EQ(es->selected()->name, "RateUs");
    Tap("Up");
    Frame();
    EXPECT_EQ(es->selected()->name, "TapToStart");
    EXPECT_FALSE(GameManager::Instance()->isGameStart) << "moving the focus presses nothing";

    // The focused button is drawn with a rim, just before the button itself (a nine-sliced
    // button's rim is nine pieces too: together they are larger than the button).
    GameObject* focused = es->selected();
    // Laid out at the same size Frame uses, so the quads and the button's rectangle are in the
    // same coordinates and can be compared.
    UiDrawList list = BuildUiDrawList(w(), float(Area().width), float(Area().height));
    ScreenRect button = GetScreenRect(*focused);
    // Indices into the command list, which is the drawing order; -1 means not found yet.
    int rim = -1, own = -1;
    // The bounds start inside out, so the first gold quad sets all four sides and later ones can
    // only widen them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const UiDrawCommand& c = list.commands[i];
        // The kind is tested first because c.index refers to list.quads only for a Quad command.
        // Quads of other elements are skipped by their source.
        if (c.kind != UiDrawKind::Quad || list.quads[c.index].source != focused) continue;
        const UiQuad& q = list.quads[c.index];
        // The rim is recognised by its colour: strong red and green with little blue.
        bool gold = q.color.r > 0.9f && q.color.g > 0.7f && q.color.b < 0.3f;
        if (gold) {
            if (rim < 0) rim = int(i);
            x0 = std::min(x0, q.rect.x), y0 = std::min(y0, q.rect.y);
            x1 = std::max(x1, q.rect.x + q.rect.width), y1 = std::max(y1, q.rect.y + q.rect.height);
        } else if (own < 0) {
            own = int(i);
        }
    }
    EXPECT_GE(rim, 0) << "a gold rim";
    EXPECT_GT(x1 - x0, button.width + 4) << "larger than the button";
    EXPECT_GT(y1 - y0, button.height + 4);
    // If the button's own quad were not found, own would still be -1 and this would fail, so the
    // check cannot pass by accident.
    EXPECT_LT(rim, own) << "drawn under the button, so it frames it";

    // A pointer press hides the key focus again.
    Click({10, 10}, 1);
    EXPECT_FALSE(es->FocusVisible());
}

// Switching the sound swaps one button object for another. Without handing the focus on, the
// selected button would be hidden and a second Enter would not switch the sound back.
TEST_F(WindowedGame, EnterPressesTheFocusedButtonAndTheFocusStaysOnTheSwitch) {
    EventSystem* es = EventSystem::Current(w());
    // Both presses are handled in a single frame: the first shows the focus on the prompt, the
    // second moves it into the settings.
    Tap("Down");
    Tap("Down");
    Frame();
    // To the left end of the row, then up to the switches' row.
    for (int i = 0; i < 8 && es->selected()->name != "SoundOn"; ++i) {
        Tap(i < 4 ? "Left" : "Up");
        Frame();
    }
    ASSERT_EQ(es->selected()->name, "SoundOn");
    Tap("Return");
    Frame();
    Frame();
    EXPECT_FALSE(AudioManager::Instance()->isPlayMusic);
    ASSERT_NE(es->selected(), nullptr);
    EXPECT_EQ(es->selected()->name, "SoundOff") << "the off button took the on button's place and its focus";
    Tap("Return");
    Frames(2);
    EXPECT_TRUE(AudioManager::Instance()->isPlayMusic);
    EXPECT_EQ(es->selected()->name, "SoundOn");
    EXPECT_FALSE(GameManager::Instance()->isGameStart);
}

// The same arrow key has two jobs, chosen by the screen: it moves the focus in menus and steers
// during play. The player must move and the focus must stay hidden.
TEST_F(WindowedGame, WhileALevelIsPlayedTheArrowsSteerInsteadOfMovingTheFocus) {
    StartLevel();
    Vec3 before = PlayerAt();
    Key("Up", true);
    Frames(60);
    Key("Up", false);
    Frames(20);
    EXPECT_GT(PlayerAt().z - before.z, 1.0f);
    EXPECT_FALSE(EventSystem::Current(w())->FocusVisible());
}

// The press is handled while a menu shows and the release while the level runs. The key's state
// has to follow the key through that change, or the player would keep walking with nothing held.
TEST_F(WindowedGame, AKeyHeldAcrossAChangeOfScreenIsNotStuck) {
    Key("Up", true);  // on the main page: moves the focus
    Frame();
    Tap("Return");  // starts the level
    Frames(3);
    ASSERT_TRUE(GameManager::Instance()->isGameStart);
    Key("Up", false);
    Frames(30);
    EXPECT_EQ(Axes(), (Vec2{0, 0}));
}

TEST_F(WindowedGame, TheDpadAndTheStickMoveTheFocusInMenusAndAPresses) {
    EventSystem* es = EventSystem::Current(w());
    Pad("dpdown");
    Pad("dpdown", false);
    Frame();
    ASSERT_NE(es->selected(), nullptr);
    EXPECT_EQ(es->selected()->name, "TapToStart");
    // 0.9 on the axis counts as one press of a direction, like a tap on the d-pad.
    Stick(0, 0.9f);  // pushed down (the pad's y grows downwards)
    Frame();
    std::string row = es->selected()->name;
    EXPECT_EQ(es->selected()->transform().parent()->gameObject().name, "Settings") << row;
    Stick(0, 1.0f);  // still held: the focus moves once
    Frame();
    EXPECT_EQ(es->selected()->name, row);
    // Goes straight from down to right without passing through the centre; the change of direction
    // alone is a new move.
    Stick(0.9f, 0);
    Frame();
    EXPECT_NE(es->selected()->name, row) << "the stick to the right moves along the row";
    // Back up, a row at a time, to the prompt above the settings.
    for (int i = 0; i < 3 && es->selected()->name != "TapToStart"; ++i) {
        Stick(0, 0);
        Frame();
        Stick(0, -0.9f);
        Frame();
    }
    EXPECT_EQ(es->selected()->name, "TapToStart");
    Stick(0, 0);
    Pad("a");
    Frames(2);
    EXPECT_TRUE(GameManager::Instance()->isGameStart);
}

TEST_F(WindowedGame, EnterOnTheGameOverPanelPressesRetry) {
    StartLevel();
    // Called directly, so the test does not have to play the level until it is lost.
    UIManager::Instance()->OnGameOver();
    Frames(30);
    // Counted before Enter because the scene was already loaded at the start; what matters is
    // exactly one load more.
    int loads = w().SceneLoadCount();
    std::vector<std::string> targets;
    for (GameObject* go : EventSystem::Current(w())->FocusTargets()) targets.push_back(go->name);
    EXPECT_EQ(targets, std::vector<std::string>{"RetryButton"}) << "the panel covers the HUD's pause button";
    // No arrow key comes first: the panel has to give its button the focus by itself.
    Tap("Return");
    Frames(2);
    EXPECT_EQ(w().SceneLoadCount(), loads + 1) << "Retry reloads the level";
}

// The function steers for about a second; reported is the name the attempt's report must give for
// the input.
struct DeviceCase {
    const char* name;
    void (*steer)(WindowedGame&);
    const char* reported;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class SteeringDevice : public WindowedGame, public ::testing::WithParamInterface<DeviceCase> {
public:
    using WindowedGame::Frames;
    using WindowedGame::Key;
    using WindowedGame::Pointer;
    using WindowedGame::Stick;
};

TEST_P(SteeringDevice, TheReportNamesTheDeviceThatSteeredMost) {
    StartLevel();
    // A little of the keyboard first, then mostly the device of the case.
    Key("D", true);
    Frames(20);
    Key("D", false);
    GetParam().steer(*this);
    // Closes the attempt while the level is still running; otherwise there would be no finished
    // report to read.
    tracker.FinishOpen(w());
    ASSERT_FALSE(tracker.reports().empty());
    EXPECT_EQ(tracker.reports().back().input, GetParam().reported);
    EXPECT_GT(tracker.reports().back().playerPathM, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Window, SteeringDevice,
    ::testing::Values(DeviceCase{"Finger",
                                 [](WindowedGame& g) {
                                     auto& d = static_cast<SteeringDevice&>(g);
                                     // 50 pixels of the 54-pixel radius, a nearly full push
                                     // forward.
                                     d.Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
                                     d.Pointer(WindowEventType::PointerMove, 1, {270, 550}, true);
                                     d.Frames(90);
                                     d.Pointer(WindowEventType::PointerUp, 1, {270, 550}, true);
                                     d.Frames(2);
                                 },
                                 "touch"},
                      DeviceCase{"Mouse",
                                 [](WindowedGame& g) {
                                     auto& d = static_cast<SteeringDevice&>(g);
                                     // The same gesture as the finger's, at the same points. Only
                                     // the id and the touch flag differ, so the report has to take
                                     // the device from the event.
                                     d.Pointer(WindowEventType::PointerDown, kMouseWindowPointer, {270, 600}, false);
                                     d.Pointer(WindowEventType::PointerMove, kMouseWindowPointer, {270, 550}, false);
                                     d.Frames(90);
                                     d.Pointer(WindowEventType::PointerUp, kMouseWindowPointer, {270, 550}, false);
                                     d.Frames(2);
                                 },
                                 "mouse"},
                      DeviceCase{"Gamepad",
                                 [](WindowedGame& g) {
                                     auto& d = static_cast<SteeringDevice&>(g);
                                     // Up on the pad is negative y, so this is full forward. A
                                     // stick has no release event; it is let go by reporting zero
                                     // below.
                                     d.Stick(0, -1);
                                     d.Frames(90);
                                     d.Stick(0, 0);
                                     d.Frames(2);
                                 },
                                 "gamepad"},
                      DeviceCase{"Keyboard",
                                 [](WindowedGame& g) {
                                     auto& d = static_cast<SteeringDevice&>(g);
                                     d.Key("W", true);
                                     d.Frames(90);
                                     d.Key("W", false);
                                     d.Frames(2);
                                 },
                                 "keyboard"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Pause -----------------------------------------------------------------------------------

struct PauseCase {
    const char* name;
    void (*pause)(WindowedGame&);
    void (*resume)(WindowedGame&);
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PauseAndResume : public WindowedGame, public ::testing::WithParamInterface<PauseCase> {
public:
    using WindowedGame::CentreOf;
    using WindowedGame::Click;
    using WindowedGame::Pad;
    using WindowedGame::Plain;
    using WindowedGame::Tap;
};

// Pauses in the middle of a drag, the hardest moment: the steering finger is still on the glass,
// its lift comes while the game is frozen, and another finger then drags across the overlay.
TEST_P(PauseAndResume, FreezesTheGameUnderTheOverlayAndGoesOnWhereItStopped) {
    StartLevel();
    // Walking, with a guard and a visitor on their rounds.
    Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
    Pointer(WindowEventType::PointerMove, 1, {270, 560}, true);
    Frames(30);
    GetParam().pause(*this);
    Frame();
    ASSERT_TRUE(Paused());
    EXPECT_TRUE(Visible("/Canvas/Pause"));
    EXPECT_EQ(w().time().timeScale, 0);
    EXPECT_TRUE(audio_listener::paused());
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld()) << "the steering finger is let go";
    // Sampled after the pause has taken hold, because the player was walking until then.
    Vec3 at = PlayerAt();
    double gameTime = w().time().time;
    Pointer(WindowEventType::PointerUp, 1, {270, 560}, true);
    Pointer(WindowEventType::PointerDown, 5, {270, 900}, true);  // presses on the overlay do not steer
    // 100 pixels, which would be a full push if the overlay let it through.
    Pointer(WindowEventType::PointerMove, 5, {270, 800}, true);
    Frames(120);
    // Exact equality is intended here and for the clock below: with a time scale of 0, 120 steps
    // may not move either of them at all.
    EXPECT_EQ(PlayerAt(), at);
    EXPECT_EQ(w().time().time, gameTime);
    EXPECT_FALSE(InputAxesInstance().Joystick().IsHeld());
    // Lifted before resuming, so that no finger is on the screen when play goes on.
    Pointer(WindowEventType::PointerUp, 5, {270, 800}, true);
    Frame();
    GetParam().resume(*this);
    Frame();
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Visible("/Canvas/Pause"));
    EXPECT_EQ(w().time().timeScale, 1);
    EXPECT_FALSE(audio_listener::paused());
    Frames(30);
    EXPECT_GT(w().time().time, gameTime);
}

// Shared by the three cases that resume with the button. It looks up the button's position when it
// is called, that is with the overlay up, and uses a finger id that the test body does not use.
void ClickResume(WindowedGame& g) {
    static_cast<PauseAndResume&>(g).Click(static_cast<PauseAndResume&>(g).CentreOf("/Canvas/Pause/Box/ResumeButton"),
                                          7);
}

// Enter and the gamepad's a resume through the focused Resume button, while Escape, P and b act
// without it. The focus and minimise cases are resumed by hand, because regaining the window must
// not do it.
INSTANTIATE_TEST_SUITE_P(
    Window, PauseAndResume,
    ::testing::Values(
        PauseCase{"EscapeThenEscape", [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Tap("Escape"); },
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Tap("Escape"); }},
        PauseCase{"PThenP", [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Tap("P"); },
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Tap("P"); }},
        PauseCase{"EscapeThenEnterOnResume", [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Tap("Escape"); },
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Tap("Return"); }},
        PauseCase{"GamepadStartThenB", [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Pad("start"); },
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Pad("b"); }},
        PauseCase{"GamepadStartThenA", [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Pad("start"); },
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Pad("a"); }},
        PauseCase{"PauseButtonThenResumeButton",
                  [](WindowedGame& g) {
                      auto& p = static_cast<PauseAndResume&>(g);
                      p.Click(p.CentreOf("/Canvas/InGame/PauseButton"), 6);
                  },
                  ClickResume},
        PauseCase{"FocusLostThenResumeButton",
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Plain(WindowEventType::FocusLost); },
                  ClickResume},
        PauseCase{"MinimisedThenResumeButton",
                  [](WindowedGame& g) { static_cast<PauseAndResume&>(g).Plain(WindowEventType::Minimised); },
                  ClickResume}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowedGame, RegainingTheFocusNeverUndoesAPauseOrAMute) {
    StartLevel();
    Tap("Escape");  // the player pauses
    Frame();
    ASSERT_TRUE(Paused());
    // ... and mutes on the overlay.
    Click(CentreOf("/Canvas/Pause/Box/SoundOn"), 1);
    ASSERT_FALSE(AudioManager::Instance()->isPlayMusic);
    EXPECT_TRUE(Visible("/Canvas/Pause/Box/SoundOff"));
    // The events come in the order a real window would send them, with frames between, so each is
    // checked by itself and its name is printed with a failure.
    for (WindowEventType t : {WindowEventType::FocusLost, WindowEventType::FocusGained, WindowEventType::Minimised,
                              WindowEventType::Restored}) {
        Plain(t);
        Frames(3);
        EXPECT_TRUE(Paused()) << WindowEventTypeName(t);
        EXPECT_EQ(w().time().timeScale, 0) << WindowEventTypeName(t);
    }
    Click(CentreOf("/Canvas/Pause/Box/ResumeButton"), 1);
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(AudioManager::Instance()->isPlayMusic) << "the mute stays";
    EXPECT_EQ(audio_listener::volume(), 0.0f);
}

// The switches appear on two screens, each with an on and an off button. The test changes one
// setting on the main page and expects it on the overlay, then changes it back on the overlay and
// expects it on the main page.
TEST_F(WindowedGame, ThePauseOverlaysSwitchesShowTheSwitchesAsTheyStand) {
    Click(CentreOf("/Canvas/MainPage/Settings/VibrationOn"), 1);  // vibration off on the main page
    ASSERT_FALSE(AudioManager::Instance()->isVibration);
    StartLevel();
    Tap("Escape");
    Frames(2);
    EXPECT_TRUE(Visible("/Canvas/Pause/Box/SoundOn"));
    EXPECT_FALSE(Visible("/Canvas/Pause/Box/SoundOff"));
    EXPECT_FALSE(Visible("/Canvas/Pause/Box/VibrationOn"));
    EXPECT_TRUE(Visible("/Canvas/Pause/Box/VibrationOff"));
    Click(CentreOf("/Canvas/Pause/Box/VibrationOff"), 1);
    EXPECT_TRUE(AudioManager::Instance()->isVibration);
    EXPECT_TRUE(Visible("/Canvas/Pause/Box/VibrationOn"));
    // One switch, two screens: the main page's pair shows it on as well.
    auto& mainPair = AudioManager::Instance()->vibrationButtons;
    ASSERT_EQ(mainPair.size(), 2u);
    EXPECT_TRUE(mainPair[0]->activeSelf());
    EXPECT_FALSE(mainPair[1]->activeSelf());
}

TEST_F(WindowedGame, TheKeyFocusOpensOnResumeAndStaysOnTheOverlay) {
    StartLevel();
    Tap("Escape");
    Frame();
    EventSystem* es = EventSystem::Current(w());
    ASSERT_NE(es->selected(), nullptr);
    EXPECT_EQ(es->selected()->name, "ResumeButton");
    EXPECT_TRUE(es->FocusVisible());
    std::vector<std::string> reachable;
    for (GameObject* go : es->FocusTargets()) reachable.push_back(go->name);
    // The vector comparison fixes the order as well as the content. The off buttons are missing
    // because both switches are on, which leaves their off halves hidden.
    EXPECT_EQ(reachable, (std::vector<std::string>{"ResumeButton", "SoundOn", "VibrationOn"}))
        << "the HUD's pause button under the overlay cannot take the focus";
}

// --- Bad input -------------------------------------------------------------------------------

struct BadCase {
    const char* name;
    void (*events)(WindowedGame&);
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public WindowedGame, public ::testing::WithParamInterface<BadCase> {
public:
    using WindowedGame::Frame;
    using WindowedGame::Frames;
    using WindowedGame::Plain;
    using WindowedGame::Pointer;
    using WindowedGame::Send;
    using WindowedGame::Stick;
    using WindowedGame::Tap;
};

// Each case ends in the same checks: hardly any logging, the stick at rest, the player standing
// still, and a new press that steers normally. The last one shows that the odd events left no
// finger registered as the owner of the stick.
TEST_P(BadInput, NoCrashNoStuckStickOneLogLineAtMost) {
    StartLevel();
    // Created after the level has started, so that lines logged during loading do not count
    // towards the limit of one.
    LogCapture logs;
    GetParam().events(*this);
    Frames(5);
    EXPECT_LE(logs.Lines().size(), 1u) << (logs.Lines().empty() ? "" : logs.Lines().front().text);
    // Whatever happened, the game is back in hand: resumed if it paused, every finger up.
    if (Paused()) PauseMenu::Instance()->Resume();
    // Undoes the one-pixel window, and brings the radius back to 54, which the press below depends
    // on; for the other cases it repeats the current size.
    WindowEvent restore;
    restore.type = WindowEventType::Resized;
    restore.width = 540;
    restore.height = 960;
    Send(restore);
    Frames(3);
    EXPECT_EQ(Axes(), (Vec2{0, 0})) << "no stick is left pushed";
    Vec3 at = PlayerAt();
    Frames(30);
    EXPECT_LT((PlayerAt() - at).Length(), 0.05f) << "the player stands";
    // And a fresh press still steers.
    Pointer(WindowEventType::PointerDown, 9, {270, 600}, true);
    // 54 pixels to the right is exactly one radius, so x must read 1.
    Pointer(WindowEventType::PointerMove, 9, {324, 600}, true);
    Frame();
    EXPECT_NEAR(Axes().x, 1.0f, 0.01f);
    Pointer(WindowEventType::PointerUp, 9, {324, 600}, true);
    Frame();
}

// Each ordered comparison with NaN is false, so a check written as below the minimum or above the
// maximum lets it pass; the cases below exercise that.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Window, BadInput,
    ::testing::Values(
        BadCase{"PressesOutsideTheWindow",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    // Just outside, far to the right, and two positions so large that arithmetic
                    // on them loses single pixels. Each press and each lift gets its own frame.
                    for (Vec2 p : {Vec2{-40, -40}, Vec2{5000, 300}, Vec2{270, 1e9f}, Vec2{-1e9f, -1e9f}}) {
                        b.Pointer(WindowEventType::PointerDown, 1, p, true);
                        b.Frame();
                        b.Pointer(WindowEventType::PointerUp, 1, p, true);
                        b.Frame();
                    }
                }},
        BadCase{"ADragThatLeavesTheWindowAndLiftsOutside",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    b.Pointer(WindowEventType::PointerDown, kMouseWindowPointer, {270, 600}, false);
                    // The mouse ends far outside at the top left and is released there; the lift
                    // must count although it is not over the window.
                    b.Pointer(WindowEventType::PointerMove, kMouseWindowPointer, {-300, -2000}, false);
                    b.Frames(10);
                    b.Pointer(WindowEventType::PointerUp, kMouseWindowPointer, {-300, -2000}, false);
                }},
        BadCase{"PositionsThatAreNotNumbers",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    // One finger is bad from its first contact, the other lands properly and turns
                    // bad while it steers. They lift in the reverse order, so neither lift may
                    // depend on its position.
                    b.Pointer(WindowEventType::PointerDown, 1, {kNaN, 100}, true);
                    b.Pointer(WindowEventType::PointerDown, 2, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerMove, 2, {kNaN, kNaN}, true);
                    b.Frame();
                    b.Pointer(WindowEventType::PointerUp, 2, {kNaN, kNaN}, true);
                    b.Pointer(WindowEventType::PointerUp, 1, {kNaN, 100}, true);
                }},
        BadCase{"UnknownFingerIds",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    // Moves and lifts for pointers that were not pressed, one of them with a
                    // negative id, must not create a finger.
                    b.Pointer(WindowEventType::PointerMove, 77, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerUp, 78, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerMove, -5, {100, 100}, true);
                    b.Frame();
                }},
        BadCase{"AFingerLiftedTwice",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    b.Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerMove, 1, {270, 550}, true);
                    b.Frames(10);
                    b.Pointer(WindowEventType::PointerUp, 1, {270, 550}, true);
                    b.Frame();
                    // Two more lifts for a finger that has already gone, both in the same frame.
                    b.Pointer(WindowEventType::PointerUp, 1, {270, 550}, true);
                    b.Pointer(WindowEventType::PointerUp, 1, {270, 550}, true);
                }},
        BadCase{"AFingerPressedTwiceWithoutALift",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    b.Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerMove, 1, {270, 550}, true);
                    b.Frame();
                    // The second press arrives as if the lift had been lost. One lift follows for
                    // the two presses, and it has to be enough to free the stick.
                    b.Pointer(WindowEventType::PointerDown, 1, {100, 700}, true);
                    b.Frame();
                    b.Pointer(WindowEventType::PointerUp, 1, {100, 700}, true);
                }},
        BadCase{"AGamepadUnpluggedMidDrag",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    b.Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
                    b.Stick(0.9f, -0.9f);
                    b.Frames(10);
                    // No axis event brings the stick back to the centre, so the removal itself has
                    // to clear the 0.9 it last reported. The finger stays down through it and
                    // lifts later.
                    b.Plain(WindowEventType::GamepadRemoved);
                    b.Frames(3);
                    b.Pointer(WindowEventType::PointerUp, 1, {270, 600}, true);
                }},
        BadCase{"AStickReportingNonsense",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    // Not a number on x, and on y a value far beyond the usual range of -1 to 1.
                    b.Stick(kNaN, 7.0f);
                    b.Frames(3);
                    b.Stick(0, 0);
                }},
        BadCase{"AWindowResizedToOnePixelMidDrag",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    b.Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerMove, 1, {270, 550}, true);
                    b.Frame();
                    WindowEvent tiny;
                    tiny.type = WindowEventType::Resized;
                    // A tenth of the short side is now 0.1 pixel, so anything divided by the
                    // radius or by the window's size is put to the test, with one finger still
                    // down from the old size.
                    tiny.width = tiny.height = 1;
                    b.Send(tiny);
                    b.Frames(5);
                    b.Pointer(WindowEventType::PointerMove, 1, {0.5f, 0.2f}, true);
                    b.Pointer(WindowEventType::PointerDown, 2, {0, 0}, true);
                    b.Frames(5);
                    b.Pointer(WindowEventType::PointerUp, 2, {0, 0}, true);
                    b.Pointer(WindowEventType::PointerUp, 1, {0.5f, 0.2f}, true);
                }},
        BadCase{"MinimisedForAnHour",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    b.Pointer(WindowEventType::PointerDown, 1, {270, 600}, true);
                    b.Pointer(WindowEventType::PointerMove, 1, {270, 550}, true);
                    b.Frame();
                    b.Plain(WindowEventType::Minimised);
                    // Only the real time is an hour; the game's step is still one kFrame, so a
                    // jump could come only from code that reads the real time.
                    b.Frame(3600.0f);  // the process slept for an hour
                    b.Frames(3);
                    b.Plain(WindowEventType::Restored);
                    b.Plain(WindowEventType::FocusGained);
                    // Queued together with Restored and FocusGained, so the test body's first
                    // frame handles all three, and the lift meets a stick that the pause has
                    // already let go.
                    b.Pointer(WindowEventType::PointerUp, 1, {270, 550}, true);  // the finger's lift arrives late
                }},
        BadCase{"KeysReleasedThatWereNeverPressed",
                [](WindowedGame& g) {
                    auto& b = static_cast<BadInput&>(g);
                    WindowEvent up;
                    up.type = WindowEventType::KeyUp;
                    // An empty name and two bytes that are not valid UTF-8 stand beside real keys;
                    // releasing Escape without a press must not upset the game either.
                    for (const char* k : {"W", "Up", "Escape", "", "\xff\xfe"}) {
                        up.key = k;
                        b.Send(up);
                    }
                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
