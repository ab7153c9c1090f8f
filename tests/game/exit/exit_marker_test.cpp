// The open exit reads as the goal: its glow, the arrow at the screen edge while it is out of
// view, the tip that changes with the alarm, and a waiting spot that is never drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "exit/ExitMarker.h"
#include "game_library.h"
#include "platform/scene/render_components.h"
#include "platform/ui/ui.h"
#include "game/props/props_level.h"
#include "ui/PhaseTip.h"

using namespace props_test;
using engine::Vec2;
using engine::Vec3;

namespace {

// SetUp loads a level without a guard, adds the glow, arrow and tip that the marker drives, and
// starts play. Tests then open the door, teleport the player and step frames, comparing the marks
// with the exit's place as the main camera sees it. Screen arithmetic assumes 1080 x 1920
// throughout.
class ExitMarkerTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        LevelLayout layout;
        // The tests teleport the player about and wait; a guard could catch the player and end the
        // level midway.
        layout.guard = false;
        Load(layout);
        lift = gm->_Lift.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use lift
        // unchecked.
        ASSERT_NE(lift, nullptr);
        // The exit's glow, the HUD's arrow and tip, as the shipped content lays them out.
        glow = (*w)->CreateObject("Glow", &lift->transform());
        engine::GameObject* canvas = (*w)->CreateObject("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* hud = (*w)->CreateObject("InGame", &canvas->transform());
        hud->AddComponent<engine::RectTransform>()->StretchToParent();
        arrow = (*w)->CreateObject("ExitArrow", &hud->transform());
        arrow->AddComponent<engine::RectTransform>()->sizeDelta = {120, 120};
        arrow->AddComponent<engine::Image>();
        engine::GameObject* tipObject = (*w)->CreateObject("Tip", &hud->transform());
        tipObject->AddComponent<engine::RectTransform>();
        tip = tipObject->AddComponent<engine::Text>();
        tipObject->AddComponent<PhaseTip>();
        // The marker's references are set before any frame is stepped, so its first update already
        // finds the glow and the arrow.
        marker = lift->gameObject().AddComponent<ExitMarker>();
        marker->glow = glow;
        marker->edgeArrow = arrow;
        // Gives the canvas its size before the first update; the half sizes 540 and 960 in the
        // edge test come from it.
        engine::LayoutUi(**w, 1080, 1920);
        gm->OnTapToStart();
        w->Frames(2);
    }
    // Where the exit's marked point is on screen, 0..1.
    Vec2 ExitOnScreen(bool* ahead = nullptr) {
        Vec2 v;
        // Returns whether the point lies ahead of the camera. A point behind it may still get
        // coordinates, so callers testing for visibility must look at both.
        bool a = engine::Camera::Main(**w)->WorldToViewport(lift->transform().TransformPoint(marker->markPoint),
                                                            1080.f / 1920.f, v);
        if (ahead) *ahead = a;
        return v;
    }

    Lift* lift = nullptr;
    ExitMarker* marker = nullptr;
    engine::GameObject* glow = nullptr;
    engine::GameObject* arrow = nullptr;
    engine::Text* tip = nullptr;
};

TEST_F(ExitMarkerTest, TheShutExitIsNotMarked) {
    w->Seconds(1);
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_EQ(tip->text, "Walk into the glowing zones!");
}

TEST_F(ExitMarkerTest, TheOpenExitGlowsAndTheTipSendsThePlayerThere) {
    lift->OpenDoor();
    w->Frames(1);
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_EQ(tip->text, "Run to the exit!");
    // Confirms that the exit really is in view; without this, a hidden arrow would say nothing
    // about why it is hidden.
    Vec2 at = ExitOnScreen();
    ASSERT_GT(at.x, 0.1f);
    ASSERT_LT(at.x, 0.9f);
    EXPECT_FALSE(arrow->activeSelf()) << "the exit is in view: its glow shows the way";
    // The glow pulses about its own size.
    float lo = 10, hi = 0;
    // The start values 10 and 0 give way to the first sample. 120 frames must cover enough of the
    // pulse to see it swing at least 3 % each way.
    for (int i = 0; i < 120; ++i) {
        w->Frames(1);
        lo = std::min(lo, glow->transform().localScale().x);
        hi = std::max(hi, glow->transform().localScale().x);
    }
    EXPECT_LT(lo, 0.97f);
    EXPECT_GT(hi, 1.03f);
}

