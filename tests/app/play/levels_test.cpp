// Every level can be won by the bot and lost by it, and its characters walk their rounds
// without a content warning.
#include "app/session.h"
#include "game_run.h"
#include "kit/Singleton.h"

namespace {

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, WonByTheBot) {
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = "win";
    int index = GetParam();
    // The tutorial is level number 1; the others are played as they come later in a campaign.
    gametest::SeedProgress(o, index, index == 0 ? 1 : index + 1);
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].levelIndex, index);
    EXPECT_EQ(rs[0].result, "win") << gametest::Describe(rs);
    EXPECT_GT(rs[0].damage, 0);
    EXPECT_GT(rs[0].money, 0);
}

TEST_P(EveryLevel, LostByTheBot) {
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = "lose";
    int index = GetParam();
    gametest::SeedProgress(o, index, index == 0 ? 1 : index + 1);
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].levelIndex, index);
    EXPECT_EQ(rs[0].result, "loss") << gametest::Describe(rs);
    // A loss saves nothing: the same level and number come back.
    EXPECT_EQ(gametest::StoredInt(o, "LevelManager", -1), index);
    EXPECT_EQ(gametest::StoredInt(o, "LevelCounter", -1), index == 0 ? 1 : index + 1);
}

TEST_P(EveryLevel, CharactersWalkTheirRoundsWithoutAWaypointWarning) {
    // Before the tap guards patrol and visitors stroll from exhibit to exhibit, several sharing
    // a waypoint; two minutes give every loop several rounds.
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.levelIndex = GetParam();
    QUORIX::SingletonScriptable::ResetQuittingForTests();  // an earlier run in this process quit
    engine::LogCapture log;
    Session s;
    ASSERT_TRUE(s.Start(o, "havoc"));
    while (s.world().time().time < 150.0) s.world().Step(1.0f / 90.0f);
    s.Stop();
    std::string warned;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Warning) warned += line.text + "\n";
    EXPECT_EQ(warned, "");
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, gametest::ShippedLevelCount()),
                         [](const ::testing::TestParamInfo<int>& info) { return gametest::LevelCaseName(info.param); });

}  // namespace
