// The result screen as a level's content holds it (tests/fixtures/hud/scenes/result_screen.json),
// driven through the UI: the panel shows when the player escapes, and its continue button saves
// the progress and reloads the level.
#include "flow/GameManager.h"
#include "game/ui/hud_fixture.h"
#include "platform/ui/ui.h"
#include "ui/LevelComplete.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

class ResultScreen : public hud_test::Fixture {
protected:
    // Uses the hud fixture content in place of the default, since the scene under test lives
    // there.
    ResultScreen() : hud_test::Fixture(havoc_test::FixtureDir("hud")) {}
    // Both progress values are stored before the scene loads. The counter is kept one above the
    // index, and the continue button must advance the two together.
    void Load(int levelIndex) {
        prefs::SetInt("LevelManager", levelIndex);
        prefs::SetInt("LevelCounter", levelIndex + 1);
        ASSERT_TRUE(world().LoadSceneFile("scenes/result_screen.json"))
            << (world().LastLoadErrors().empty() ? "" : world().LastLoadErrors()[0]);
        // Tap aims at an element's screen centre, so rectangles must have been laid out for a
        // window size first.
        LayoutUi(world(), 1080, 1920);
    }
    // A press and a release of the same pointer at the same spot, which the UI takes as a click.
    void Tap(GameObject& go) {
        Vec2 c = GetScreenCenter(go);
        InputEvent e;
        e.kind = InputEventKind::Pointer;
        e.pointer = {PointerPhase::Down, 1, c};
        DispatchUiEvent(world(), e);
        e.pointer.phase = PointerPhase::Up;
        DispatchUiEvent(world(), e);
    }
    int Lit() {
        int n = 0;
        for (const char* s : {"Star1", "Star2", "Star3"})
            n += world().Find(std::string("/Canvas/LevelCompletePanel/Box/Stars/") + s)->GetComponent<Image>()->color ==
                 Color::White();
        return n;
    }
};

TEST_F(ResultScreen, OneDamageEventLaterInTheGameLightsOneStarAndContinueSavesAndReloads) {
    Load(3);
    w->Frames(2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "LevelComplete"), 0) << "the content is complete";
    UIManager::Instance()->LevelComplete();
    // At index 3 one damage event gives a 0.5 s fill after the 1.5 s wait, so the bar rests by 2.0
    // s. The button is due at 3.0 s, which the further second below reaches.
    w->Seconds(2.1);
    auto* lc = world().FindObjectOfType<LevelComplete>();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->_Slider->value(), 0.33f);
    EXPECT_EQ(lc->totalDamageText->text, "25000");
    EXPECT_EQ(Lit(), 1);
    GameObject* button = lc->continueButton.Get();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Path(), "Canvas/LevelCompletePanel/Box/Continue");
    EXPECT_FALSE(button->activeSelf());
    w->Seconds(1.0);
    ASSERT_TRUE(button->activeInHierarchy());
    // Taken before the tap, because the reload is checked only after the next frame while the
    // saved progress is checked at once.
    int loads = world().SceneLoadCount();
    Tap(*button);
    EXPECT_EQ(prefs::GetInt("LevelManager"), 4);
    EXPECT_EQ(prefs::GetInt("LevelCounter"), 5);
    w->Frames(1);
    EXPECT_EQ(world().SceneLoadCount(), loads + 1) << "the level reloads";
}

TEST_F(ResultScreen, TheTutorialLevelsAlwaysFillTheBar) {
    Load(1);
    UIManager::Instance()->LevelComplete();
    // Long enough for a full 1.5 s fill, which ends 3.0 s after the panel shows.
    w->Seconds(3.1);
    EXPECT_EQ(Lit(), 3);
    EXPECT_EQ(world().FindObjectOfType<LevelComplete>()->_Slider->value(), 1.0f);
}

}  // namespace
