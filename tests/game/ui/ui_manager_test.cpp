/*
 * Runs the HUD manager in a small world built from JSON text and checks what a player would see
 * and hear. Scene() writes that world; Hud starts the platform, loads the scene, steps one frame
 * and then keeps the UIManager instance, so Load must come before a test uses ui. The tests call
 * the manager's methods directly, step the world by frames or seconds, and read back labels,
 * active flags, scales, positions and audio events. Frame numbers rest on 90 steps a second, so
 * 0.9 s is frame 81.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/audio/audio_device.h"
#include "platform/core/field_codec.h"
#include "platform/scene/services.h"
#include "platform/ui/text.h"
#include "support/test_world.h"
#include "ui/UIManager.h"
#include "support/case_name.h"

using namespace engine;

namespace {

// The arguments are pasted into the JSON as they are: levelType must be a name the loader knows,
// and coins a list of objects, or an empty string for a burst without children.
std::string Scene(const std::string& levelType, bool cloths = false, const std::string& coins = R"(
      {"name": "Coin1", "children": [{"name": "Shine"}]}, {"name": "Coin2"}, {"name": "Hidden", "active": false})") {
    std::string rows;
    // Row order matters: the game over test reaches the looping Spray row as sounds[12], so it
    // must stay the thirteenth. Row 0 is named Row0 and takes no leading comma; the later rows
    // each get one.
    for (int i = 0; i < 13; ++i)
        rows += std::string(i ? "," : "") + R"({"name": ")" +
                (i == 12  ? std::string("Spray")
                 : i == 3 ? "GameOver"
                          : "Row" + std::to_string(i)) +
                R"(", "clip": ")" + (i == 12 ? "Spray" : "Click") + R"(", "loop": )" + (i == 12 ? "true" : "false") +
                "}";
    // The starting state lets changes show: InGame, CoinBG and both ending panels begin inactive,
    // and GameOver begins at half size so its growth to 1 can be measured.
    return R"({"objects": [
      {"name": "GameManager", "components": [{"type": "GameManager", "levels": {"ref": "/Levels"}}]},
      {"name": "Levels", "children": [{"name": "L0", "components": [
        {"type": "LevelManager", "_LevelType": ")" +
           levelType + R"(", "isCloths": )" + (cloths ? "true" : "false") + R"(}]}]},
      {"name": "Audio", "components": [{"type": "AudioManager", "sounds": [)" +
           rows + R"(]}]},
      {"name": "Canvas", "children": [
        {"name": "MainPage", "children": [{"name": "TapToStart"}]},
        {"name": "InGame", "active": false, "children": [
          {"name": "LevelLabel", "components": [{"type": "Text"}]},
          {"name": "CoinBG", "active": false, "children": [
            {"name": "Money", "components": [{"type": "Text"}]}]}]},
        {"name": "Burst", "children": [)" +
           coins + R"(]},
        {"name": "GameOver", "active": false, "scale": 0.5},
        {"name": "Complete", "active": false}]},
      {"name": "UI", "components": [{"type": "UIManager",
        "mainPagePanel": {"ref": "/Canvas/MainPage"}, "tapToStartButton": {"ref": "/Canvas/MainPage/TapToStart"},
        "inGamePanel": {"ref": "/Canvas/InGame"}, "coinBG": {"ref": "/Canvas/InGame/CoinBG"},
        "gameoverPanel": {"ref": "/Canvas/GameOver"}, "levelCompletePanel": {"ref": "/Canvas/Complete"},
        "moneyBurst": {"ref": "/Canvas/Burst"}, "money": {"ref": "/Canvas/InGame/CoinBG/Money"},
        "moneyText": {"ref": "/Canvas/InGame/CoinBG/Money"}, "levelCounter": {"ref": "/Canvas/InGame/LevelLabel"},
        "moneyCounter": 0}]}
    ]})";
}

}  // namespace

class Hud : public ::testing::Test {
protected:
    // The saved level number is written before a scene loads, and the first test expects it back
    // as "Level 4". Types are registered before Load because the scene text names its components
    // by type.
    void SetUp() override {
        StartPlatform({true, ""});
        prefs::SetInt("LevelCounter", 4);
        RegisterGameTypes();
        InstallEngineSystems(*w);
    }
    void Load(const std::string& scene) {
        bool ok = w.LoadText(scene);
        if (!ok)
            for (auto& e : w->LastLoadErrors()) fprintf(stderr, "%s\n", e.c_str());
        ASSERT_TRUE(ok);
        w.Frames(1);
        ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
    }
    GameObject* At(const std::string& path) { return ResolveObjectPath(*w, path, nullptr, nullptr); }
    std::string Label(const std::string& path) { return At(path)->GetComponent<Text>()->text; }
    havoc_test::TestWorld w;
    UIManager* ui = nullptr;
};

TEST_F(Hud, FirstFrameShowsTheLevelNumberTheBareMoneyAndGathersActiveCoins) {
    Load(Scene("Museum"));
    EXPECT_EQ(Label("/Canvas/InGame/LevelLabel"), "Level 4");
    EXPECT_EQ(Label("/Canvas/InGame/CoinBG/Money"), "0");
    // Of the four objects under Burst, Hidden is inactive and left out; Shine is expected at index
    // 1 although it is a child of Coin1.
    ASSERT_EQ(ui->moneyGo.size(), 3u) << "every active descendant, at any depth";
    EXPECT_EQ(ui->moneyGo[1]->gameObject().name, "Shine");
    EXPECT_TRUE(At("/Canvas/InGame/CoinBG")->activeSelf());
    EXPECT_EQ(tween::Count(*At("/Canvas/MainPage/TapToStart")), 1) << "the prompt pulses";
    w.Seconds(0.75);
    EXPECT_NEAR(At("/Canvas/MainPage/TapToStart")->transform().localScale().x, 0.8f, 0.01f) << "down to 0.8";
    w.Seconds(0.75);
    EXPECT_NEAR(At("/Canvas/MainPage/TapToStart")->transform().localScale().x, 1.0f, 0.01f) << "and back";
    // Switched off again because the first frame already turned it on; otherwise the check after
    // the tap would pass without the tap doing anything.
    At("/Canvas/InGame/CoinBG")->SetActive(false);
    GameManager::Instance()->OnTapToStart();
    EXPECT_FALSE(At("/Canvas/MainPage")->activeSelf());
    EXPECT_TRUE(At("/Canvas/InGame")->activeSelf());
    EXPECT_TRUE(At("/Canvas/InGame/CoinBG")->activeSelf()) << "the tap shows the money box";
}

struct Reward {
    const char* type;
    bool cloths;
    int money;
};

class Rewards : public Hud, public ::testing::WithParamInterface<Reward> {};

TEST_P(Rewards, ABurstPaysByLevelTypeAfterPointNineSecondsAndIgnoresOverlaps) {
    // "3" is not the name of a level type, so the scene loads as Museum and the value is forced in
    // afterwards. Such a level pays 0, yet its burst is still counted in damageCounter.
    bool outOfRange = std::string(GetParam().type) == "3";
    Load(Scene(outOfRange ? "Museum" : GetParam().type, GetParam().cloths));
    // Content cannot name a kind that does not exist; an old save or code could still set one.
    if (outOfRange) GameManager::Instance()->_LevelManager->_LevelType = static_cast<LevelType>(3);
    ui->OnAnimateRadialMoney();
    w.Seconds(0.5);
    ui->OnAnimateRadialMoney();  // while the first still plays: not counted
    EXPECT_EQ(ui->moneyCounter, 0);
    // This makes 0.5 + 0.45 = 0.95 s since the first call, just past the payment at 0.9 s.
    w.Seconds(0.45);
    EXPECT_EQ(ui->damageCounter, 1);
    EXPECT_EQ(ui->moneyCounter, GetParam().money);
    // The K comes with the payment: the label starts as a bare "0", and even a burst worth nothing
    // turns it into "0K".
    EXPECT_EQ(Label("/Canvas/InGame/CoinBG/Money"), std::to_string(GetParam().money) + "K");
    EXPECT_FALSE(At("/Canvas/Burst")->activeSelf());
    ui->OnAnimateRadialMoney();
    w.Seconds(1);
    EXPECT_EQ(ui->damageCounter, 2);
    EXPECT_EQ(ui->moneyCounter, 2 * GetParam().money);
}

INSTANTIATE_TEST_SUITE_P(Table, Rewards,
                         ::testing::Values(Reward{"Painting", false, 5}, Reward{"Painting", true, 15},
                                           Reward{"CarShowroom", false, 10}, Reward{"Museum", false, 15},
                                           Reward{"3", false, 0}),
                         [](const auto& info) {
                             // Two rows share the type Painting, so the cloths flag goes into the
                             // name; gtest needs names unique within a suite.
                             return havoc_test::CaseName(info.param.type, info.param.cloths ? "cloths" : "no_cloths");
                         });

TEST_F(Hud, CoinsFlyOutAndIntoTheCounter) {
    Load(Scene("Museum"));
    const Vec3 target = At("/Canvas/InGame/CoinBG/Money")->transform().position();
    ui->OnAnimateRadialMoney();
    // Each coin's local x and y, frame by frame: 0.3 s is frame 27, 0.6 s frame 54.
    std::vector<std::vector<Vec2>> path(ui->moneyGo.size());
    // One slot more than the frames, so scaleAt is indexed by frame number; path is filled from 0,
    // so frame 27 is path[c][26].
    std::vector<float> scaleAt(61, 0.0f);
    for (int frame = 1; frame <= 60; ++frame) {
        w.Frames(1);
        for (size_t c = 0; c < ui->moneyGo.size(); ++c) {
            const Vec3 p = ui->moneyGo[c]->localPosition();
            path[c].push_back({p.x, p.y});
        }
        scaleAt[static_cast<size_t>(frame)] = ui->moneyGo[0]->localScale().x;
    }
    EXPECT_NEAR(scaleAt[18], 2.0f, 0.01f) << "pops to twice its size in 0.2 s";
    EXPECT_NEAR(scaleAt[36], 1.0f, 0.01f) << "and back by 0.4 s";
    for (size_t c = 0; c < path.size(); ++c) {
        SCOPED_TRACE(ui->moneyGo[c]->gameObject().name);
        // The first stretch ends at r x 100 (frame 27); the whole flight out at r x 150.
        const Vec2 r = path[c][26] * 0.01f;
        // A coin that never moved would give r = 0 and match the zero path expected below, so it
        // must be more than 7 units out by frame 27.
        ASSERT_GT(r.Length(), 0.07f) << "the coin flies out";
        EXPECT_LE(r.Length() * 150, 150.01f) << "no farther than 150 from the centre";
        // Straight out along r at a steady pace: two thirds of the way in the first 0.3 s, the
        // last third at half that speed in the next 0.3 s.
        auto expected = [&](int frame) {
            // Frame 18 gives 100 x 18 / 27 = 66.7 times r, frame 45 gives 100 + 50 x 18 / 27 =
            // 133.3 times r, and frame 54 would reach 150.
            return frame <= 27 ? r * (100.0f * frame / 27) : r * (100.0f + 50.0f * (frame - 27) / 27);
        };
        // Frame 27 is left out because r is taken from it, and the last sample is frame 53, one
        // before the outward flight ends.
        for (int frame : {9, 18, 36, 45, 53}) {
            const Vec2 at = path[c][static_cast<size_t>(frame - 1)];
            EXPECT_NEAR(at.x, expected(frame).x, 0.05f) << "frame " << frame;
            EXPECT_NEAR(at.y, expected(frame).y, 0.05f) << "frame " << frame;
        }
    }
    // The 60 frames above are 0.67 s, so this reaches about 0.92 s, just after the coins are due
    // at the counter.
    w.Seconds(0.25);
    for (auto& coin : ui->moneyGo) EXPECT_NEAR(Distance(coin->position(), target), 0, 0.01f) << "into the counter";
}

// At 0.9 s the counter bumps in x and y (never in z) for 0.2 s and comes back to its size; with
// or without coins to fly.
class CounterBump : public Hud, public ::testing::WithParamInterface<bool> {};

TEST_P(CounterBump, TheCounterBumpsWhenTheCoinsArrive) {
    Load(GetParam() ? Scene("Museum") : Scene("Museum", false, ""));
    Transform& counter = At("/Canvas/InGame/CoinBG/Money")->transform();
    ui->OnAnimateRadialMoney();
    float before = 0, peakX = 0, peakY = 0, peakZ = 0;
    for (int frame = 1; frame <= 117; ++frame) {  // to 1.3 s
        w.Frames(1);
        const Vec3 s = counter.localScale();
        // Frame 80 is 0.889 s, the last step before the bump at 0.9 s; frames 81 to 100 cover its
        // 0.2 s. After that nothing is recorded, and only the final scale is compared.
        if (frame <= 80) before = std::max({before, std::fabs(s.x - 1), std::fabs(s.y - 1), std::fabs(s.z - 1)});
        else if (frame <= 100) {
            peakX = std::max(peakX, s.x);
            peakY = std::max(peakY, s.y);
            peakZ = std::max(peakZ, std::fabs(s.z - 1));
        }
    }
    EXPECT_EQ(before, 0.0f) << "no bump before the coins arrive";
    EXPECT_GT(peakX, 1.5f);
    EXPECT_GT(peakY, 1.5f);
    EXPECT_EQ(peakZ, 0.0f);
    EXPECT_EQ(counter.localScale(), (Vec3{1, 1, 1})) << "back to its size";
}

INSTANTIATE_TEST_SUITE_P(Coins, CounterBump, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithCoins" : "WithoutCoins"; });

TEST_F(Hud, AnEmptyBurstStillCountsAndPays) {
    Load(Scene("Museum", false, ""));
    EXPECT_TRUE(ui->moneyGo.empty());
    // Hidden first, so finding it active after the call shows that the call itself opened it, even
    // with no coin to fly.
    At("/Canvas/Burst")->SetActive(false);
    ui->OnAnimateRadialMoney();
    EXPECT_TRUE(At("/Canvas/Burst")->activeSelf()) << "the container still shows";
    w.Seconds(1);
    EXPECT_FALSE(At("/Canvas/Burst")->activeSelf()) << "and hides again";
    EXPECT_EQ(ui->damageCounter, 1);
    EXPECT_EQ(ui->moneyCounter, 15);
}

TEST_F(Hud, GameOverAndLevelCompleteHappenOnce) {
    Load(Scene("Museum"));
    AudioManager* am = AudioManager::Instance();
    am->sounds[12].source->Play();
    // Drops any event from starting the spray, so the count below begins with OnGameOver.
    AudioDeviceInstance().ClearEvents();
    ui->OnGameOver();
    EXPECT_TRUE(GameManager::Instance()->isGameOver);
    EXPECT_TRUE(At("/Canvas/GameOver")->activeSelf());
    EXPECT_FALSE(At("/Canvas/InGame/CoinBG")->activeSelf());
    EXPECT_FALSE(am->sounds[12].source->isPlaying()) << "the spray row stops";
    int plays = 0;
    for (auto& e : AudioDeviceInstance().Events()) plays += e.type == AudioEventType::Play;
    EXPECT_EQ(plays, 1) << "GameOver plays";
    w.Seconds(0.3);
    EXPECT_FLOAT_EQ(At("/Canvas/GameOver")->transform().localScale().x, 1) << "the panel grows in";
    AudioDeviceInstance().ClearEvents();
    ui->OnGameOver();
    EXPECT_TRUE(AudioDeviceInstance().Events().empty()) << "a second game over does nothing";
    ui->LevelComplete();
    EXPECT_TRUE(At("/Canvas/Complete")->activeSelf()) << "each ending checks only its own flag";
    // Hidden by hand so that a second LevelComplete would give itself away by opening the panel
    // again.
    At("/Canvas/Complete")->SetActive(false);
    ui->LevelComplete();
    EXPECT_FALSE(At("/Canvas/Complete")->activeSelf());
}
