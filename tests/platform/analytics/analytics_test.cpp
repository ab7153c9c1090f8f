/*
 * Checks that analytics events wait in memory and reach disk as one JSON object per line, for the
 * game's own client, the social SDK and the event log's buffer limit. The fixture supplies a
 * private temporary folder and a clock moved by hand, so the thirty-second flush interval needs no
 * real waiting. A typical test sets the output path, reports events, triggers a flush through
 * SendBufferNow, Update or Shutdown, and parses the file again with ReadLines. The failure tests
 * use targets that refuse data and check that unsent events stay queued.
 */
#include "platform/analytics/analytics.h"

#include "platform/base/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::AnalyticsClient;
using engine::AnalyticsParams;
using engine::SocialSdk;
using nlohmann::json;

namespace {

// A missing file gives an empty list, not an error, so callers assert the line count before they
// index. A blank line throws just as a cut one does.
std::vector<json> ReadLines(const fs::path& path) {
    std::vector<json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(json::parse(line));  // throws on a broken line
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        std::string tmpl = (fs::temp_directory_path() / "havoc-analytics-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::log::SetQuiet(false);
    }
    // A path that cannot be created even by root: its folder is a plain file.
    std::string UnwritablePath() {
        // The temporary stream closes at the end of this statement, so the plain file exists
        // before the path is returned. Root bypasses permissions, but not a path component that is
        // no directory.
        std::ofstream(dir_ / "not-a-folder") << "x";
        return (dir_ / "not-a-folder" / "events.jsonl").string();
    }

    fs::path dir_;
    double now_ = 0.0;
    // Reads now_ at each call, so a test moves time by assigning to now_ even after the clock has
    // been handed over.
    std::function<double()> clock_ = [this] { return now_; };
};

}  // namespace

TEST_F(AnalyticsTest, ClientBuffersUntilSendBufferNow) {
    AnalyticsClient client;
    client.SetRealTimeSource(clock_);
    const fs::path file = dir_ / engine::kClientEventsFileName;
    client.SetOutputPath(file.string());
    client.ReportEvent("level_start", {{"level", 3}});
    client.ReportEvent("level_finish", {{"level", 3}, {"result", "loss"}});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(client.PendingEventCount(), 2u);

    EXPECT_TRUE(client.SendBufferNow());
    EXPECT_EQ(client.PendingEventCount(), 0u);
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[0]["params"], json({{"level", 3}}));
    EXPECT_TRUE(lines[0]["time"].is_string());
    EXPECT_EQ(lines[1]["event"], "level_finish");
    EXPECT_EQ(lines[1]["params"], json({{"level", 3}, {"result", "loss"}}));

    // A second batch goes after the first.
    client.ReportEvent("level_start", {{"level", 4}});
    client.Shutdown();
    lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["params"]["level"], 4);
}

TEST_F(AnalyticsTest, ParameterValuesKeepTheirTypes) {
    AnalyticsClient client;
    const fs::path file = dir_ / "client.jsonl";
    client.SetOutputPath(file.string());
    // 2 to the power 40 does not fit in 32 bits, 0.5 is exact in binary and so can be compared for
    // equality, and the newline must be escaped or it would split the record over two lines.
    client.ReportEvent("mixed", {{"int", 7},
                                 {"big", std::int64_t{1} << 40},
                                 {"float", 0.5},
                                 {"flag", true},
                                 {"text", "quote \" and\nnewline"}});
    client.ReportEvent("none");
    ASSERT_TRUE(client.SendBufferNow());
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    const json& p = lines[0]["params"];
    EXPECT_TRUE(p["int"].is_number_integer());
    EXPECT_EQ(p["big"], std::int64_t{1} << 40);
    EXPECT_EQ(p["float"], 0.5);
    EXPECT_EQ(p["flag"], true);
    EXPECT_EQ(p["text"], "quote \" and\nnewline");
    EXPECT_EQ(lines[1]["params"], json::object());
}

TEST_F(AnalyticsTest, UpdateFlushesOnceThirtySecondsOfRealTimeHavePassed) {
    AnalyticsClient client;
    client.SetRealTimeSource(clock_);
    const fs::path file = dir_ / "client.jsonl";
    client.SetOutputPath(file.string());
    now_ = 100.0;
    client.Update();  // nothing waiting: the interval starts with the first event
    client.ReportEvent("level_start", {{"level", 1}});
    // 29.9 seconds after the event is too early. At 130.0 exactly thirty have passed, and that is
    // already enough to flush.
    now_ = 129.9;
    client.Update();
    EXPECT_FALSE(fs::exists(file));
    now_ = 130.0;
    client.Update();
    EXPECT_EQ(ReadLines(file).size(), 1u);
    EXPECT_EQ(client.PendingEventCount(), 0u);
}

