// The frame benchmark through the executable, on a virtual display: it measures the heaviest
// level and leaves the player's save and analytics alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "app/on_display.h"
#include "support/test_world.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program through the shell with HOME, XDG_DATA_HOME and TMPDIR all inside the
// test's own folder, so whatever it leaves behind can be looked for there.
TEST(BenchFrames, MeasuresTheHeaviestLevelInAScratchDataDir) {
    if (!havoc_test::HaveDisplayOrXvfb()) GTEST_SKIP() << "no display and no xvfb-run";
    havoc_test::TempDir dir;
    fs::create_directories(dir.path / "home");
    // Made beforehand because fs::is_empty at the end reports an error for a missing path.
    fs::create_directories(dir.path / "tmp");
    std::string out = dir.str() + "/out.txt";
    // The error stream goes to the same file as the output, so a failed match below prints both.
    std::string cmd = "env HOME=" + dir.str() + "/home XDG_DATA_HOME=" + dir.str() + "/home/data TMPDIR=" + dir.str() +
                      "/tmp " + HAVOC_BINARY_DIR + "/havoc --bench-frames 5 --size 270x480 --content " +
                      HAVOC_SOURCE_DIR + "/content > " + out + " 2>&1";
    cmd = havoc_test::OnDisplay(cmd, "640x480x24");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::smatch m;
    // The timings are matched by shape only, since they differ between machines; the first group,
    // the level root, is the one value checked further.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(frames 5 of level root (\d+) \((.+)\) at 270x480: p50 [0-9.]+ ms, p95 [0-9.]+ ms, p99 [0-9.]+ ms; peak resident memory [0-9.]+ MiB)")))
        << text;
    EXPECT_GT(std::stoi(m[1]), 0) << "the first level is the lightest, not the one measured";
    EXPECT_FALSE(fs::exists(dir.path / "home" / "data" / "gallery-havoc")) << "no save made in the player's data dir";
    EXPECT_FALSE(fs::exists(dir.path / "home" / ".local")) << "nor in the fallback one";
    EXPECT_TRUE(fs::is_empty(dir.path / "tmp")) << "the scratch data dir is removed";
}

}  // namespace
