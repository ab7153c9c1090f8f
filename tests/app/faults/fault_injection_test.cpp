// Fault injection: a short bot campaign of the built game runs under strace, and at every write
// and sync system call it makes into the data dir, in turn, the process is killed or the call
// fails (disk full, I/O error). After each run the saved progress must be whole: the store opens
// without being moved aside, passes SQLite's integrity check, the level root and number agree (they
// are a state the campaign passes through), they never go back, and the next start continues
// from them.
//
// The calls are found by a first run under strace that lists them (-y names each file); the game
// is deterministic, so the n-th write of a run is the same call in every run. Each fault then
// runs the campaign once per call with strace's inject=<call>:...:when=<n>.
// HAVOC_FAULT_POINTS=N tries at most N calls per fault, spread evenly (default: all of them).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/prefs/preferences_store.h"
#include "support/program.h"
#include "support/test_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCampaignWins = 2;
const char* const kCalls = "write,pwrite64,writev,pwritev,fsync,fdatasync,ftruncate";

struct Progress {
    int root = -1, number = -1;
    bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Progress& p) {
    return os << "(root " << p.root << ", number " << p.number << ")";
}

// The n-th call of one system call in the game's main thread.
struct Point {
    std::string call;
    int nth;
    std::string file;
};

struct Fault {
    const char* name;
    const char* inject;  // strace's tampering for the call
    bool kills;
};

void SeedStore(const std::string& dataDir, Progress p) {
    fs::create_directories(dataDir);
    engine::PreferencesStore store;
    store.Open(dataDir + "/" + engine::kPrefsFileName);
    engine::PrefsBatch batch;
    batch.SetInt("LevelManager", p.root).SetInt("LevelCounter", p.number);
    store.Commit(batch);
}

std::string Integrity(const std::string& file) {
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** v, char**) {
                *static_cast<std::string*>(out) += v[0] ? v[0] : "";
                return 0;
            },
            &verdict, nullptr);
    else verdict = sqlite3_errmsg(db);
    sqlite3_close(db);
    return verdict;
}

// What the store holds, read the way the game reads it (absent keys are root 0 and number 1);
// fails the test when it is not whole.
std::optional<Progress> Stored(const std::string& dataDir) {
    const std::string file = dataDir + "/" + engine::kPrefsFileName;
    if (!fs::exists(file)) return Progress{0, 1};
    std::string verdict = Integrity(file);
    EXPECT_EQ(verdict, "ok") << file;
    engine::PreferencesStore store;
    bool opened = store.Open(file);
    EXPECT_TRUE(opened);
    EXPECT_EQ(store.MovedAsidePath(), "") << "the store was taken for damaged";
    EXPECT_EQ(store.SaveProblem(), "");
    auto root = store.HasKey("LevelManager") ? store.TryGetInt("LevelManager") : 0;
    auto number = store.HasKey("LevelCounter") ? store.TryGetInt("LevelCounter") : 1;
    if (verdict != "ok" || !opened || !root || !number) return std::nullopt;
    return Progress{*root, *number};
}

// The integer after "key": on a report line.
std::optional<int> IntField(const std::string& line, const std::string& key) {
    auto at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nullopt;
    const char* start = line.c_str() + at + key.size() + 3;
    char* end = nullptr;
    long value = std::strtol(start, &end, 10);
    if (end == start) return std::nullopt;
    return static_cast<int>(value);
}

// One "PID call(FD</path>, ..." line of strace's output.
struct TracedCall {
    std::string pid, call, path;
};
std::optional<TracedCall> ParseTracedCall(const std::string& l) {
    size_t i = 0;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) ++i;
    if (i == 0) return std::nullopt;
    TracedCall c{l.substr(0, i), {}, {}};
    while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i]))) ++i;
    size_t name = i;
    while (i < l.size() && (std::isalnum(static_cast<unsigned char>(l[i])) || l[i] == '_')) ++i;
    if (i == name || i >= l.size() || l[i] != '(') return std::nullopt;
    c.call = l.substr(name, i - name);
    size_t fd = ++i;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) ++i;
    if (i == fd || i >= l.size() || l[i] != '<') return std::nullopt;
    auto close = l.find('>', i + 1);
    if (close == std::string::npos) return std::nullopt;
    c.path = l.substr(i + 1, close - i - 1);
    return c;
}

std::vector<Progress> ReportedAttempts(const std::string& report, int* wins = nullptr) {
    std::vector<Progress> out;
    std::ifstream in(report);
    if (wins) *wins = 0;
    for (std::string l; std::getline(in, l);) {
        auto index = IntField(l, "level_index");
        auto number = IntField(l, "level_number");
        auto result = l.find("\"result\":\"");
        if (!index || !number || result == std::string::npos) continue;
        out.push_back({*index, *number});
        if (wins && l.compare(result + 10, 4, "win\"") == 0) ++*wins;
    }
    return out;
}

