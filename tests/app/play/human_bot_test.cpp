// The human bot as the difficulty measure relies on it: it plays through the window's touch
// routing also headless, sees only what the screen shows, takes it in a quarter second late,
// steers with a hand that is not exact, and the same seed plays the same game.
#include <algorithm>
#include <cmath>
#include <functional>

#include "flow/GameManager.h"
#include "game_run.h"
#include "kit/Singleton.h"
#include "platform/input/input_axes.h"
#include "props/DamageItems.h"

namespace {

Options HumanOn(const havoc_test::TempDir& tmp, int root, uint64_t seed, const char* mode = "human") {
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = mode;
    o.seed = seed;
    o.seedGiven = true;
    gametest::SeedProgress(o, root, root + 1);
    return o;
}

// Plays frame by frame, calling `each` after every frame until it returns false or the run ends.
void PlayFrames(const Options& o, const std::function<bool(PlaySession&)>& each) {
    engine::log::SetQuiet(true);
    QUORIX::SingletonScriptable::ResetQuittingForTests();
    PlaySession s;
    std::string error;
    ASSERT_TRUE(s.Start(o, "havoc", error)) << error;
    while (s.StepFrame() && each(s)) {}
    s.Stop();
}

// Items whose arrow still bobs (not vandalised yet) in the shown level.
int Marked() {
    int n = 0;
    if (GameManager* gm = GameManager::Instance())
        for (auto& d : gm->_DamageItems)
            if (d && d->arrow && d->arrow->activeSelf()) ++n;
    return n;
}

TEST(HumanBot, PlaysWithAFingerThroughTheWindowRoutingAndWinsTheTutorial) {
    havoc_test::TempDir tmp;
    auto rs = gametest::Play(HumanOn(tmp, 0, 1));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].result, "win") << gametest::Describe(rs);
    EXPECT_EQ(rs[0].input, "touch") << "the human bot steers with touches, never with scripted axes";
    EXPECT_EQ(rs[0].seed, 1u);
    EXPECT_GT(rs[0].damage, 0);
    EXPECT_GT(rs[0].playSeconds, 1.0);
    EXPECT_LT(rs[0].playSeconds, rs[0].simSeconds);
}

TEST(HumanBot, KnowsOnlyTheExhibitsTheScreenHasShown) {
    // At the start of the tutorial only the right-hand picture, farther up the room, is on the
    // portrait screen; the left-hand one is beside the player, off the screen's edge. The win
    // bot (the same player with perfect senses) knows both at once.
    havoc_test::TempDir tmp;
    int human = -1, keen = -1;
    PlayFrames(HumanOn(tmp, 0, 1), [&](PlaySession& s) {
        if (s.world().time().time < 1.6) return true;
        human = s.bot()->itemCount();
        return false;
    });
    havoc_test::TempDir tmp2;
    PlayFrames(HumanOn(tmp2, 0, 1, "win"), [&](PlaySession& s) {
        if (s.world().time().time < 1.6) return true;
        keen = s.bot()->itemCount();
        return false;
    });
    EXPECT_EQ(human, 1);
    EXPECT_EQ(keen, 2);
}

TEST(HumanBot, TakesInAnActAQuarterSecondLate) {
    // The first picture's arrow goes the moment the player touches its zone; the bot moves on to
    // something else only once it has seen that, a reaction time later (plus the moment it takes
    // to think again). With perfect senses the same happens within the thinking moment.
    struct Case {
        const char* mode;
        double atLeast, atMost;
    };
    for (const Case& c : {Case{"human", 0.25, 0.25 + 0.15 + 0.02}, Case{"win", 0.0, 0.12}}) {
        SCOPED_TRACE(c.mode);
        havoc_test::TempDir tmp;
        double touched = -1, movedOn = -1;
        int before = -1;
        PlayFrames(HumanOn(tmp, 1, 3, c.mode), [&](PlaySession& s) {
            double t = s.world().time().time;
            int marked = Marked();
            if (before < 0 && s.bot()->phase() == "item") before = marked;
            if (touched < 0 && before > 0 && marked < before) touched = t;
            if (touched >= 0 && movedOn < 0 && s.bot()->phase() != "item") movedOn = t;
            return movedOn < 0 && t < 60;
        });
        ASSERT_GE(touched, 0) << "the bot reached no zone";
        ASSERT_GE(movedOn, 0) << "the bot never moved on from its first item";
        EXPECT_GE(movedOn - touched, c.atLeast - 1e-6);
        EXPECT_LE(movedOn - touched, c.atMost);
    }
}

