/*
 * Checks that starting, losing and winning a level reach two analytics services, and that quitting
 * writes out what the client still holds. The fixture directs both services to a temporary folder,
 * and the tests read back the JSON lines found there. The services are shared instances that
 * outlive a test, so their leftovers are flushed into another folder before anything is recorded.
 * The other cases cover the SDK component across a scene reload and the pause while the game is
 * hidden.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "flow/FacebookAnalytics.h"
#include "game/flow/flow_fixture.h"
#include "platform/analytics/analytics.h"
#include "platform/analytics/analytics_client.h"
#include "platform/analytics/social_sdk.h"

using namespace engine;
using flow_test::Fixture;
using flow_test::LevelsScene;

namespace {
// A file that does not exist gives an empty list, so "nothing was sent" shows up as a size of
// zero. A line that is not valid JSON throws and fails the test.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}
// Starts with a comma because LevelsScene appends it straight after its last object.
const char* kAnalytics = R"(, {"name": "Analytics", "components": [{"type": "FacebookAnalytics"}]})";
}  // namespace

class AnalyticsEvents : public ::testing::Test, public Fixture {
protected:
    void SetUp() override {
        // Whatever earlier tests left buffered goes elsewhere first.
        ConfigureAnalyticsOutput(scratch.str());
        // Must run while the output still points to scratch. After the switch to dir the old
        // events would land among those the test counts.
        AnalyticsClient::SharedInstance().SendBufferNow();
        SocialSdk::SharedInstance().SendBufferNow();
        ConfigureAnalyticsOutput(dir.str());
        // The level number 3 differs from the root index 1, so an event carrying the index instead
        // of the number would be noticed. Both are stored before the scene loads.
        prefs::SetInt("LevelCounter", 3);
        prefs::SetInt("LevelManager", 1);
    }
    // Runs before the members are destroyed, so the services no longer point to the folders when
    // those go.
    void TearDown() override { ConfigureAnalyticsOutput(""); }
    // Events wait in a buffer, so it is flushed before the file is read. A test of the flushing
    // itself must read the file directly.
    std::vector<nlohmann::json> Client() {
        AnalyticsClient::SharedInstance().SendBufferNow();
        return ReadLines(dir.str() + "/" + kClientEventsFileName);
    }
    std::vector<nlohmann::json> Social() {
        SocialSdk::SharedInstance().SendBufferNow();
        return ReadLines(dir.str() + "/" + kSocialEventsFileName);
    }
    havoc_test::TempDir scratch, dir;
};

TEST_F(AnalyticsEvents, StartLossAndWinReachBothServicesWithTheLevelNumber) {
    LogCapture cap;
    ASSERT_TRUE(Load(LevelsScene(3, kAnalytics)));
    w->Frames(2);  // the SDK's initialisation answers a frame later
    ASSERT_TRUE(SocialSdk::SharedInstance().IsInitialized());
    gm()->OnTapToStart();
    gm()->OnLevelFail();
    gm()->OnLevelCompleted();
    EXPECT_TRUE(cap.Contains("Level Start---------->3"));
    EXPECT_TRUE(cap.Contains("Level Finish Event---------->3-False"));
    EXPECT_TRUE(cap.Contains("Level Finish Event---------->3-True"));
    auto client = Client();
    ASSERT_EQ(client.size(), 3u);
    EXPECT_EQ(client[0]["event"], "level_start");
    EXPECT_EQ(client[0]["params"]["level"], 3);
    EXPECT_EQ(client[1]["event"], "level_finish");
    EXPECT_EQ(client[1]["params"]["result"], "loss");
    EXPECT_EQ(client[2]["params"]["result"], "win");
    std::vector<std::string> names;
    // Lines without an "event" entry are skipped, and only the last three names are compared,
    // whatever was recorded before them.
    for (auto& e : Social())
        if (e.contains("event")) names.push_back(e["event"]);
    std::vector<std::string> tail(names.end() - 3, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"LevelStarted", "LevelFailed", "LevelComplete"}));
}

TEST_F(AnalyticsEvents, TheSdkComponentSurvivesReloadsAndItsCopyDestroysItself) {
    ASSERT_TRUE(Load(LevelsScene(2, kAnalytics)));
    w->Frames(2);
    // A Ref kept over the reload tells whether this very component lived on, which the count at
    // the end alone could not.
    Ref<FacebookAnalytics> first = FacebookAnalytics::instance;
    ASSERT_TRUE(first);
    // The reloaded scene brings its own Analytics object. A count of one afterwards means the copy
    // has gone and the first has stayed.
    gm()->OnRestartGame();
    w->Frames(2);
    EXPECT_TRUE(first) << "kept across the scene load";
    EXPECT_EQ((*w)->FindObjectsOfType<FacebookAnalytics>().size(), 1u);
}

TEST_F(AnalyticsEvents, HidingTheGamePausesTime) {
    ASSERT_TRUE(Load(LevelsScene(2, kAnalytics)));
    w->Frames(2);
    SocialSdk::SharedInstance().NotifyGameShown(false);
    // The time scale is read a frame after the notice, both for hiding and for showing again.
    w->Frames(1);
    EXPECT_EQ((*w)->time().timeScale, 0);
    SocialSdk::SharedInstance().NotifyGameShown(true);
    w->Frames(1);
    EXPECT_EQ((*w)->time().timeScale, 1);
}

TEST_F(AnalyticsEvents, QuitSendsTheClientBuffer) {
    ASSERT_TRUE(Load(LevelsScene(2)));
    w->Frames(1);
    gm()->OnTapToStart();
    LogCapture cap;
    (*w)->Quit();
    EXPECT_TRUE(cap.Contains("Application ends, Sending Event buffer"));
    // Read without Client(), which would flush the buffer itself and hide a quit that sent
    // nothing. The one event is the level start.
    EXPECT_EQ(ReadLines(dir.str() + "/" + kClientEventsFileName).size(), 1u);
}

TEST_F(AnalyticsEvents, QuitInTheFrameOfASceneLoadStillSendsTheBuffer) {
    // A lost attempt reloads the scene; the application quits before the new game manager has
    // had its first frame.
    ASSERT_TRUE(Load(LevelsScene(2)));
    w->Frames(1);
    gm()->OnTapToStart();
    gm()->OnLevelFail();
    gm()->OnRestartGame();
    w->Frames(1);
    // The first load and the restart make two, so the reload has really taken place by now.
    ASSERT_EQ((*w)->SceneLoadCount(), 2);
    ASSERT_FALSE(gm()->startCalled()) << "the case needs a manager whose first frame has not run";
    LogCapture cap;
    (*w)->Quit();
    // Exactly one line, so the old manager and the new one do not both answer the quit.
    EXPECT_EQ(cap.Count(LogLevel::Info, "Application ends, Sending Event buffer"), 1);
    auto sent = ReadLines(dir.str() + "/" + kClientEventsFileName);
    // The two events are the start and the loss, both recorded before the reload.
    ASSERT_EQ(sent.size(), 2u) << "the buffer was sent at once";
    EXPECT_EQ(sent[1]["event"], "level_finish");
}