std::vector<std::string> GameArgs(const std::string& dataDir, const std::string& report, int attempts) {
    return {havoc_test::HavocBinary(),
            "--headless",
            "--autoplay",
            "win",
            "--attempts",
            std::to_string(attempts),
            "--seed",
            "1",
            "--max-seconds",
            "120",
            "--data-dir",
            dataDir,
            "--report",
            report};
}

// Under strace: LeakSanitizer cannot stop a process that is already traced, so a sanitizer build
// checks leaks in the runs without strace only.
void TracedChild() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan ? std::string(asan) + ":detect_leaks=0" : "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

// Where the campaign starts: a fresh install (the store is created during it) or a returning
// player's store part way through the levels.
struct Campaign {
    const char* name;
    std::optional<Progress> seed;
};

struct Case {
    Campaign campaign;
    Fault fault;
    friend std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.campaign.name << c.fault.name; }
};

// What the campaign does without faults: the states it passes through (the start, after each win,
// and one win more) and its write and sync calls into the data dir.
struct Plan {
    std::string templateDir;
    std::vector<Progress> states;
    std::vector<Point> points;
    std::string skip;
};

Plan Discover(const Campaign& campaign, const std::string& root) {
    Plan plan;
    if (!havoc_test::HaveProgram("strace")) {
        plan.skip = "strace is not installed (scripts/deps.sh installs it)";
        return plan;
    }
    plan.templateDir = root + "/template";
    fs::create_directories(plan.templateDir);
    if (campaign.seed) SeedStore(plan.templateDir, *campaign.seed);

    // The list of calls: one run with every write and sync call traced.
    const std::string data = root + "/discover/data";
    fs::create_directories(data);
    fs::copy(plan.templateDir, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string trace = root + "/discover/trace.txt";
    std::vector<std::string> args = {"strace", "-f", "-qq", "-y", "-e", std::string("trace=") + kCalls, "-o", trace};
    auto game = GameArgs(data, root + "/discover/report.jsonl", kCampaignWins);
    args.insert(args.end(), game.begin(), game.end());
    auto r = havoc_test::RunProgram(args, root, TracedChild);
    if (r.code() != 0) {
        plan.skip = "the game does not run under strace here (ptrace not allowed?): " + r.Describe();
        return plan;
    }
    for (const Progress& p : ReportedAttempts(root + "/discover/report.jsonl")) plan.states.push_back(p);
    auto last = Stored(data);
    if (!last) return plan;
    plan.states.push_back(*last);
    auto next = havoc_test::RunProgram(GameArgs(data, root + "/discover/next.jsonl", 1), root);
    auto after = Stored(data);
    if (next.code() != 0 || !after) return plan;
    plan.states.push_back(*after);

    // "PID call(FD</path>, ..." lines; the n-th call of its kind in the game's main thread.
    std::ifstream in(trace);
    std::map<std::string, int> seen;
    std::string mainPid;
    for (std::string l; std::getline(in, l);) {
        auto m = ParseTracedCall(l);
        if (!m) continue;
        if (mainPid.empty()) mainPid = m->pid;
        if (m->pid != mainPid) continue;
        int nth = ++seen[m->call];
        const std::string& file = m->path;
        if (file.rfind(data, 0) == 0) plan.points.push_back({m->call, nth, file.substr(data.size())});
    }
    return plan;
}

class FaultInjection : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { engine::log::SetQuiet(true); }
    void TearDown() override { engine::log::SetQuiet(false); }
    havoc_test::TempDir tmp_;
};