TEST(HumanBot, ItsThumbWandersWhereThePerfectOneIsExact) {
    // Under way through a level: the stick the human pushes strays
    // from the way it means to go by a few degrees, and its push dips short of the rim now and
    // then; the perfect hand pushes exactly the way it means, to the rim.
    struct Stick {
        int frames = 0, dips = 0;
        double stray = 0, maxStray = 0;
    };
    auto measure = [](const char* mode) {
        havoc_test::TempDir tmp;
        Stick st;
        int stretch = 0, steady = 0;
        engine::Vec3 meant{};
        PlayFrames(HumanOn(tmp, 1, 5, mode), [&](PlaySession& s) {
            // The axes this frame answer what the bot meant when it decided them.
            engine::Vec2 a = engine::InputAxesInstance().Axes();
            float push = std::hypot(a.x, a.y);
            GameManager* gm = GameManager::Instance();
            bool walking = gm && gm->isGameStart && push > 0.3f && meant.LengthSq() > 0.5f;
            stretch = walking ? stretch + 1 : 0;
            engine::Vec3 now = s.bot()->intended();
            double turned =
                std::fabs(std::remainder(std::atan2(now.z, now.x) - std::atan2(meant.z, meant.x), 2 * engine::kPi));
            steady = now.LengthSq() > 0.5f && turned < 0.01 ? steady + 1 : 0;
            // Past the first moment of a push, and a few frames after the aim last changed.
            if (stretch > 20 && steady > 12) {
                double off =
                    std::fabs(std::remainder(std::atan2(a.y, a.x) - std::atan2(meant.z, meant.x), 2 * engine::kPi));
                st.stray += off;
                st.maxStray = std::max(st.maxStray, off);
                ++st.frames;
                if (push < 0.98f) ++st.dips;
            }
            meant = s.bot()->intended();
            return true;
        });
        return st;
    };
    const double degree = engine::kPi / 180;
    Stick human = measure("human"), keen = measure("win");
    ASSERT_GT(human.frames, 100);
    ASSERT_GT(keen.frames, 100);
    EXPECT_GT(human.stray / human.frames, 2 * degree) << "the human's stick strays from its aim";
    EXPECT_LT(human.maxStray, 40 * degree) << "but not wildly";
    EXPECT_GT(human.dips, 3) << "the human's push dips short of the rim";
    EXPECT_LT(keen.maxStray, 0.5 * degree) << "the perfect hand pushes where it means";
    EXPECT_EQ(keen.dips, 0) << "and to the rim";
}

TEST(HumanBot, TheSameSeedPlaysTheSameGameAndAnotherSeedAnother) {
    havoc_test::TempDir a, b, c;
    auto first = gametest::Play(HumanOn(a, 4, 11));
    auto again = gametest::Play(HumanOn(b, 4, 11));
    auto other = gametest::Play(HumanOn(c, 4, 12));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(first[0].result, again[0].result);
    EXPECT_EQ(first[0].frames, again[0].frames);
    EXPECT_DOUBLE_EQ(first[0].playerPathM, again[0].playerPathM);
    EXPECT_NE(first[0].playerPathM, other[0].playerPathM) << "another seed is another game";
}

}  // namespace
