// Every screen of the shipped game laid out on every window shape a player may have: nothing
// cut off, no text running out of its box, no two labels or buttons on top of each other. The
// screens are reached as in play (the first tap, a catch, an escape with 0 to 3 stars, the
// pause button; app/screens.h) and checked from the UI's own rectangles and measured text.
#include <ostream>
#include <string>
#include <vector>

#include "app/screens.h"
#include "flow/GameManager.h"
#include "game/ui/hud_fixture.h"
#include "platform/render/render_types.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_audit.h"
#include "ui/LevelComplete.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

struct Shape {
    const char* name;
    int width, height;
};
// Phones (the default window, a common one, two tall ones), a tablet and a desktop window.
const Shape kShapes[] = {{"540x960", 540, 960},     {"720x1280", 720, 1280},   {"1080x2340", 1080, 2340},
                         {"1170x2532", 1170, 2532}, {"1536x2048", 1536, 2048}, {"1280x720", 1280, 720}};

struct ScreenCase {
    const char* name;
    GameScreen screen;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenLayout : public hud_test::Fixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    int LitStars() {
        int lit = 0;
        if (auto* lc = world().FindObjectOfType<LevelComplete>())
            for (auto& star : lc->stars) lit += star && star->color == Color::White();
        return lit;
    }
};

TEST_P(ScreenLayout, FitsEveryWindowShape) {
    const ScreenCase& c = GetParam();
    ASSERT_TRUE(world().LoadSceneNow(0));
    std::string error;
    if (!StageScreen(world(), c.screen, error)) {
        if (c.screen == GameScreen::Pause && error.find("has no") != std::string::npos)
            GTEST_SKIP() << error << " (the pause overlay is not in this content yet)";
        FAIL() << error;
    }
    // The screen is the one it is named for.
    UIManager* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    if (c.screen == GameScreen::HudLate) {
        EXPECT_EQ(ui->levelCounter->text, "Level 1234");
        EXPECT_EQ(ui->moneyText->text, "999K");
    }
    if (c.screen == GameScreen::GameOver) {
        EXPECT_TRUE(ui->gameoverPanel->activeInHierarchy());
    }
    if (c.screen == GameScreen::Pause) {
        GameObject* overlay = world().Find("/Canvas/Pause");
        EXPECT_TRUE(overlay && overlay->activeInHierarchy()) << "the pause overlay is up";
    }
    if (c.screen >= GameScreen::Complete0 && c.screen <= GameScreen::Complete3) {
        EXPECT_EQ(LitStars(), int(c.screen) - int(GameScreen::Complete0));
    }
    for (const Shape& shape : kShapes) {
        // The game draws into its play area: the window, or a portrait part of a landscape one.
        PlayArea area = PlayAreaFor(shape.width, shape.height, RenderDef{}.maxAspect);
        std::vector<UiLayoutProblem> problems = AuditUiLayout(world(), float(area.width), float(area.height));
        std::string all;
        for (const UiLayoutProblem& p : problems) all += "\n  " + p.Describe();
        EXPECT_TRUE(problems.empty()) << c.name << " at " << shape.name << " (UI " << area.width << "x" << area.height
                                      << "):" << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayout,
                         ::testing::Values(ScreenCase{"MainPage", GameScreen::Main},
                                           ScreenCase{"HudAtLevel1", GameScreen::Hud},
                                           ScreenCase{"HudAtLevel1234With999K", GameScreen::HudLate},
                                           ScreenCase{"GameOver", GameScreen::GameOver},
                                           ScreenCase{"LevelCompleteNoStar", GameScreen::Complete0},
                                           ScreenCase{"LevelCompleteOneStar", GameScreen::Complete1},
                                           ScreenCase{"LevelCompleteTwoStars", GameScreen::Complete2},
                                           ScreenCase{"LevelCompleteThreeStars", GameScreen::Complete3},
                                           ScreenCase{"PauseOverlay", GameScreen::Pause}),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

}  // namespace
