// The built game from outside, as a player or a script meets it: command lines that cannot work,
// outputs that cannot be written, data dirs that cannot be used, a second game on the same data
// dir. Each says in one line what is wrong and exits with the right code; nothing the user asked
// to be written is left unwritten without an error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "app/input_timeline.h"
#include "app/paths.h"
#include "platform/base/log.h"
#include "platform/prefs/preferences_store.h"
#include "support/program.h"
#include "support/sandbox.h"
#include "support/test_world.h"

namespace fs = std::filesystem;
using havoc_test::ProgramResult;

namespace {

// Puts the path of the built game in front of its arguments, giving the whole command for
// RunProgram.
std::vector<std::string> Havoc(std::vector<std::string> args) {
    args.insert(args.begin(), havoc_test::HavocBinary());
    return args;
}

// Splits at newlines without adding an empty entry after the last one: "a\nb\n" gives two lines
// and an empty text none. Blank lines in between are kept, so they count in the tests that want
// exactly one line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Gives each test a temp folder of its own and keeps the log of the test process quiet while it
// runs. Folder and File create, inside that folder, the wrong kinds of thing a path option can
// point at.
class Cli : public ::testing::Test {
public:
    void SetUp() override { engine::log::SetQuiet(true); }
    void TearDown() override { engine::log::SetQuiet(false); }
    std::string Path(const std::string& rel) const { return tmp.str() + "/" + rel; }
    std::string Folder() {
        fs::create_directories(Path("folder"));
        return Path("folder");
    }
    std::string File() {
        tmp.Write("file", "not a folder\n");
        return Path("file");
    }
    havoc_test::TempDir tmp;
};

// --- Command lines that cannot work: one line, the right exit code, nothing written -------------

struct BadLine {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // A function and not a ready list, because the paths depend on the fixture's temp folder,
    // which exists only once the test runs.
    std::function<std::vector<std::string>(Cli&)> args;
    // In the table, 2 goes with a refused option value or combination and 1 with a data dir that
    // cannot be used.
    int exitCode;
    const char* says;
    friend std::ostream& operator<<(std::ostream& os, const BadLine& b) { return os << b.name; }
};

class BadCommandLine : public Cli, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadCommandLine, SaysWhatIsWrongInOneLine) {
    const BadLine& c = GetParam();
    std::vector<std::string> args = c.args(*this);
    // A case that brings its own data dir keeps it. The others get one in the temp folder, which
    // keeps the run away from the default dir and gives the log check below a known place.
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end()) {
        args.push_back("--data-dir");
        args.push_back(Path("data"));
    }
    auto r = havoc_test::RunProgram(Havoc(args), tmp.str());
    EXPECT_EQ(r.code(), c.exitCode) << r.Describe();
    auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.Describe();
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(lines[0].rfind("havoc: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("see the log"), std::string::npos) << "there is no log to see";
    EXPECT_FALSE(fs::exists(Path("data/havoc.log"))) << "a refused command line writes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadLine{"InputIsAFolder",
                [](Cli& t) {
                    return std::vector<std::string>{"--headless", "--input", t.Folder()};
                },
                2, "is a folder; it takes an input timeline file"},
        BadLine{"ScreenshotWithHeadless",
                [](Cli& t) {
                    return std::vector<std::string>{"--headless", "--screenshot", t.Path("shot.png")};
                },
                2, "--screenshot draws the game in a window; it cannot be used with --headless"},
        BadLine{"ReportIsAFolder",
                [](Cli& t) {
                    return std::vector<std::string>{"--headless", "--autoplay", "win", "--report", t.Folder()};
                },
                2, "--report"},
        BadLine{"DataDirIsAFile",
                [](Cli& t) {
                    return std::vector<std::string>{"--headless", "--data-dir", t.File()};
                },
                1, "is a file, not a folder"},
        BadLine{"DataDirInsideAFile",
                [](Cli& t) {
                    // Here the parent of the data dir is the file, not the dir itself; the message
                    // must be the same as in the case before.
                    return std::vector<std::string>{"--headless", "--data-dir", t.File() + "/saves"};
                },
                1, "is a file, not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// The timeline reader itself refuses a folder with a message (no exception), for callers that
// do not go through the command line.
TEST_F(Cli, TheTimelineReaderRefusesAFolder) {
    fs::create_directories(Path("folder"));
    InputTimeline t;
    std::string error;
    EXPECT_FALSE(t.Load(Path("folder"), error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

// --- Outputs that cannot be written completely: an error and exit 1 ---------------------------

struct Output {
    const char* name;
    const char* option;  // --report or --record
    // Where the output goes; may set up the file system (in the child, before the game starts).
    std::function<std::string(const std::string& dir)> target;
    // Handed to RunProgram for the game's process only; an empty function sets no limits.
    std::function<void()> inChild;  // limits for the game process
    const char* says;
    friend std::ostream& operator<<(std::ostream& os, const Output& o) { return os << o.name; }
};

class UnwritableOutput : public Cli, public ::testing::WithParamInterface<Output> {};

// Each case runs the game in a child and checks it there. The child's result carries the failures
// back, and its output is shown when something went wrong.
TEST_P(UnwritableOutput, IsAnErrorAndExitsNonZero) {
    const Output& c = GetParam();
    // The run happens in a child, which may have a file system of its own to fill.
    const std::string dir = tmp.str();
    auto child = havoc_test::InChild([&] {
        std::string target = c.target(dir);
        // An empty target means the machine cannot set the case up; the child reports a skip,
        // which becomes GTEST_SKIP below.
        if (target.empty()) return havoc_test::kSkip;
        // Two attempts make a report of two lines, which the "of 2 lines written" texts in the
        // table rely on. The data dir lies outside the filled file system, so there the output
        // alone runs out of room.
        auto r = havoc_test::RunProgram(Havoc({"--headless", "--autoplay", "win", "--attempts", "2", "--seed", "1",
                                               "--data-dir", dir + "/data", c.option, target}),
                                        dir, c.inChild);
        std::printf("%s\n", r.Describe().c_str());
        HAVOC_CHILD_CHECK(r.exited());
        HAVOC_CHILD_CHECK(r.code() == 1);
        HAVOC_CHILD_CHECK(havoc_test::CountLines(r.err, c.says) == 1);
        // What was written holds whole lines only.
        if (fs::is_regular_file(target)) {
            std::string text = havoc_test::ReadWhole(target);
            HAVOC_CHILD_CHECK(text.empty() || text.back() == '\n');
        }
        return havoc_test::ChildFailures();
    });
    if (child.skipped()) GTEST_SKIP() << child.output;
    EXPECT_TRUE(child.passed()) << child.output;
}

// A full file system of its own: a small tmpfs, filled up.
std::string OnFullTmpfs(const std::string& dir, const std::string& file) {
    std::string why;
    fs::create_directories(dir + "/full");
    // The private mounts come first, so the small file system exists only for this child and the
    // machine's own mounts stay as they are. 64 KiB keeps the filling quick.
    if (!havoc_test::PrivateMounts(why) || !havoc_test::MountTmpfs(dir + "/full", 64 * 1024, why)) {
        std::printf("%s\n", why.c_str());
        return "";
    }
    // Filled before the game starts, so not even the first report line fits, hence "0 of 2" in the
    // table.
    havoc_test::FillDisk(dir + "/full");
    return dir + "/full/" + file;
}

// /dev/full fails each write as a full disk would and needs no mount, so those two cases also run
// where private mounts are not allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableOutput,
    ::testing::Values(Output{"ReportToDevFull",
                             "--report",
                             [](const std::string&) { return std::string("/dev/full"); },
                             {},
                             "could not write the report file /dev/full completely: disk full (0 of 2 lines written)"},
                      Output{"RecordToDevFull",
                             "--record",
                             [](const std::string&) { return std::string("/dev/full"); },
                             {},
                             "could not write the input timeline /dev/full completely: disk full"},
                      Output{"ReportOnAFullDisk",
                             "--report",
                             [](const std::string& dir) { return OnFullTmpfs(dir, "report.jsonl"); },
                             {},
                             "report.jsonl completely: disk full (0 of 2 lines written)"},
                      Output{"RecordOnAFullDisk",
                             "--record",
                             [](const std::string& dir) { return OnFullTmpfs(dir, "play.json"); },
                             {},
                             "play.json completely: disk full"},
                      // One line fits under the limit, the second does not: the first is kept whole.
                      Output{"ReportBeyondTheFileSizeLimit", "--report",
                             [](const std::string& dir) { return dir + "/report.jsonl"; },
                             [] {
                                 // Read first so that the hard limit goes back unchanged; only the
                                 // soft one is lowered.
                                 rlimit lim{};
                                 getrlimit(RLIMIT_FSIZE, &lim);
                                 // Two lines of 125 bytes or less would both fit and one above 250
                                 // would not fit at all, so a change to the report's fields can
                                 // call for a new number here.
                                 lim.rlim_cur = 250;
                                 setrlimit(RLIMIT_FSIZE, &lim);
                             },
                             "completely: file size limit reached (1 of 2 lines written)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Data dirs that can be read but not written: the game reads them, plays on, says so once ---

struct Unwritable {
    const char* name;
    // The text expected right after "cannot be saved: " in the game's message.
    const char* reason;
    // Makes `data` (holding saved progress) unwritable; in the child, before the game starts.
    // False (with a reason printed) when this machine cannot do it.
    bool (*make)(const std::string& data, std::string& why);
    // Null when make alone brings the failure about.
    void (*inGame)();  // in the game's process, before it starts
    friend std::ostream& operator<<(std::ostream& os, const Unwritable& u) { return os << u.name; }
};

// Writes a save with the store class and file name of the platform, so the game finds it as its
// own. The cases call it while the folder can still be written.
void SaveProgress(const std::string& data, int root, int number) {
    fs::create_directories(data);
    engine::PreferencesStore store;
    store.Open(data + "/" + engine::kPrefsFileName);
    engine::PrefsBatch batch;
    batch.SetInt("LevelManager", root).SetInt("LevelCounter", number);
    store.Commit(batch);
}

// Reads the file afresh; the default of -1 keeps a missing value from passing for a saved level.
std::pair<int, int> SavedProgress(const std::string& data) {
    engine::PreferencesStore store;
    store.Open(data + "/" + engine::kPrefsFileName);
    return {store.GetInt("LevelManager", -1), store.GetInt("LevelCounter", -1)};
}

class UnwritableDataDir : public Cli, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableDataDir, IsReadThePlayGoesOnAndOneLineSaysWhyNothingIsSaved) {
    const Unwritable& c = GetParam();
    const std::string data = Path("data"), out = Path("out");
    // The report goes beside the data dir, not into it, so it can still be written when saving
    // fails.
    fs::create_directories(out);
    auto child = havoc_test::InChild([&] {
        fs::create_directories(data);
        std::string why;
        // Called in the child because mounts and a change of user would otherwise stay with the
        // test process and reach the tests after it.
        if (!c.make(data, why)) {
            std::printf("%s\n", why.c_str());
            return havoc_test::kSkip;
        }
        auto r = havoc_test::RunProgram(Havoc({"--headless", "--autoplay", "win", "--attempts", "2", "--seed", "1",
                                               "--data-dir", data, "--report", out + "/report.jsonl"}),
                                        out, c.inGame ? std::function<void()>(c.inGame) : std::function<void()>());
        std::printf("%s\n", r.Describe().c_str());
        // Unlike an output the user asked for, progress that cannot be saved does not make the run
        // fail.
        HAVOC_CHILD_CHECK(r.code() == 0);
        const std::string said = std::string("Progress of this session cannot be saved: ") + c.reason;
        HAVOC_CHILD_CHECK(havoc_test::CountLines(r.err, said) == 1);
        // The count above finds the right reason; this one makes sure no second line gives
        // another.
        HAVOC_CHILD_CHECK(havoc_test::CountLines(r.err, "cannot be saved") == 1);
        // The saved level first, then the next one: the session goes on from the win.
        std::string report = havoc_test::ReadWhole(out + "/report.jsonl");
        // Comparing with 0 demands the match at the very start of the report, and the newline in
        // the next search demands the start of a later line.
        HAVOC_CHILD_CHECK(report.find("{\"level_index\":4,\"level_number\":5,") == 0);
        HAVOC_CHILD_CHECK(report.find("\n{\"level_index\":5,\"level_number\":6,") != std::string::npos);
        // The file must still hold the old pair 4 and 5, although the session itself went on to 5
        // and 6.
        HAVOC_CHILD_CHECK(SavedProgress(data) == std::make_pair(4, 5));
        return havoc_test::ChildFailures();
    });
    if (child.skipped()) GTEST_SKIP() << child.output;
    EXPECT_TRUE(child.passed()) << child.output;
}

// Gives the child a 1 MiB file system that can be filled or made read-only without touching the
// machine's. Progress has to be saved after the mount, which hides whatever the folder held
// before.
bool OnTmpfs(const std::string& data, std::string& why) {
    return havoc_test::PrivateMounts(why) && havoc_test::MountTmpfs(data, 1024 * 1024, why);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableDataDir,
    ::testing::Values(Unwritable{"ReadOnlyFileSystem", "read-only file system",
                                 [](const std::string& data, std::string& why) {
                                     if (!OnTmpfs(data, why)) return false;
                                     SaveProgress(data, 4, 5);
                                     // Comes after the save, which needs the file system still
                                     // writable.
                                     return havoc_test::RemountReadOnly(data, why);
                                 },
                                 nullptr},
                      Unwritable{"FolderWithoutWritePermission", "permission denied",
                                 [](const std::string& data, std::string& why) {
                                     SaveProgress(data, 4, 5);
                                     // The report folder and the temp dir must stay usable for the player.
                                     const std::string top = fs::path(data).parent_path().string();
                                     // The new user must be able to pass through the temp folder
                                     // to reach both folders inside it.
                                     chmod(top.c_str(), 0755);
                                     // Ownership is handed over before the change of user, since
                                     // an ordinary user cannot give files away.
                                     havoc_test::GiveTree(top + "/out", havoc_test::kNobody, havoc_test::kNobody);
                                     havoc_test::GiveTree(data, havoc_test::kNobody, havoc_test::kNobody);
                                     // 0500 lets the owner list and enter the folder but not
                                     // create, rename or delete anything in it.
                                     chmod(data.c_str(), 0500);
                                     // Needed because root is not held back by permission bits,
                                     // and last because the steps above need root's rights.
                                     return havoc_test::BecomeUser(havoc_test::kNobody, why);
                                 },
                                 nullptr},
                      Unwritable{"FullDisk", "disk full",
                                 [](const std::string& data, std::string& why) {
                                     if (!OnTmpfs(data, why)) return false;
                                     SaveProgress(data, 4, 5);
                                     // The save goes in first; afterwards there would be no room
                                     // for it.
                                     havoc_test::FillDisk(data);
                                     return true;
                                 },
                                 nullptr},
                      // Without SIGXFSZ ignored, the limit would kill the game at its first write past it.
                      Unwritable{"FileSizeLimit", "file size limit reached",
                                 [](const std::string& data, std::string&) {
                                     // The folder stays as it is; the limit below is set in the
                                     // game's process, so this save is not held to it.
                                     SaveProgress(data, 4, 5);
                                     return true;
                                 },
                                 [] {
                                     rlimit lim{};
                                     getrlimit(RLIMIT_FSIZE, &lim);
                                     // The limit counts for each file by itself, so files under
                                     // 4096 bytes can still be written.
                                     lim.rlim_cur = 4096;
                                     setrlimit(RLIMIT_FSIZE, &lim);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- One game per data dir -------------------------------------------------------------------

TEST_F(Cli, ASecondGameOnTheSameDataDirSaysSoAndExits) {
    const std::string data = Path("data");
    fs::create_directories(data);
    {
        // The test process holds the lock in place of a first game. The block ends its life before
        // the second run.
        DataDirLock first;
        std::string error;
        ASSERT_TRUE(first.Acquire(data, error)) << error;
        auto r = havoc_test::RunProgram(Havoc({"--headless", "--seconds", "1", "--data-dir", data}), tmp.str());
        EXPECT_EQ(r.code(), 1) << r.Describe();
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.Describe();
        // Compares the whole error text, so an extra line or another path fails.
        EXPECT_EQ(r.err, "havoc: the game is already running with the data dir " + data + "\n");
        // Since the lock is held at this point, this also shows that taking it puts no file in the
        // data dir.
        EXPECT_TRUE(fs::is_empty(data)) << "the second game touched the first one's files";
    }
    // The same command line now works, which shows that the refusal came from the lock alone.
    auto r = havoc_test::RunProgram(Havoc({"--headless", "--seconds", "1", "--data-dir", data}), tmp.str());
    EXPECT_EQ(r.code(), 0) << r.Describe();
}

// With a umask of 0 the system takes no bits away, so the files show the exact modes the game
// asked for; a strict one such as 077 could hide a mode that is too wide. It is set in the game's
// process only.
TEST_F(Cli, EveryFileInTheDataDirIsOwnerOnlyWhateverTheUmask) {
    const std::string data = Path("data");
    auto r = havoc_test::RunProgram(
        Havoc({"--headless", "--autoplay", "win", "--attempts", "1", "--seed", "1", "--data-dir", data}), tmp.str(),
        [] { umask(0); });
    ASSERT_EQ(r.code(), 0) << r.Describe();
    struct stat st {};
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int files = 0;
    for (const auto& e : fs::directory_iterator(data)) {
        SCOPED_TRACE(e.path().string());
        ASSERT_EQ(stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ++files;
    }
    // Keeps the loop from passing on a folder where little or nothing was written.
    EXPECT_GE(files, 4) << "the store, the log and the two analytics files";
}

}  // namespace
