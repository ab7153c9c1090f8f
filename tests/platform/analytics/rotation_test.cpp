// The files that grow with every attempt (the log and the two analytics files) rotate at their
// size limit, keeping one previous file, and are created owner-only whatever the umask.
#include "platform/analytics/event_log.h"
#include "platform/base/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A file that takes numbered lines: opened on `path` with a size limit, fed, closed.
struct Writer {
    const char* name;
    // Opens the target at the path and returns the function that writes one line to it. That
    // function may be used only until close is called.
    std::function<std::function<void(const std::string&)>(const std::string& path, std::size_t maxBytes)> open;
    // Runs at the end of a test and again in TearDown, so a second call has to be harmless.
    std::function<void()> close;
    friend std::ostream& operator<<(std::ostream& os, const Writer& w) { return os << w.name; }
};

class Rotation : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        std::string tmpl = (fs::temp_directory_path() / "havoc-rotation-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // Closes the target even when a fatal assertion ended the test early, and does so before
        // the folder is deleted.
        GetParam().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::log::SetQuiet(false);
    }
    fs::path dir_;
};

TEST_P(Rotation, KeepsOnePreviousFileBelowTheLimitAndTheNewestLinesComplete) {
    const std::string path = (dir_ / "out.txt").string();
    constexpr std::size_t kLimit = 4096;
    // With no umask bits set, the mode 0600 checked below can come only from the writer itself.
    // The old value is put back after close, because files are created during the writes and
    // possibly by the last flush.
    mode_t old = umask(0);
    auto put = GetParam().open(path, kLimit);
    const int count = 500;  // far more than two files hold
    for (int i = 0; i < count; ++i) put("line " + std::to_string(i) + std::string(40, '.'));
    GetParam().close();
    umask(old);

    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_FALSE(fs::exists(path + ".2"));
    for (const std::string& f : {path, path + ".1"}) {
        SCOPED_TRACE(f);
        EXPECT_LE(fs::file_size(f), kLimit);
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The previous file then the current one: consecutive whole lines ending with the last.
    auto lines = Lines(path + ".1");
    auto current = Lines(path);
    lines.insert(lines.end(), current.begin(), current.end());
    ASSERT_FALSE(lines.empty());
    int first = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        int n = -1;
        // Skips what the writer puts before the text, up to the first letter l, which must be the
        // one in "line"; at least one character has to stand there. The skipped part is not
        // counted as a conversion, so success is 1.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%*[^l]line %d", &n), 1) << lines[i];
        if (i == 0) first = n;
        // The numbers must rise by one across the join of the two files, so a line lost, doubled
        // or swapped at a rotation shows here.
        EXPECT_EQ(n, first + static_cast<int>(i)) << lines[i];
        EXPECT_NE(lines[i].find(std::string(40, '.')), std::string::npos) << "a cut line: " << lines[i];
    }
    EXPECT_EQ(first + static_cast<int>(lines.size()) - 1, count - 1);
    // 4096 / 60 is 68. A three-digit event line takes 61 bytes (12 of wrapper, 48 of text, 1
    // newline), so one analytics file holds at most 67 of them and passing needs lines from both
    // files.
    EXPECT_GT(lines.size(), static_cast<size_t>(kLimit / 60)) << "the previous file is kept";
}

// A file left over above the limit (an older build) rotates when it is opened.
TEST_P(Rotation, AnOversizedFileFromBeforeRotatesFirst) {
    const std::string path = (dir_ / "out.txt").string();
    std::ofstream(path) << std::string(10000, 'x') << "\n";
    auto put = GetParam().open(path, 4096);
    put("fresh");
    GetParam().close();
    // 10000 characters and a newline: the old file is moved aside whole, even though it is longer
    // than the limit of 4096.
    EXPECT_EQ(fs::file_size(path + ".1"), 10001u);
    ASSERT_EQ(Lines(path).size(), 1u);
    EXPECT_NE(Lines(path)[0].find("fresh"), std::string::npos);
}

// Shared by the lambdas of the second Writer, which capture nothing: open creates it, the returned
// function appends to it, and close flushes and destroys it.
std::unique_ptr<engine::EventLog> g_events;

// Both tests run once for each Writer. Its name becomes the end of the test name, so it must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, Rotation,
                         ::testing::Values(Writer{"Log",
                                                  [](const std::string& path,
                                                     std::size_t maxBytes) -> std::function<void(const std::string&)> {
                                                      EXPECT_TRUE(engine::log::OpenFile(path, maxBytes));
                                                      return [](const std::string& line) { engine::log::Info(line); };
                                                  },
                                                  [] { engine::log::CloseFile(); }},
                                           Writer{"AnalyticsEvents",
                                                  [](const std::string& path,
                                                     std::size_t maxBytes) -> std::function<void(const std::string&)> {
                                                      engine::EventLogOptions options;
                                                      options.maxFileBytes = maxBytes;
                                                      g_events = std::make_unique<engine::EventLog>("Analytics client",
                                                                                                    options);
                                                      g_events->SetPath(path);
                                                      // Flushed in batches of three, as the game flushes every so
                                                      // often.
                                                      return [](const std::string& line) {
                                                          g_events->Append("{\"event\":\"" + line + "\"}");
                                                          // 500 lines make 166 batches of three with two lines
                                                          // left over, which reach the file only through the
                                                          // flush in close.
                                                          if (g_events->PendingCount() == 3) g_events->Flush();
                                                      };
                                                  },
                                                  [] {
                                                      if (g_events) g_events->Flush();
                                                      g_events.reset();
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
