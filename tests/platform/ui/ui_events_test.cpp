/*
 * Sends presses, moves, releases and key strokes to a UI scene and checks who receives them. Input
 * goes through the world's current event system, which finds the topmost element, tracks fingers
 * separately and runs the operations named in the scene. A probe component records those
 * operations as text, so a test can compare the exact calls and their order. Down, Move, Up and
 * Stroke also return whether the UI consumed the input, which is what decides if the game gets to
 * see it.
 */
#include "platform/ui/ui_test_support.h"

using namespace engine;

// Adds a way to make buttons in code, for tests that need overlapping elements the HUD does not
// have.
class Events : public ui_test::UiFixture {
protected:
    // A button made in code under the canvas, counting its clicks.
    Button* MakeButton(const std::string& name, Vec2 anchored, Vec2 size, int* clicks, Transform* parent = nullptr) {
        // Without a parent the button goes under the object named Canvas, so a scene with one has
        // to be loaded first. As a new last child it lies on top of its siblings.
        GameObject* go = world->CreateObject(name, parent ? parent : &Find("Canvas")->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(anchored);
        // The image gives the button an area that a press can hit.
        go->AddComponent<Image>();
        auto* b = go->AddComponent<Button>();
        // The counter is kept by pointer and must live for as long as the button can be clicked.
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
};

// Both operations come from the scene's data, not from code. Mute's call carries an argument,
// which the probe writes after the colon.
TEST_F(Events, AClickCallsTheNamedOperationOnItsTarget) {
    LoadHud();
    Tap("/Canvas/Play");
    Tap("/Canvas/Mute");
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Ping", "Take:false"}));
}

// The label is a child of the button and has no click of its own, so the press is handed up to the
// nearest parent that takes it.
TEST_F(Events, TheLabelOnTopOfAButtonPassesTheClickToTheButton) {
    LoadHud();
    Vec2 c = GetScreenCenter(*Find("/Canvas/Play"));
    EXPECT_EQ(System().RaycastTop(c), Find("/Canvas/Play/Label")) << "the label is hit first";
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Ping"}));
}

TEST_F(Events, AClickNeedsPressAndReleaseOnTheSameElement) {
    LoadHud();
    Vec2 play = GetScreenCenter(*Find("/Canvas/Play"));
    Vec2 mute = GetScreenCenter(*Find("/Canvas/Mute"));
    Vec2 empty{540, 1000};
    // The rest of the test relies on this point being free of UI, so it is checked first.
    ASSERT_EQ(System().RaycastTop(empty), nullptr);

    Down(play);
    Up(mute);
    Down(empty);
    Up(play);
    EXPECT_TRUE(Probe().calls.empty()) << "press on one, release on another is no click";

    // Wandering off and back before letting go still clicks.
    Down(play);
    Move(empty);
    Move(play);
    Up(play);
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Ping"}));
}

// The veil is drawn last and so lies over the button. Its raycastTarget flag alone decides whether
// the press reaches what is below; the count staying at 1 after the second tap shows that it was
// stopped.
TEST_F(Events, AGraphicThatIsNotARaycastTargetDoesNotBlock) {
    LoadHud();
    auto* veil = Find("/Canvas/Veil")->GetComponent<Image>();
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls.size(), 1u) << "the veil covers the screen but lets presses through";
    veil->raycastTarget = true;
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls.size(), 1u) << "a blocking veil takes the press";
}

TEST_F(Events, TheTopmostElementWins) {
    LoadHud();
    int under = 0, over = 0;
    Button* a = MakeButton("Under", {0, 0}, {300, 300}, &under);
    MakeButton("Over", {100, 0}, {300, 300}, &over);
    // The buttons were only just created, so a layout is run before a screen position is read from
    // them.
    LayoutUi(*world);
    // Over sits 100 to the right of Under and both are 300 wide. A point 100 right of Under's
    // centre is thus the centre of Over and still 50 inside Under's edge.
    Vec2 shared = GetScreenCenter(a->gameObject()) + Vec2{100, 0};
    Down(shared);
    Up(shared);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // Later siblings draw on top: moving "Under" last puts it on top.
    a->transform().SetSiblingIndex(a->transform().parent()->childCount() - 1);
    // No layout is run after the reordering: the new sibling order has to count for the next press
    // by itself.
    Down(shared);
    Up(shared);
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);
}

