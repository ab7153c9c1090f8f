/*
 * Runs the level-complete panel through its timed sequence and checks bar, money figure, stars,
 * sounds and continue button at chosen moments. Build loads the managers and assembles an inactive
 * panel, Show activates it and notes the time, and RunUntil steps frames to a time counted from
 * there; they must be called in that order. Other tests call the update methods by hand, to pin
 * rounding and star thresholds without waiting for the tweens.
 */
#include <cmath>

#include "audio/AudioManager.h"
#include "flow/GameManager.h"
#include "game/ui/hud_fixture.h"
#include "ui/LevelComplete.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

// The comboStar list supplies a clip per star: the tests hear ComboStar1, 2 and 3 in turn,
// although the ComboStar sound itself names only the first.
const char* kManagers = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "HUD", "components": [{"type": "UIManager"}]},
  {"name": "Audio", "components": [{"type": "AudioManager",
    "comboStar": ["ComboStar1", "ComboStar2", "ComboStar3"],
    "sounds": [
      {"name": "LevelComplete", "clip": "LevelComplete"},
      {"name": "Fill", "clip": "Fill"},
      {"name": "ComboStar", "clip": "ComboStar1"}]}]}
]})";

class LevelCompleteScreen : public hud_test::Fixture {
protected:
    // The managers for a level index, a damage count and a money count; the panel is built
    // inactive, as the level's content holds it until the player escapes.
    void Build(int levelIndex, int damage, int money, int starCount = 3) {
        // The index is stored before the managers load, so it is already there when they start up.
        // The counters below have to wait, because UIManager exists only after the load.
        prefs::SetInt("LevelManager", levelIndex);
        ASSERT_TRUE(w->LoadText(kManagers)) << world().LastLoadErrors()[0];
        UIManager::Instance()->damageCounter = damage;
        UIManager::Instance()->moneyCounter = money;
        panel = UiObject("LevelCompletePanel", nullptr, false);
        lc = panel->AddComponent<LevelComplete>();
        GameObject* box = UiObject("Box", panel);
        lc->bg = box;
        GameObject* bar = UiObject("Bar", box);
        slider = bar->AddComponent<Slider>();
        lc->_Slider = slider;
        // A count below three leaves the list short, which is how the missing-star warning is
        // provoked.
        for (int i = 0; i < starCount; ++i) {
            Image* star = UiObject("Star" + std::to_string(i), box)->AddComponent<Image>();
            lc->stars.emplace_back(star);
        }
        text = Label("Damage", box);
        // A marker that shows later whether the sequence ever wrote to this label.
        text->text = "?";
        lc->totalDamageText = text;
        button = UiObject("Continue", box);
        button->SetActive(false);
        lc->continueButton = button;
        w->Frames(1);
        // Reading the played sounds also empties the list, so sounds from the set-up do not show
        // up in a test's first check.
        Played();
    }
    // Activates the panel; its first frame (t = 0 of the sequence) runs in the next step.
    void Show() {
        panel->SetActive(true);
        w->Frames(1);
        start = world().time().time;
    }
    // Steps whole frames, so it may stop up to one frame after t. The 1e-9 keeps a rounding
    // shortfall in the summed time from costing an extra frame.
    void RunUntil(double t) {
        while (world().time().time - start + 1e-9 < t) w->Frames(1);
    }
    // A star counts as lit only when it is exactly white. Emptied references are skipped, since
    // some tests clear one.
    int LitStars() const {
        int n = 0;
        for (auto& s : lc->stars)
            if (s && s->color == Color::White()) ++n;
        return n;
    }

    GameObject* panel = nullptr;
    LevelComplete* lc = nullptr;
    Slider* slider = nullptr;
    Text* text = nullptr;
    GameObject* button = nullptr;
    // World time just after the panel's first frame. RunUntil measures from here.
    double start = 0;
};

// Inputs and expected results for one row: the part of the bar that fills, the seconds it takes
// and the stars lit at the end.
struct ShareCase {
    int levelIndex;
    int damage;
    float share;
    float time;
    int stars;
};