TEST_P(FaultInjection, AtEveryWriteAndSyncTheProgressStaysWholeAndNeverGoesBack) {
    const Fault& fault = GetParam().fault;
    Plan plan = Discover(GetParam().campaign, tmp_.str());
    if (!plan.skip.empty()) GTEST_SKIP() << plan.skip;
    ASSERT_EQ(plan.states.size(), static_cast<size_t>(kCampaignWins + 2)) << "the campaign without faults did not run";
    ASSERT_FALSE(plan.points.empty());
    const std::vector<Progress>& states_ = plan.states;
    const std::vector<Point>& points_ = plan.points;
    const std::string& template_ = plan.templateDir;

    std::vector<Point> tried = points_;
    if (const char* max = std::getenv("HAVOC_FAULT_POINTS")) {
        size_t n = static_cast<size_t>(std::max(1, std::atoi(max)));
        if (n < tried.size()) {
            std::vector<Point> sample;
            for (size_t i = 0; i < n; ++i) sample.push_back(points_[i * points_.size() / n]);
            tried = sample;
        }
    }
    std::map<std::string, int> byFile;
    std::vector<std::string> broken;
    int killed = 0, saidSo = 0;
    auto parts = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    for (size_t i = 0; i < tried.size(); ++i) {
        const Point& p = tried[i];
        const std::string where = p.call + " #" + std::to_string(p.nth) + " (" + p.file + ")";
        SCOPED_TRACE(std::string(fault.name) + " at " + where);
        ++byFile[p.file];
        const std::string dir = tmp_.str() + "/" + fault.name + "-" + std::to_string(i);
        int before = parts();
        // One campaign with the fault, then the checks; a case that fails goes on to the next.
        [&] {
            const std::string data = dir + "/data";
            fs::create_directories(data);
            fs::copy(template_, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            std::vector<std::string> args = {
                "strace",
                "-f",
                "-qq",
                "-o",
                "/dev/null",
                "-e",
                "trace=" + p.call,
                "-e",
                "inject=" + p.call + ":" + fault.inject + ":when=" + std::to_string(p.nth)};
            auto game = GameArgs(data, dir + "/report.jsonl", kCampaignWins);
            args.insert(args.end(), game.begin(), game.end());
            auto run = havoc_test::RunProgram(args, dir, TracedChild);
            int wins = 0;
            ReportedAttempts(dir + "/report.jsonl", &wins);
            if (fault.kills) {
                EXPECT_TRUE(run.killedBy(SIGKILL)) << "the call was not reached: " << run.Describe();
                killed += run.killedBy(SIGKILL) ? 1 : 0;
            } else {
                // A failed write is reported, and the game plays on.
                EXPECT_EQ(run.code(), 0) << run.Describe();
                EXPECT_EQ(wins, kCampaignWins) << run.Describe();
                saidSo += havoc_test::CountLines(run.err, "cannot be saved") +
                              havoc_test::CountLines(run.err, "cannot write") >
                          0;
            }

            auto stored = Stored(data);
            ASSERT_TRUE(stored) << run.Describe();
            auto at = std::find(states_.begin(), states_.end(), *stored);
            ASSERT_TRUE(at != states_.end()) << "root and number out of step: " << *stored << "\n" << run.Describe();
            int reached = static_cast<int>(at - states_.begin());
            EXPECT_LE(reached, kCampaignWins) << *stored;
            // Never back: a reported win was saved before it was reported (a kill keeps it), and a
            // failed write is saved by the next one that works, at the latest when the game stops.
            if (fault.kills) EXPECT_GE(reached, wins) << *stored << "\n" << run.Describe();
            else EXPECT_EQ(reached, kCampaignWins) << *stored << "\n" << run.Describe();

            // The next start continues from it.
            auto next = havoc_test::RunProgram(GameArgs(data, dir + "/next.jsonl", 1), dir);
            EXPECT_EQ(next.code(), 0) << next.Describe();
            auto attempts = ReportedAttempts(dir + "/next.jsonl");
            ASSERT_EQ(attempts.size(), 1u) << next.Describe();
            EXPECT_EQ(attempts[0], *stored);
            auto after = Stored(data);
            ASSERT_TRUE(after);
            EXPECT_EQ(*after, states_[static_cast<size_t>(reached) + 1]);
        }();
        if (parts() == before) fs::remove_all(dir);
        else broken.push_back(where);
    }
    std::ostringstream files, failed;
    for (auto& [file, n] : byFile) files << " " << file << ": " << n << ";";
    for (auto& b : broken) failed << "\n  broken at " << b;
    std::printf(
        "%s: tried %zu of the %zu write and sync calls into the data dir (%s ), %d killed, %d reported, "
        "%zu broken%s\n",
        (std::string(GetParam().campaign.name) + " " + fault.name).c_str(), tried.size(), points_.size(),
        files.str().c_str(), killed, saidSo, broken.size(), failed.str().c_str());
    RecordProperty("points_tried", static_cast<int>(tried.size()));
    RecordProperty("points_found", static_cast<int>(points_.size()));
    RecordProperty("points_broken", static_cast<int>(broken.size()));
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Campaign c : {Campaign{"FreshInstall", std::nullopt}, Campaign{"ReturningPlayer", Progress{2, 3}}})
        for (Fault f : {Fault{"KilledAtTheCall", "error=EIO:signal=SIGKILL", true},
                        Fault{"DiskFull", "error=ENOSPC", false}, Fault{"IoError", "error=EIO", false}})
            cases.push_back({c, f});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInjection, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.campaign.name) + info.param.fault.name;
});

}  // namespace