TEST_F(ExitMarkerTest, AnExitOutOfViewGetsAnArrowAtTheScreenEdgePointingToIt) {
    lift->OpenDoor();
    struct Spot {
        Vec3 player;
        const char* where;
    } spots[] = {{{25, 0, -25}, "far right and behind"},
                 {{-25, 0, -20}, "far left"},
                 {{5, 0, 25}, "beyond the exit, behind the camera"}};
    for (const Spot& s : spots) {
        Teleport(s.player);
        w->Seconds(0.3);  // the camera follows
        bool ahead = true;
        Vec2 at = ExitOnScreen(&ahead);
        // Out of view means behind the camera or outside 0..1 on either axis. This checks the
        // camera's position before anything is asked of the arrow.
        ASSERT_TRUE(!ahead || at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1)
            << s.where << ": the exit should be out of view";
        ASSERT_TRUE(arrow->activeSelf()) << s.where;
        auto* rt = arrow->GetComponent<engine::RectTransform>();
        Vec2 p = rt->anchoredPosition();
        // On the edge band: as far out as the margin allows on one axis, inside on the other.
        float hx = 540 - marker->edgeMargin, hy = 960 - (p.y > 0 ? marker->topMargin : marker->edgeMargin);
        // The position is measured from the middle of the screen with y upwards, so hx and hy are
        // half the screen less the margin; the top has a margin of its own.
        EXPECT_LE(std::fabs(p.x), hx + 0.5f) << s.where;
        EXPECT_LE(std::fabs(p.y), hy + 0.5f) << s.where;
        // The larger of the two ratios is close to 1 when the arrow touches the band on at least
        // one axis: at (hx, 0) they are 1 and 0.
        EXPECT_GT(std::max(std::fabs(p.x) / hx, std::fabs(p.y) / hy), 0.97f) << s.where << ": at the edge";
        // Turned the way of the exit from the middle of the screen.
        Vec2 d{(at.x - 0.5f) * 1080, (0.5f - at.y) * 1920};
        float want = std::atan2(d.y, d.x) * engine::kRad2Deg;
        float got = arrow->transform().localEulerAngles().z;
        // Compared through DeltaAngle because the same direction can be written as 350 or as -10.
        EXPECT_LT(std::fabs(engine::DeltaAngle(got, want)), 1.0f)
            << s.where << ": arrow at " << got << ", exit at " << want;
        // The arrow's place must lie on the same ray from the middle as its rotation, not just
        // somewhere on the edge.
        EXPECT_LT(std::fabs(engine::DeltaAngle(std::atan2(p.y, p.x) * engine::kRad2Deg, want)), 1.0f) << s.where;
    }
    // Back in view: the arrow goes.
    Teleport({0, 0, 2});
    w->Seconds(0.3);
    EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(ExitMarkerTest, NothingIsMarkedOnceThePlayerIsInOrTheLevelHasEnded) {
    lift->OpenDoor();
    Teleport({0, 0, 6});
    // The player is walked in with scripted input, so isPlayerEnter is set by the lift itself and
    // not by the test.
    engine::input::SetScriptedAxes(0, 1);
    w->Seconds(1.5);
    engine::input::ClearScriptedAxes();
    ASSERT_TRUE(lift->isPlayerEnter);
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FALSE(arrow->activeSelf());
    // Gives the lift time to finish the level after the entry, which the tip's check depends on.
    w->Seconds(1.5);
    ASSERT_TRUE(gm->isLevelComplete);
    EXPECT_FALSE(tip->enabled()) << "the tip does not show under the result screen";
}

TEST_F(ExitMarkerTest, ACaughtPlayerSeesNoMarksAndNoTip) {
    lift->OpenDoor();
    Teleport({25, 0, -25});
    w->Seconds(0.3);
    // The arrow must be showing first, or its absence after the game over would prove nothing.
    ASSERT_TRUE(arrow->activeSelf());
    // Set by hand, as this level has no guard to do the catching; one frame must be enough for all
    // three marks to go.
    gm->isGameOver = true;
    w->Frames(1);
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FALSE(tip->enabled());
}

// The shipped levels: every exit is marked, and its waiting spot draws nothing.
TEST(ShippedExits, AreMarkedAndTheirWaitingSpotIsNeverDrawn) {
    // This test has no fixture, so it starts the platform, registers the game's types and installs
    // the systems itself, all before the scene is loaded.
    engine::StartPlatform({true, ""});
    RegisterGameTypes();
    havoc_test::TestWorld tw(havoc_test::ContentDir());
    engine::InstallEngineSystems(*tw);
    ASSERT_TRUE(tw->LoadSceneNow(0)) << tw->LastLoadErrors().front();
    auto lifts = tw->FindObjectsOfType<Lift>(true);
    // Also keeps the loop below from passing with nothing to check.
    ASSERT_GE(lifts.size(), 12u) << "one exit a level";
    for (Lift* lift : lifts) {
        const std::string path = lift->gameObject().Path();
        ASSERT_TRUE(lift->exitSpot) << path;
        // Asking for the base Renderer over the whole subtree catches a drawn child of any kind,
        // not just a mesh on the spot itself.
        EXPECT_TRUE(lift->exitSpot->GetComponentsInChildren<engine::Renderer>(true).empty())
            << path << ": guards wait at the exit spot; nothing there may look like the goal";
        auto* marker = lift->gameObject().GetComponent<ExitMarker>();
        ASSERT_NE(marker, nullptr) << path;
        ASSERT_TRUE(marker->glow) << path;
        EXPECT_FALSE(marker->glow->GetComponentsInChildren<engine::Renderer>(true).empty())
            << path << ": a visible glow";
        ASSERT_TRUE(marker->edgeArrow) << path;
        // All levels share the one arrow on the HUD, so every marker must point to this same path.
        EXPECT_EQ(marker->edgeArrow->Path(), "Canvas/InGame/ExitArrow") << path;
    }
}

}  // namespace