TEST_F(LevelCompleteScreen, ShareDurationAndStarsFollowLevelAndDamageCount) {
    // The damage count shortens the bar only at later levels: index 3 with damage 1 fills 0.33 in
    // 0.5 s, while index 0 with damage 1 fills it whole in 1.5 s. A count of 0, or of 3 and more,
    // also gives the full bar.
    const ShareCase cases[] = {
        {0, 1, 1.0f, 1.5f, 3}, {1, 2, 1.0f, 1.5f, 3}, {3, 1, 0.33f, 0.5f, 1}, {3, 2, 0.66f, 1.0f, 2},
        {3, 0, 1.0f, 1.5f, 3}, {2, 3, 1.0f, 1.5f, 3}, {4, 7, 1.0f, 1.5f, 3},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE("level index " + std::to_string(c.levelIndex) + ", damage " + std::to_string(c.damage));
        LevelComplete::Share s = LevelComplete::ShareFor(c.levelIndex, c.damage);
        EXPECT_EQ(s.totalDamage, c.share);
        EXPECT_EQ(s.time, c.time);
    }
    // The whole sequence for the cases that differ: the bar ends at its share when the count
    // ends, 1.5 s + time after the panel shows, with the stars the share passes.
    for (const ShareCase& c : {cases[0], cases[2], cases[3], cases[4]}) {
        SCOPED_TRACE("level index " + std::to_string(c.levelIndex) + ", damage " + std::to_string(c.damage));
        // The old world is destroyed before the next is made, so two sets of managers never exist
        // together. The new world then needs its engine systems installed again.
        w.reset();
        w = std::make_unique<havoc_test::TestWorld>();
        InstallEngineSystems(world());
        Build(c.levelIndex, c.damage, 10);
        Show();
        EXPECT_EQ(lc->totalDamage, c.share);
        EXPECT_EQ(lc->duration(), c.time);
        // Brackets the end of the fill. For index 3 with damage 1 that is 1.5 + 0.5 = 2.0 s: still
        // short at 1.95, exactly at the share by 2.03.
        RunUntil(1.5 + c.time - 0.05);
        EXPECT_LT(slider->value(), c.share);
        RunUntil(1.5 + c.time + 0.03);
        EXPECT_EQ(slider->value(), c.share);
        EXPECT_EQ(text->text, "10000");
        // Late enough for the longest case, whose fill ends at 1.5 + 1.5 = 3.0 s.
        RunUntil(3.2);
        EXPECT_EQ(LitStars(), c.stars);
    }
}

TEST_F(LevelCompleteScreen, TimelineOfTheSequence) {
    Build(3, 2, 25);
    Show();
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(LitStars(), 0);
    for (auto& s : lc->stars) EXPECT_EQ(s->color, Color::Black());
    EXPECT_LT(lc->bg->transform().localScale().x, 0.1f) << "the box starts at scale 0";
    EXPECT_EQ(Played(), std::vector<std::string>{"LevelComplete"});

    RunUntil(1.02);
    EXPECT_EQ(lc->bg->transform().localScale(), (Vec3{1, 1, 1})) << "the bounce ends at full size by t = 1";
    // 1.45 and 1.55 lie either side of the 1.5 s wait: silence and a zero figure before it, the
    // fill sound and a moving bar after it.
    RunUntil(1.45);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(text->text, "0");
    RunUntil(1.55);
    EXPECT_EQ(Played(), std::vector<std::string>{"Fill"});
    EXPECT_GT(slider->value(), 0);

    RunUntil(2.95);
    // The bar stops at 0.66 for this case, but the figure is not scaled by that share: 25 becomes
    // 25000.
    EXPECT_EQ(text->text, "25000") << "the figure counts up to the money count in full";
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(Played(), (std::vector<std::string>{"ComboStar1", "ComboStar2"}));
    // The button appears at 3 s by its own schedule, not when the fill ends, which here is already
    // at 2.5 s.
    RunUntil(3.02);
    EXPECT_TRUE(button->activeSelf());
}

TEST_F(LevelCompleteScreen, NoMoneyKeepsTheFigureAtZero) {
    Build(5, 0, 0);
    Show();
    for (double t = 0.5; t < 3.2; t += 0.5) {
        RunUntil(t);
        EXPECT_EQ(text->text, "0") << t;
    }
}

TEST_F(LevelCompleteScreen, DamageFigureIsTruncatedThousands) {
    Build(0, 0, 0);
    // The value times 1000 is cut toward zero: 12.3456 gives 12345 and -0.0015 gives -1. A result
    // too large for an int is held at 2147483647, as 1e7 shows.
    struct Case {
        float value;
        const char* figure;
    } cases[] = {
        {25.0f, "25000"},    {0.0255f, "25"},  {0.0019f, "1"},       {0.0009f, "0"},
        {12.3456f, "12345"}, {-0.0015f, "-1"}, {1e7f, "2147483647"},
    };
    for (const Case& c : cases) {
        lc->UpdateDamageText(c.value);
        EXPECT_EQ(text->text, c.figure) << c.value;
    }
}