TEST_F(AnalyticsTest, AFailedFlushKeepsTheEventsAndLogsOnce) {
    engine::LogCapture capture;
    AnalyticsClient client;
    client.SetRealTimeSource(clock_);
    client.SetOutputPath(UnwritablePath());
    client.ReportEvent("level_start", {{"level", 1}});
    client.ReportEvent("level_finish", {{"level", 1}, {"result", "win"}});

    EXPECT_FALSE(client.SendBufferNow());
    // 31 seconds is past the flush interval, so Update may try again, and Shutdown follows.
    // Neither may lose the two events or add a second warning.
    now_ += 31;
    client.Update();
    client.Shutdown();
    EXPECT_EQ(client.PendingEventCount(), 2u);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Analytics client: cannot write"), 1);

    const fs::path good = dir_ / "client.jsonl";
    client.SetOutputPath(good.string());
    EXPECT_TRUE(client.SendBufferNow());
    auto lines = ReadLines(good);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[1]["event"], "level_finish");
}

TEST_F(AnalyticsTest, AFullDiskKeepsTheEvents) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    AnalyticsClient client;
    // Opening this device succeeds and writing to it fails for lack of space, so the failure comes
    // at a later stage than with UnwritablePath, which cannot be opened.
    client.SetOutputPath("/dev/full");
    client.ReportEvent("level_start", {{"level", 2}});
    EXPECT_FALSE(client.SendBufferNow());
    EXPECT_EQ(client.PendingEventCount(), 1u);
}

// Runs in a child process: the file-size limit makes the kernel refuse a write part-way, as a
// full disk would. Exits 0 when the failed batch left the file as it was and kept every event.
[[noreturn]] void WriteAgainstASizeLimit(const fs::path& file) {
    // By default this signal kills the process at the size limit. When it is ignored, the write
    // returns an error that the client can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    AnalyticsClient client;
    client.SetOutputPath(file.string());
    client.ReportEvent("first", {{"n", 0}});
    // _exit ends the child without running destructors, so nothing touches the file after the
    // checks. The codes 10 to 13 tell which step failed.
    if (!client.SendBufferNow()) _exit(10);
    const auto before = fs::file_size(file);
    // Leaves room for 100 more bytes, far less than twenty events need, so the batch fails
    // part-way. The size is read after the first good flush because it is also the length the file
    // must return to.
    rlimit limit{static_cast<rlim_t>(before + 100), RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    for (int i = 0; i < 20; ++i) client.ReportEvent("later", {{"n", i}});
    if (client.SendBufferNow()) _exit(11);
    if (fs::file_size(file) != before) _exit(12);
    if (client.PendingEventCount() != 20) _exit(13);
    _exit(0);
}

TEST_F(AnalyticsTest, APartlyWrittenBatchIsCutBackSoNoLineIsDoubledOrSplit) {
    const fs::path file = dir_ / "client.jsonl";
    // The size limit applies to the child only, while the file is shared with the parent.
    // ReadLines would throw on a remnant of the cut batch.
    EXPECT_EXIT(WriteAgainstASizeLimit(file), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLines(file).size(), 1u);
}

TEST_F(AnalyticsTest, TheBufferIsBoundedWhileFlushesFail) {
    engine::LogCapture capture;
    engine::EventLog log("Test service", engine::EventLogOptions{30.0, 3});
    log.SetPath(UnwritablePath());
    // With room for 3, appending 0 to 4 drops 0 and then 1, leaving 2, 3 and 4. The two drops give
    // one warning.
    for (int i = 0; i < 5; ++i) log.Append("{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(log.PendingCount(), 3u);
    EXPECT_EQ(log.Pending().front(), "{\"n\":2}");
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "dropping the oldest"), 1);
}

TEST_F(AnalyticsTest, SdkInitialisesOnTheNextUpdate) {
    SocialSdk sdk;
    int calls = 0;
    bool initialisedInCallback = false;
    sdk.Initialise([&] {
        ++calls;
        // Read inside the callback because the state must already be set when it runs: callers log
        // their first events from there.
        initialisedInCallback = sdk.IsInitialized();
    });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(sdk.IsInitialized());
    sdk.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(initialisedInCallback);
    sdk.Update();
    EXPECT_EQ(calls, 1);
}

