// The frame benchmark through the executable, on a virtual display: it measures the heaviest
// level and leaves the player's save and analytics alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/frames/on_display.h"
#include "support/test_world.h"

namespace fs = std::filesystem;

namespace {

// The level root of the report line "frames 5 of level root <n> (<name>) at 270x480: p50 <ms> ms,
// p95 <ms> ms, p99 <ms> ms; peak resident memory <MiB> MiB" in the output; -1 when no line reads so.
int MeasuredLevelRoot(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("frames 5 of level root ");
        if (at == std::string::npos) continue;
        int root = -1, end = 0;
        double p50 = 0, p95 = 0, p99 = 0, mib = 0;
        std::sscanf(line.c_str() + at,
                    "frames 5 of level root %d (%*[^)]) at 270x480: p50 %lf ms, p95 %lf ms, p99 %lf ms; "
                    "peak resident memory %lf MiB%n",
                    &root, &p50, &p95, &p99, &mib, &end);
        if (end > 0 && line.c_str()[at + end] == '\0') return root;
    }
    return -1;
}

TEST(BenchFrames, MeasuresTheHeaviestLevelInAScratchDataDir) {
    if (!havoc_test::HaveDisplayOrXvfb()) GTEST_SKIP() << "no display and no xvfb-run";
    havoc_test::TempDir dir;
    fs::create_directories(dir.path / "home");
    fs::create_directories(dir.path / "tmp");
    std::string out = dir.str() + "/out.txt";
    std::string cmd = "env HOME=" + dir.str() + "/home XDG_DATA_HOME=" + dir.str() + "/home/data TMPDIR=" + dir.str() +
                      "/tmp " + HAVOC_BINARY_DIR + "/havoc --bench-frames 5 --size 270x480 --content " +
                      HAVOC_SOURCE_DIR + "/content > " + out + " 2>&1";
    cmd = havoc_test::OnDisplay(cmd, "640x480x24");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int root = MeasuredLevelRoot(text);
    ASSERT_GE(root, 0) << "no report line in:\n" << text;
    EXPECT_GT(root, 0) << "the first level is the lightest, not the one measured";
    EXPECT_FALSE(fs::exists(dir.path / "home" / "data" / "gallery-havoc")) << "no save made in the player's data dir";
    EXPECT_FALSE(fs::exists(dir.path / "home" / ".local")) << "nor in the fallback one";
    EXPECT_TRUE(fs::is_empty(dir.path / "tmp")) << "the scratch data dir is removed";
}

}  // namespace