TEST_F(LevelCompleteScreen, StarMarksAreStrictAndInDoublePrecision) {
    Build(0, 0, 0);
    Show();  // the stars go dark; the bar's own tween waits 1.5 s
    Played();
    // 0.33f is 0.33000001..., above the double mark 0.33; the float just below it is not.
    lc->UpdateSlider(std::nextafter(0.33f, 0.0f));
    EXPECT_EQ(LitStars(), 0);
    lc->UpdateSlider(0.33f);
    EXPECT_EQ(LitStars(), 1);
    // 0.66f is about 0.66000003, so it too lies just above its double mark, and its lower
    // neighbour lies below.
    lc->UpdateSlider(std::nextafter(0.66f, 0.0f));
    EXPECT_EQ(LitStars(), 1);
    lc->UpdateSlider(0.66f);
    EXPECT_EQ(LitStars(), 2);
    lc->UpdateSlider(0.99f);
    EXPECT_EQ(LitStars(), 3) << "0.99f is just above 0.99";
    w->Frames(1);
    EXPECT_EQ(Played(), (std::vector<std::string>{"ComboStar1", "ComboStar2", "ComboStar3"}));
}

TEST_F(LevelCompleteScreen, OneStarPerUpdateLowestFirst) {
    Build(0, 0, 0);
    Show();
    Played();
    // 1.0 is past all three marks, yet one call lights one star. The third call lights the last,
    // and the fourth must change nothing.
    lc->UpdateSlider(1.0f);
    EXPECT_EQ(lc->stars[0]->color, Color::White());
    EXPECT_EQ(lc->stars[1]->color, Color::Black());
    EXPECT_EQ(lc->stars[2]->color, Color::Black());
    EXPECT_EQ(world().tweens().CountOn(lc->stars[0]->gameObject()), 1) << "the lit star punches";
    lc->UpdateSlider(1.0f);
    EXPECT_EQ(LitStars(), 2);
    lc->UpdateSlider(1.0f);
    lc->UpdateSlider(1.0f);
    EXPECT_EQ(LitStars(), 3);
    w->Frames(1);
    EXPECT_EQ(Played().size(), 3u) << "a lit star does not light again";
}

TEST_F(LevelCompleteScreen, ALongFrameLightsOnlyTheFirstStar) {
    Build(0, 0, 10);
    Show();
    RunUntil(1.4);
    Played();
    // One long frame carries the bar of a 1.5 s fill from 0 to 0.8.
    world().time().maximumDeltaTime = 2.0f;
    // The step goes from t = 1.4 to 2.7, which is 1.2 s into the 1.5 s fill, hence 0.8. Two marks
    // are passed at once, so the second star has to wait for the next update.
    world().Step(1.3f);
    EXPECT_GT(slider->value(), 0.66f);
    EXPECT_EQ(LitStars(), 1);
    w->Frames(1);
    EXPECT_EQ(LitStars(), 2);
}

TEST_F(LevelCompleteScreen, FewerStarsThanThreeWarnAndTheScreenStillCompletes) {
    Build(0, 0, 7, 2);
    Show();
    EXPECT_EQ(log.Count(LogLevel::Warning, "LevelCompletePanel"), 1) << "the warning names the object";
    EXPECT_TRUE(log.Contains("2 of the 3 stars"));
    RunUntil(3.1);
    EXPECT_EQ(LitStars(), 2);
    EXPECT_EQ(text->text, "7000");
    EXPECT_TRUE(button->activeSelf());
}

TEST_F(LevelCompleteScreen, MissingLabelBarAndStarWarnAndTheScreenStillCompletes) {
    Build(0, 0, 7);
    // The references are emptied after Build and before Show, because the checks for them run once
    // the panel is active.
    lc->totalDamageText.Reset();
    lc->_Slider.Reset();
    lc->stars[1].Reset();
    Show();
    EXPECT_TRUE(log.Contains("totalDamageText is empty"));
    EXPECT_TRUE(log.Contains("_Slider is empty"));
    EXPECT_TRUE(log.Contains("LevelCompletePanel"));
    RunUntil(3.1);
    EXPECT_EQ(lc->stars[0]->color, Color::White());
    EXPECT_EQ(lc->stars[2]->color, Color::White()) << "a missing star is passed over";
    EXPECT_TRUE(button->activeSelf());
    // The Text still exists but the component no longer refers to it, so the marker from Build
    // must survive.
    EXPECT_EQ(text->text, "?");
}

}  // namespace