TEST_F(AnalyticsTest, SdkReportsAFailedInitialisation) {
    SocialSdk sdk;
    sdk.SetInitialisationFails(true);
    int calls = 0;
    // The callback runs after a failure too, so it is no sign of success; the caller has to ask
    // IsInitialized.
    sdk.Initialise([&] { ++calls; });
    sdk.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sdk.IsInitialized());
}

TEST_F(AnalyticsTest, SdkDropsEventsBeforeInitialisation) {
    engine::LogCapture capture;
    SocialSdk sdk;
    sdk.LogAppEvent("LevelStarted", std::nullopt, AnalyticsParams{{"LevelNo", 1}});
    sdk.LogAppEvent("LevelStarted", std::nullopt, AnalyticsParams{{"LevelNo", 2}});
    sdk.ActivateApp();
    EXPECT_EQ(sdk.PendingEventCount(), 0u);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "before initialisation"), 2);
}

TEST_F(AnalyticsTest, SdkWritesAppEventsAndActivations) {
    SocialSdk sdk;
    const fs::path file = dir_ / engine::kSocialEventsFileName;
    sdk.SetOutputPath(file.string());
    sdk.Initialise([&] {
        sdk.ActivateApp();
        sdk.LogAppEvent("game_started");
    });
    sdk.Update();
    sdk.LogAppEvent("LevelStarted", std::nullopt, AnalyticsParams{{"LevelNo", 3}});
    sdk.LogAppEvent("Purchase", 4.5, AnalyticsParams{});
    ASSERT_TRUE(sdk.SendBufferNow());

    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["call"], "activateApp");
    EXPECT_EQ(lines[1]["call"], "logAppEvent");
    EXPECT_EQ(lines[1]["event"], "game_started");
    // Parameters and a value that were not given are written as null, while the empty
    // AnalyticsParams of the last call becomes an empty object.
    EXPECT_TRUE(lines[1]["params"].is_null());
    EXPECT_TRUE(lines[1]["valueToSum"].is_null());
    EXPECT_EQ(lines[2]["event"], "LevelStarted");
    EXPECT_EQ(lines[2]["params"], json({{"LevelNo", 3}}));
    EXPECT_EQ(lines[3]["valueToSum"], 4.5);
    EXPECT_EQ(lines[3]["params"], json::object());
}

TEST_F(AnalyticsTest, SdkHideGameCallbackArrivesOnTheNextUpdate) {
    SocialSdk sdk;
    std::vector<bool> seen;
    sdk.Initialise([] {}, [&](bool shown) { seen.push_back(shown); });
    sdk.Update();
    sdk.NotifyGameShown(false);
    EXPECT_TRUE(seen.empty());
    sdk.Update();
    sdk.NotifyGameShown(true);
    sdk.Update();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(AnalyticsTest, ACallbackThatStartsAnotherInitialisationWaitsAFrame) {
    SocialSdk sdk;
    int inner = 0;
    // The inner request arrives while Update is running callbacks and must wait for the next one.
    // Otherwise a callback that keeps initialising again could hold a single frame for ever.
    sdk.Initialise([&] { sdk.Initialise([&] { ++inner; }); });
    sdk.Update();
    EXPECT_EQ(inner, 0);
    sdk.Update();
    EXPECT_EQ(inner, 1);
}

TEST_F(AnalyticsTest, SdkFlushesEveryThirtySecondsAndAtShutdown) {
    SocialSdk sdk;
    sdk.SetRealTimeSource(clock_);
    const fs::path file = dir_ / "social.jsonl";
    sdk.SetOutputPath(file.string());
    sdk.Initialise([&] { sdk.LogAppEvent("game_started"); });
    sdk.Update();
    now_ = 29.0;
    sdk.Update();
    EXPECT_FALSE(fs::exists(file));
    now_ = 30.0;
    sdk.Update();
    EXPECT_EQ(ReadLines(file).size(), 1u);
    sdk.LogAppEvent("LevelFailed", std::nullopt, AnalyticsParams{{"LevelNo", 3}});
    sdk.Shutdown();
    EXPECT_EQ(ReadLines(file).size(), 2u);
}

TEST_F(AnalyticsTest, SharedServicesWriteIntoTheDataDir) {
    engine::ConfigureAnalyticsOutput(dir_.string());
    // This instance is shared by the whole process, and exactly one line is expected, so no other
    // test may leave events waiting in it.
    AnalyticsClient::SharedInstance().ReportEvent("level_start", {{"level", 1}});
    engine::ShutdownAnalytics();
    auto lines = ReadLines(dir_ / engine::kClientEventsFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "level_start");
}