TEST_F(Events, CanvasSortingOrderDecidesBetweenUiRoots) {
    LoadHud();
    GameObject* second = world->CreateObject("Popup");
    auto* canvas = second->AddComponent<Canvas>();
    second->AddComponent<CanvasScaler>();
    int popup = 0;
    // Placed 300 below the middle and 400 by 160 in size, it covers the play button exactly, so
    // the sorting order alone decides who gets the tap.
    MakeButton("Cover", {0, -300}, {400, 160}, &popup, &second->transform());
    canvas->sortingOrder = -1;
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls.size(), 1u);
    EXPECT_EQ(popup, 0) << "a lower sorting order draws below";
    canvas->sortingOrder = 5;
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls.size(), 1u);
    EXPECT_EQ(popup, 1);
}

// A disabled button still consumes the press. Otherwise a tap on it would fall through to the game
// behind and start steering.
TEST_F(Events, ANonInteractableButtonTakesThePressButDoesNothing) {
    LoadHud();
    Find("/Canvas/Play")->GetComponent<Button>()->interactable = false;
    Vec2 c = GetScreenCenter(*Find("/Canvas/Play"));
    EXPECT_TRUE(Down(c));
    EXPECT_TRUE(Up(c));
    EXPECT_TRUE(Probe().calls.empty());
}

// Who owns a finger is settled when it lands and holds until it lifts, wherever it moves in
// between. IsPointerOverUI answers a different question, what lies under the finger now, and so
// may be true for a finger the game owns.
TEST_F(Events, PressesOnTheUiAreConsumedAndOthersReachTheJoystick) {
    LoadHud();
    Vec2 play = GetScreenCenter(*Find("/Canvas/Play"));
    Vec2 empty{540, 1000};
    // A finger that lands on the UI belongs to it until it lifts.
    EXPECT_TRUE(Down(play, 1));
    EXPECT_TRUE(System().IsPointerOverUI(1));
    EXPECT_TRUE(Move(empty, 1));
    EXPECT_TRUE(Up(empty, 1));
    // A finger that lands in the play area steers, even across buttons.
    EXPECT_FALSE(Down(empty, 2));
    EXPECT_FALSE(System().IsPointerOverUI(2));
    EXPECT_FALSE(Move(play, 2));
    EXPECT_TRUE(System().IsPointerOverUI(2)) << "over a button now, though the press is not the UI's";
    EXPECT_FALSE(Up(play, 2));
    EXPECT_TRUE(Probe().calls.empty()) << "neither finger clicked";
}

// Presses are tracked by finger number: the tap by finger 8 neither ends nor takes over the
// steering of finger 7.
TEST_F(Events, AnotherFingerCanTapWhileOneSteers) {
    LoadHud();
    EXPECT_FALSE(Down({540, 1000}, 7));
    Tap("/Canvas/Play", 8);
    EXPECT_FALSE(Move({560, 1010}, 7));
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Ping"}));
}

// Press and release are reported at once, the hold in between when its time is up. That time lies
// between 0.4 and 0.6 seconds here, so the two waits check one side of it each.
TEST_F(Events, PressAndReleaseCallbacksAndAHoldAfterHoldSeconds) {
    LoadHud();
    Vec2 c = GetScreenCenter(*Find("/Canvas/HoldArea"));
    EXPECT_TRUE(Down(c));
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:true"}));
    world.Seconds(0.4);
    EXPECT_EQ(Probe().calls.size(), 1u) << "not yet held long enough";
    world.Seconds(0.2);
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:true", "Hold"}));
    world.Seconds(1.0);
    EXPECT_EQ(Probe().calls.size(), 2u) << "a hold is reported once per press";
    EXPECT_TRUE(Up(c));
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:true", "Hold", "Take:false"}));
}

