/*
 * Checks where UI elements end up on screen, from anchors, offsets, pivots and the canvas scale to
 * tweens that move or scale them. Some tests ask ComputeUiLayout for the rectangles at a given
 * screen size, while others run LayoutUi and read the rectangle or transform back from the
 * objects. Two coordinate systems meet here: anchored positions and offsets are in canvas units
 * with y pointing up, screen rectangles are in pixels with y pointing down from the top. Many
 * expected values are therefore a height minus something, times the scale.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_test_support.h"
#include "support/case_name.h"

using namespace engine;
using ui_test::ExpectRectNear;

class Layout : public ui_test::UiFixture {};

namespace {

// The rectangles are in pixels as x, y, width, height from the top-left corner. At 1440 x 1920 the
// scale is 1440 / 1080 = 4/3, so the 300 unit wide Money becomes 400 pixels and its 40 unit margin
// 160/3. At 1080 x 2340 the scale stays 1 and the extra 420 units of height move the centred Play
// down by 210, from 1180 to 1390, and the bottom-anchored Mute by the full 420.
struct ScreenCase {
    const char* name;
    Vec2 screen;
    ScreenRect topBar, money, play, mute;
};

// Worked out by hand from the fixture: match-width scaling from 1080 x 1920.
const ScreenCase kScreens[] = {
    {"reference", {1080, 1920}, {0, 0, 1080, 200}, {740, 40, 300, 120}, {340, 1180, 400, 160}, {40, 1720, 160, 160}},
    {"half", {540, 960}, {0, 0, 540, 100}, {370, 20, 150, 60}, {170, 590, 200, 80}, {20, 860, 80, 80}},
    {"taller", {1080, 2340}, {0, 0, 1080, 200}, {740, 40, 300, 120}, {340, 1390, 400, 160}, {40, 2140, 160, 160}},
    {"wider",
     {1440, 1920},
     {0, 0, 1440, 800.f / 3},
     {1440 - 160.f / 3 - 400, 160.f / 3, 400, 160},
     {720 - 800.f / 3, 1360 - 320.f / 3, 1600.f / 3, 640.f / 3},
     {160.f / 3, 1920 - 160.f / 3 - 640.f / 3, 640.f / 3, 640.f / 3}},
};

class ScreenSizes : public ui_test::UiFixture, public ::testing::WithParamInterface<ScreenCase> {};

}  // namespace

TEST_P(ScreenSizes, AnchorsPivotAndScalerPlaceEveryElement) {
    const ScreenCase& c = GetParam();
    LoadHud();
    // The size passed here replaces the 1080 x 1920 that LoadHud laid out for.
    UiLayout layout = ComputeUiLayout(*world, c.screen.x, c.screen.y);
    ASSERT_NE(layout.Find("/Canvas/TopBar"), nullptr);
    ExpectRectNear(layout.Find("/Canvas/TopBar")->screenRect, c.topBar, 0.02f, "TopBar");
    ExpectRectNear(layout.Find("/Canvas/TopBar/Money")->screenRect, c.money, 0.02f, "Money");
    // Elements can be found by bare name as well as by full path.
    ExpectRectNear(layout.Find("Play")->screenRect, c.play, 0.02f, "Play");
    ExpectRectNear(layout.Find("Mute")->screenRect, c.mute, 0.02f, "Mute");
}

INSTANTIATE_TEST_SUITE_P(Fixture, ScreenSizes, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Layout, ResizingKeepsAnchoredPositionsAndMovesTheTransform) {
    LoadHud();
    auto* bar = RectOf(*Find("/Canvas/TopBar"));
    auto* mute = RectOf(*Find("/Canvas/Mute"));
    // The transform holds the pivot's place in the parent (whose pivot is its centre).
    EXPECT_EQ(bar->transform().localPosition(), (Vec3{0, 960, 0}));
    // Mute's pivot is its bottom-left corner, 40 units in from the canvas corner: -540 + 40 = -500
    // and -960 + 40 = -920.
    EXPECT_EQ(mute->transform().localPosition(), (Vec3{-500, -920, 0}));
    LayoutUi(*world, 1080, 2340);  // a taller phone: the canvas is 2340 units high
    EXPECT_EQ(bar->transform().localPosition(), (Vec3{0, 1170, 0}));
    // Half of 2340 is 1170, so the corner moves down and the pivot lands at -1170 + 40 = -1130.
    // Only the transform changes; the anchored position is the fixed input.
    EXPECT_EQ(mute->transform().localPosition(), (Vec3{-500, -1130, 0}));
    EXPECT_EQ(bar->anchoredPosition(), (Vec2{0, 0}));
    EXPECT_EQ(mute->anchoredPosition(), (Vec2{40, 40}));
    // Going back to the first size must give the first values exactly, without drift from repeated
    // layouts.
    LayoutUi(*world, 1080, 1920);
    EXPECT_EQ(mute->transform().localPosition(), (Vec3{-500, -920, 0}));
}

TEST_F(Layout, OffsetsSizeAndPivotKeepTheLayoutConsistent) {
    LoadHud();
    GameObject* go = world->CreateObject("Panel", &Find("Canvas")->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->StretchToParent();
    rt->SetOffsetMin({20, 30});
    rt->SetOffsetMax({-40, -50});
    EXPECT_EQ(rt->offsetMin(), (Vec2{20, 30}));
    EXPECT_EQ(rt->offsetMax(), (Vec2{-40, -50}));
    LayoutUi(*world);
    // The top edge comes from the upper offset, 50 below the parent's top, and the left edge from
    // the lower one. The width loses 20 + 40 and the height 30 + 50.
    ExpectRectNear(GetScreenRect(*go), {20, 50, 1080 - 60, 1920 - 80});
    // Changing the pivot keeps the anchored position, so the rectangle moves: its bottom-left
    // corner is now 10 units left of and below the parent's.
    rt->pivot = {0, 0};
    // With the pivot in the middle the anchored position was the mean of the offsets: (20 - 40) /
    // 2 = -10 and (30 - 50) / 2 = -10.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{-10, -10}));
    // The size is still 1020 x 1840. Its bottom is now 10 below the screen's, at 1930, so the top
    // is at 1930 - 1840 = 90.
    ExpectRectNear(GetScreenRect(*go), {-10, 90, 1080 - 60, 1920 - 80}, 0.01f, "shifted by the new pivot");
    // A fixed size with centred anchors.
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->pivot = {0.5f, 0.5f};
    rt->SetSize({256, 512});
    rt->SetAnchoredPosition({0, 296});
    // rect() is relative to the pivot, so a centred pivot puts its corner at minus half the size.
    EXPECT_EQ(rt->rect(), (UiRect{-128, -256, 256, 512}));
    // An anchored y of 296 is upwards, so it is subtracted from the screen's middle: the centre is
    // at 664 and the top at 408.
    ExpectRectNear(GetScreenRect(*go), {540 - 128, 960 - 296 - 256, 256, 512});
}

TEST_F(Layout, ContentOffsetsPlaceAStretchedElement) {
    ASSERT_TRUE(world.LoadText(R"({"objects": [{"name": "C",
      "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
      "children": [{"name": "Inset", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                   "anchorMax": [1, 1], "offsetMin": [10, 10], "offsetMax": [-10, -110]}]}]}]})"));
    UiLayout layout = ComputeUiLayout(*world, 1080, 1920);
    // offsetMin insets the left and bottom edges, offsetMax the right and top ones. The top is
    // therefore 110 down and the height is 1920 - 10 - 110 = 1800.
    ExpectRectNear(layout.Find("Inset")->screenRect, {10, 110, 1060, 1800});
}

TEST_F(Layout, LocalTweensMoveByCanvasUnitsAndScaleAboutThePivot) {
    // Half the reference size gives a scale of 0.5, which keeps canvas units and pixels apart in
    // the checks below.
    LoadHud(540, 960);
    GameObject* play = Find("/Canvas/Play");
    tween::MoveTo(*play, {.x = 100.f, .time = 0.2f, .islocal = true});
    GameObject* mute = Find("/Canvas/Mute");
    // ScaleTo takes its target scale in the position argument.
    tween::ScaleTo(*mute, {.position = Vec3{2, 2, 2}, .time = 0.2f});
    world.Seconds(0.3);
    LayoutUi(*world);
    EXPECT_EQ(RectOf(*play)->anchoredPosition(), (Vec2{100, -300}));
    ExpectRectNear(GetScreenRect(*play), {170 + 50, 590, 200, 80}, 0.01f, "100 canvas units = 50 pixels here");
    // The bottom-left pivot stays at (20, 940) while the size doubles, so the top goes from 860 to
    // 780.
    ExpectRectNear(GetScreenRect(*mute), {20, 860 - 80, 160, 160}, 0.01f, "grows up and right from its corner pivot");
}

TEST_F(Layout, WorldMovesBetweenElementsLandOnTheTarget) {
    LoadHud();
    GameObject* star = Find("/Canvas/Star");
    GameObject* money = Find("/Canvas/TopBar/Money");
    // This easing first pulls back from the target, so the checks wait until the tween has run
    // out.
    tween::MoveTo(*star, {.position = money->transform().position(), .time = 0.3f, .easetype = "easeInBack"});
    world.Seconds(0.35);
    // Money's pivot is its top-right corner.
    Vec2 c = GetScreenCenter(*star);
    // Money's rectangle starts at x 740 and is 300 wide, which puts its right edge at 1040.
    EXPECT_NEAR(c.x, 1040, 0.05);
    EXPECT_NEAR(c.y, 40, 0.05);
}

TEST_F(Layout, PunchScaleReturnsToTheStartingScale) {
    LoadHud();
    GameObject* money = Find("/Canvas/TopBar/Money");
    ScreenRect before = GetScreenRect(*money);
    tween::PunchScale(*money, {.amount = Vec3{1.5f, 1.5f, 0}, .time = 0.2f});
    float widest = 0;
    for (int i = 0; i < 18; ++i) {
        world.Frames(1);
        // The punch swings up and back, so the largest width seen is kept instead of the one at
        // some chosen frame.
        widest = std::max(widest, GetScreenRect(*money).width);
    }
    EXPECT_GT(widest, before.width * 1.2f) << "the bump shows";
    world.Seconds(0.1);
    ExpectRectNear(GetScreenRect(*money), before);
}

struct ScaleCase {
    Vec2 screen;
    ScreenMatchMode mode;
    float match;
    float expect;
};

class CanvasScaleRule : public ::testing::TestWithParam<ScaleCase> {};
// Indexed by the numeric value of the mode, so the order must follow the enumerators of
// ScreenMatchMode.
constexpr const char* kModeNames[] = {"match_width_or_height", "expand", "shrink"};

TEST_P(CanvasScaleRule, Table) {
    const ScaleCase& c = GetParam();
    // For 2160 x 1920 the width ratio is 2 and the height ratio 1. Match 0 takes the width, 1 the
    // height, and 0.5 blends them as powers: the square root of 2, not the average 1.5. Expand
    // takes the smaller ratio and Shrink the larger.
    EXPECT_NEAR(ComputeCanvasScale(c.screen, {1080, 1920}, c.mode, c.match), c.expect, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CanvasScaleRule,
    ::testing::Values(ScaleCase{{1080, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
                      ScaleCase{{540, 960}, ScreenMatchMode::MatchWidthOrHeight, 1, 0.5f},
                      ScaleCase{{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0, 2},
                      ScaleCase{{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 1, 1},
                      ScaleCase{{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.41421356f},
                      ScaleCase{{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 7, 1},  // clamped to 1
                      ScaleCase{{2160, 1920}, ScreenMatchMode::Expand, 0, 1},
                      ScaleCase{{2160, 1920}, ScreenMatchMode::Shrink, 0, 2}),
    [](const auto& info) {
        // The match value is part of the name because several cases differ in nothing else, and
        // test names must be unique.
        return havoc_test::CaseName(info.param.screen.x, "x", info.param.screen.y,
                                    kModeNames[static_cast<int>(info.param.mode)], info.param.match);
    });

TEST_F(Layout, BadScalerSettingsFallBackWithOneWarningNamingTheObject) {
    LogCapture cap;
    ASSERT_TRUE(world.LoadText(R"({"objects": [{"name": "Hud",
      "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [0, 1920]}],
      "children": [{"name": "Box", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}]}]}]})"));
    UiLayout layout = ComputeUiLayout(*world, 540, 960);
    // The scale is 540 / 1080 = 0.5, so the 100 unit box is 50 pixels wide and centred: 270 - 25 =
    // 245 and 480 - 25 = 455.
    ExpectRectNear(layout.Find("Box")->screenRect, {245, 455, 50, 50}, 0.01f, "as with the 1080 x 1920 reference");
    // Laid out a second time to show that the warning is not repeated.
    ComputeUiLayout(*world, 540, 960);
    EXPECT_EQ(cap.Count(LogLevel::Warning, "CanvasScaler Hud"), 1);
}

TEST_F(Layout, DegenerateScreensGiveFiniteRects) {
    LoadHud();
    // An empty, a negative and a not-a-number size, the kinds of input that can turn a scale into
    // infinity or NaN and spread through the tree.
    for (Vec2 s : {Vec2{0, 0}, Vec2{-5, 100}, Vec2{NAN, 1920}}) {
        UiLayout layout = ComputeUiLayout(*world, s.x, s.y);
        for (const UiElement& e : layout.elements()) {
            EXPECT_TRUE(std::isfinite(e.screenRect.x) && std::isfinite(e.screenRect.width)) << e.object->Path();
        }
    }
}
