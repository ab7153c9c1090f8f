// The game executable in a real window on a virtual display (a private Xvfb when DISPLAY is not
// set), played from outside: the X server's own mouse moved by xdotool, and the bot playing
// through the window's event queue. Each run is read back from its --report line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/report.h"
#include "platform/render/xvfb_display.h"
#include "support/test_world.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The game, started in the background with its output in a file.
class Game {
public:
    Game(const havoc_test::TempDir& dir, const std::string& options) : log_(dir.str() + "/game.txt") {
        std::string cmd = std::string("exec ") + HAVOC_BINARY_DIR + "/havoc --size 270x480 --data-dir " + dir.str() +
                          "/data --content " + HAVOC_SOURCE_DIR + "/content " + options + " > " + log_ + " 2>&1";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Game() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code, or nullopt when it is still running after `seconds`.
    std::optional<int> Wait(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
    std::string Output() const { return Slurp(log_); }
    // Waits until the game has printed `text` (false after `seconds`).
    bool WaitFor(const std::string& text, double seconds) const {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

void XDo(const std::string& args) {
    int rc = std::system(("xdotool " + args).c_str());
    EXPECT_EQ(rc, 0) << "xdotool " << args;
}

std::vector<AttemptReport> Reports(const std::string& path) {
    std::vector<AttemptReport> out;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);)
        if (auto r = AttemptReport::FromJsonLine(line)) out.push_back(*r);
    return out;
}

#define REQUIRE_XDOTOOL()                                                                          \
    do {                                                                                           \
        if (havoc_test::FindInPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed"; \
    } while (0)

TEST(WindowedPlay, AMouseDragInTheRealWindowWalksThePlayer) {
    HAVOC_REQUIRE_DISPLAY();
    REQUIRE_XDOTOOL();
    havoc_test::TempDir dir;
    std::string report = dir.str() + "/report.jsonl";
    Game game(dir, "--report " + report + " --max-seconds 12");
    std::string window = Output("timeout 20 xdotool search --sync --onlyvisible --name 'Gallery Havoc' | head -1");
    ASSERT_FALSE(window.empty()) << "no game window appeared\n" << game.Output();
    // The window opens before the level has loaded. The tap comes while the level loads, so the
    // window takes the focus in the same moment as the press: that first click counts too.
    ASSERT_TRUE(game.WaitFor("Level root 0", 30)) << game.Output();
    // A tap anywhere on the main page starts; then press, drag up for 3 s, release.
    XDo("mousemove --window " + window + " 60 120 click 1");
    ASSERT_TRUE(game.WaitFor("Level Start---------->1", 10)) << game.Output();
    XDo("mousemove --window " + window + " 135 330 mousedown 1");
    for (int i = 1; i <= 30; ++i) {
        XDo("mousemove --window " + window + " 135 " + std::to_string(330 - i));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XDo("mouseup 1");
    // --max-seconds ends the attempt as a timeout and the game quits.
    std::optional<int> rc = game.Wait(40);
    ASSERT_TRUE(rc.has_value()) << "the game did not quit after --max-seconds\n" << game.Output();
    EXPECT_EQ(*rc, 0) << game.Output();
    std::vector<AttemptReport> lines = Reports(report);
    ASSERT_EQ(lines.size(), 1u) << Slurp(report) << game.Output();
    EXPECT_EQ(lines[0].result, "timeout");
    EXPECT_EQ(lines[0].input, "mouse");
    EXPECT_GT(lines[0].playerPathM, 3.0) << Slurp(report);
    EXPECT_NEAR(lines[0].simSeconds, 12.0, 0.15);
}

struct BotCase {
    const char* mode;
    const char* result;
};
void PrintTo(const BotCase& c, std::ostream* os) { *os << c.mode; }

class BotThroughTheWindow : public ::testing::TestWithParam<BotCase> {};

TEST_P(BotThroughTheWindow, PlaysTheFirstLevelWithFingersInTheWindowsQueue) {
    HAVOC_REQUIRE_DISPLAY();
    havoc_test::TempDir dir;
    std::string report = dir.str() + "/report.jsonl";
    Game game(dir, std::string("--autoplay ") + GetParam().mode + " --report " + report + " --max-seconds 60");
    std::optional<int> rc = game.Wait(120);
    ASSERT_TRUE(rc.has_value()) << "the bot's attempt did not end\n" << game.Output();
    EXPECT_EQ(*rc, 0) << game.Output();
    std::vector<AttemptReport> lines = Reports(report);
    ASSERT_EQ(lines.size(), 1u) << Slurp(report) << game.Output();
    EXPECT_EQ(lines[0].result, GetParam().result) << Slurp(report);
    EXPECT_EQ(lines[0].input, "touch") << "the bot steered the on-screen joystick with a finger";
    EXPECT_GT(lines[0].playerPathM, 4.0);
    EXPECT_EQ(lines[0].levelNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(Window, BotThroughTheWindow, ::testing::Values(BotCase{"win", "win"}, BotCase{"lose", "loss"}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST(WindowedPlay, AHeadlessRecordingReplaysInTheWindowToTheSameEnd) {
    HAVOC_REQUIRE_DISPLAY();
    havoc_test::TempDir dir;
    std::string timeline = dir.str() + "/input.json", first = dir.str() + "/first.jsonl";
    std::string record = std::string(HAVOC_BINARY_DIR) + "/havoc --headless --autoplay lose --record " + timeline +
                         " --report " + first + " --data-dir " + dir.str() + "/headless --content " + HAVOC_SOURCE_DIR +
                         "/content > " + dir.str() + "/record.txt 2>&1";
    ASSERT_EQ(std::system(record.c_str()), 0) << Slurp(dir.str() + "/record.txt");
    std::string second = dir.str() + "/second.jsonl";
    // Recorded on the headless 1080 x 1920 screen, replayed in a 270 x 480 window: the taps land
    // on the same buttons.
    Game game(dir, "--input " + timeline + " --report " + second);
    std::optional<int> rc = game.Wait(120);
    ASSERT_TRUE(rc.has_value()) << game.Output();
    EXPECT_EQ(*rc, 0) << game.Output();
    std::vector<AttemptReport> a = Reports(first), b = Reports(second);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u) << game.Output();
    EXPECT_EQ(b[0].result, a[0].result);
    EXPECT_EQ(b[0].frames, a[0].frames);
    EXPECT_EQ(b[0].damage, a[0].damage);
    EXPECT_NEAR(b[0].playerPathM, a[0].playerPathM, 0.011);
}

}  // namespace