TEST_F(Events, HoldCountsUnscaledTimeAndNeedsThePointerToStayOver) {
    LoadHud();
    Vec2 c = GetScreenCenter(*Find("/Canvas/HoldArea"));
    world->time().timeScale = 0;  // paused game, settings menu open
    Down(c);
    // Scaled time stands still during these frames, so the hold can only have been counted in
    // unscaled time.
    world.Frames(50);
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:true", "Hold"}));
    Up(c);
    world->time().timeScale = 1;

    // Drops the calls of the first part, so that the list below holds this press alone.
    Probe().calls.clear();
    Down(c);
    Move({540, 1000});
    // The same 0.6 seconds were enough for a hold in the test above, so its absence comes from the
    // finger having left. The release is still reported, though it happens outside the area.
    world.Seconds(0.6);
    Up({540, 1000});
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:true", "Take:false"})) << "moved off before the hold";
}

// Tab steps through the elements that can be used, in drawing order, and passes over the damage
// bar. Reaching the name field also gives it the text focus.
TEST_F(Events, TabSelectsInDrawOrderAndSpaceOrEnterPressesTheSelectedButton) {
    LoadHud();
    EXPECT_TRUE(Stroke("Tab"));
    EXPECT_EQ(System().selected(), Find("/Canvas/Play"));
    EXPECT_TRUE(Stroke("Space"));
    EXPECT_TRUE(Stroke("Tab"));
    EXPECT_EQ(System().selected(), Find("/Canvas/Mute"));
    EXPECT_TRUE(Stroke("Return"));
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Ping", "Take:false"}));
    EXPECT_TRUE(Stroke("Tab"));
    EXPECT_EQ(System().selected(), Find("/Canvas/Name")) << "the damage bar is not interactable";
    EXPECT_NE(System().focusedField(), nullptr);
}

TEST_F(Events, KeysForAHiddenSelectionAreNotConsumed) {
    LoadHud();
    // Selects the play button, the first in tab order, which is then hidden while still selected.
    Stroke("Tab");
    Find("/Canvas/Play")->SetActive(false);
    EXPECT_FALSE(Stroke("Space"));
    EXPECT_FALSE(Stroke("W")) << "movement keys are the game's";
    EXPECT_TRUE(Probe().calls.empty());
}

TEST_F(Events, PressingASelectableSelectsItAndPressingNothingClearsTheSelection) {
    LoadHud();
    Tap("/Canvas/Mute");
    EXPECT_EQ(System().selected(), Find("/Canvas/Mute"));
    Down({540, 1000});
    Up({540, 1000});
    EXPECT_EQ(System().selected(), nullptr);
}

TEST_F(Events, AnOperationNoComponentHasWarnsOnLoadAndOnClickOnce) {
    // Started before the load, because the first warning is given while loading. The misspelt
    // operation does not fail the load.
    LogCapture cap;
    ASSERT_TRUE(world.LoadText(R"({"objects": [
      {"name": "Game", "components": [{"type": "UiProbe"}]},
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}], "children": [
        {"name": "Go", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": {"ref": "/Game"}, "operation": "Pnig"}]}]}]}]})"));
    EXPECT_EQ(cap.Count(LogLevel::Warning, "\"Pnig\""), 1) << "said at load";
    LayoutUi(*world, 1080, 1920);
    Tap("/Canvas/Go");
    Tap("/Canvas/Go");
    // Two taps leave a single line with this text, so a button that is pressed often does not
    // flood the log. The line names the button, since the operation alone would not say where to
    // look.
    EXPECT_EQ(cap.Count(LogLevel::Warning, "onClick calls \"Pnig\""), 1);
    EXPECT_NE(cap.Lines().back().text.find("Canvas/Go"), std::string::npos) << cap.Lines().back().text;
    EXPECT_TRUE(Probe().calls.empty());
}

// The target is destroyed after the scene was loaded, so the call has to notice at click time that
// its object no longer exists, and warn instead of using it.
TEST_F(Events, ACallWhoseTargetIsGoneDoesNothing) {
    LoadHud();
    LogCapture cap;
    world->DestroyImmediate(Find("Game"));
    Tap("/Canvas/Play");
    EXPECT_EQ(cap.Count(LogLevel::Warning, "gone"), 1);
}

