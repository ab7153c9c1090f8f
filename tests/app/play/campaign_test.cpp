// A whole campaign from a fresh install: the bot wins every level root in a row and three more,
// the saved level index walks through every level root and wraps to 1 (the tutorial is not
// shown again), the level number counts on, and both analytics services hear every start and
// finish.
#include <nlohmann/json.hpp>

#include "game_run.h"

namespace {

std::vector<nlohmann::json> ReadEvents(const std::string& file) {
    std::vector<nlohmann::json> out;
    for (auto& line : gametest::ReadLines(file)) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(Campaign, EveryLevelAndThreeMoreWonFromAnEmptyDataDir) {
    const int kLevels = gametest::ShippedLevelCount();
    ASSERT_GE(kLevels, 2);
    const int kAttempts = kLevels + 3;
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = "win";
    o.attempts = kAttempts;
    o.report = tmp.str() + "/report.jsonl";
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), static_cast<size_t>(kAttempts)) << gametest::Describe(rs);
    for (int i = 0; i < kAttempts; ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        // 0, 1, ..., count - 1, then 1, 2, ... again.
        int expected = i < kLevels ? i : 1 + (i - kLevels) % (kLevels - 1);
        EXPECT_EQ(rs[i].levelIndex, expected);
        EXPECT_EQ(rs[i].levelNumber, i + 1);
        EXPECT_EQ(rs[i].result, "win") << rs[i].ToJsonLine();
        EXPECT_FALSE(rs[i].levelType.empty());
        EXPECT_GT(rs[i].frames, 0);
    }
    EXPECT_EQ(gametest::StoredInt(o, "LevelCounter", -1), kAttempts + 1);
    EXPECT_EQ(gametest::StoredInt(o, "LevelManager", -1), 1 + (kAttempts - kLevels) % (kLevels - 1));

    // The report file holds the same attempts, one line each.
    auto lines = gametest::ReadLines(o.report);
    ASSERT_EQ(lines.size(), rs.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        auto r = AttemptReport::FromJsonLine(lines[i]);
        ASSERT_TRUE(r) << lines[i];
        EXPECT_EQ(r->levelIndex, rs[i].levelIndex);
        EXPECT_EQ(r->result, rs[i].result);
    }

    // The analytics client: "level_start" then "level_finish" with "win" for every number.
    auto client = ReadEvents(o.dataDir + "/analytics-client.jsonl");
    std::vector<std::pair<std::string, int>> seen;
    for (auto& e : client)
        if (e["event"] == "level_start" || e["event"] == "level_finish") {
            if (e["event"] == "level_finish") {
                EXPECT_EQ(e["params"]["result"], "win") << e.dump();
            }
            seen.emplace_back(e["event"].get<std::string>(), e["params"]["level"].get<int>());
        }
    ASSERT_EQ(seen.size(), static_cast<size_t>(2 * kAttempts));
    for (int i = 0; i < kAttempts; ++i) {
        EXPECT_EQ(seen[2 * i], std::make_pair(std::string("level_start"), i + 1));
        EXPECT_EQ(seen[2 * i + 1], std::make_pair(std::string("level_finish"), i + 1));
    }
    // The social SDK: "LevelStarted" and "LevelComplete" with the same numbers.
    auto social = ReadEvents(o.dataDir + "/analytics-social.jsonl");
    int started = 0, completed = 0;
    for (auto& e : social) {
        if (e.value("event", "") == "LevelStarted") {
            EXPECT_EQ(e["params"]["LevelNo"], ++started);
        }
        if (e.value("event", "") == "LevelComplete") {
            EXPECT_EQ(e["params"]["LevelNo"], ++completed);
        }
    }
    EXPECT_EQ(started, kAttempts);
    EXPECT_EQ(completed, kAttempts);
}

TEST(Campaign, ALostLevelIsRetriedUnderTheSameNumber) {
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = "lose";
    o.attempts = 2;
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 2u);
    for (auto& r : rs) {
        EXPECT_EQ(r.result, "loss");
        EXPECT_EQ(r.levelIndex, 0);
        EXPECT_EQ(r.levelNumber, 1);
    }
    auto client = ReadEvents(o.dataDir + "/analytics-client.jsonl");
    int losses = 0;
    for (auto& e : client)
        if (e["event"] == "level_finish") {
            EXPECT_EQ(e["params"]["result"], "loss");
            EXPECT_EQ(e["params"]["level"], 1);
            ++losses;
        }
    EXPECT_EQ(losses, 2);
}

}  // namespace