TEST_F(Events, ASecondEventSystemIsIgnoredWithAWarning) {
    LoadHud();
    LogCapture cap;
    GameObject* extra = world->CreateObject("EventSystem2");
    auto* es = extra->AddComponent<EventSystem>();
    EXPECT_EQ(cap.Count(LogLevel::Warning, "second EventSystem"), 1);
    EXPECT_NE(EventSystem::Current(*world), es);
    Vec2 c = GetScreenCenter(*Find("/Canvas/Play"));
    PointerEvent down{PointerPhase::Down, 1, c};
    // Called directly on the extra system, as the other presses here go to the current one. It has
    // to refuse a press that lies right on a button.
    EXPECT_FALSE(es->HandlePointer(down)) << "the extra one stays idle";
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls.size(), 1u);
}

TEST_F(Events, ElementsScaledToNothingAreNotHit) {
    LoadHud();
    Find("/Canvas/Play")->transform().SetLocalScale({0, 0, 0});  // a panel that will grow in
    // The centre of the play button at its normal size. The button's label lies there too and must
    // not be hit either.
    Vec2 c{540, 1260};
    EXPECT_FALSE(Down(c));
    Up(c);
    EXPECT_TRUE(Probe().calls.empty());
}

// A press on a button is then left to the game, as if there were no UI at that spot.
TEST_F(Events, WithoutAnEventSystemNothingIsConsumed) {
    LoadHud();
    world->DestroyImmediate(Find("EventSystem"));
    EXPECT_FALSE(Down(GetScreenCenter(*Find("/Canvas/Play"))));
}

TEST_F(Events, CallsWithoutAnArgumentReceiveTheEventsValueAndObjectArgumentsResolve) {
    ASSERT_TRUE(world.LoadText(R"({"objects": [
      {"name": "Game", "components": [{"type": "UiProbe"}]},
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}], "children": [
        {"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [400, 40]},
          {"type": "Slider", "maxValue": 10, "wholeNumbers": true,
           "onValueChanged": [{"target": {"ref": "/Game"}, "operation": "Take"}]}]},
        {"name": "Go", "components": [{"type": "RectTransform", "anchoredPosition": [0, -300]}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": {"ref": "/Game"}, "operation": "Take",
                                          "argument": {"ref": "/Canvas/Bar"}}]}]}]}]})"));
    LayoutUi(*world, 1080, 1920);
    // The slider holds whole numbers, so 3.4 becomes 3. Its call names no argument and therefore
    // receives the new value, while the button's call names the bar and receives that object.
    world->Find("/Canvas/Bar")->GetComponent<Slider>()->SetValue(3.4f);
    Tap("/Canvas/Go");
    EXPECT_EQ(Probe().calls, (std::vector<std::string>{"Take:3.000000", "Take:obj:Bar"}));
}

// The second system is idle while the first exists and has to start working once that one is
// destroyed, without being added again.
TEST_F(Events, WhenTheFirstEventSystemGoesTheNextTakesOver) {
    LoadHud();
    GameObject* extra = world->CreateObject("Backup");
    auto* backup = extra->AddComponent<EventSystem>();
    world->DestroyImmediate(Find("EventSystem"));
    EXPECT_EQ(EventSystem::Current(*world), backup);
    Tap("/Canvas/Play");
    EXPECT_EQ(Probe().calls.size(), 1u);
}

TEST_F(Events, TheWorldLaysTheUiOutEveryFrame) {
    LoadHud();
    auto* slider = Find("/Canvas/Damage")->GetComponent<Slider>();
    // Changes the value without calling the listeners, so what is read below can only come from
    // the layout made during the frame.
    slider->SetValueWithoutNotify(1);
    SetUiScreenSize(*world, 540, 960);
    world.Frames(1);
    // Read straight from the transforms, without asking for a layout.
    Vec3 corners[4];
    RectOf(*Find("/Canvas/Damage/Fill Area/Fill"))->GetWorldCorners(corners);
    // Corners 0 and 2 are opposite each other, so their x distance is the width: the full 600
    // pixel bar on a screen half as wide is 300. The canvas sits at the screen's centre, 540 / 2 =
    // 270.
    EXPECT_NEAR(corners[2].x - corners[0].x, 300, 1e-3) << "the full bar at half size";
    EXPECT_NEAR(Find("Canvas")->transform().position().x, 270, 1e-3);
}
