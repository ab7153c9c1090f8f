/*
 * Drives the preference store through its public calls, first in memory and then on an SQLite file
 * in a temporary folder made for each test. The file tests write through one store and look at the
 * result through a second store, a bare copy of the file or the plain SQLite API, so they check
 * what reached the file and not what the writer remembers. Other cases kill a writing process,
 * spoil the file or pass a path that cannot hold a database; the store then has to recover, move
 * the file aside or fall back to memory. A store is gone before its file is spoiled from outside.
 */
#include "platform/prefs/preferences_store.h"

#include "platform/base/log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using engine::PreferencesStore;
using engine::PrefType;

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary and truncating, so the file afterwards holds exactly these bytes and nothing of its
    // old content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty second iterator means end of stream. A file that cannot be opened reads as an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Runs SQL on the file with the plain SQLite API, as another program would.
void RawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // A failing ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}
// Returns "ok" for a sound database, otherwise SQLite's complaints run together. If the file
// cannot be opened the result is empty, which also fails a comparison with "ok". Opening read-only
// keeps the check from creating a missing file.
std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                // Any other value would make sqlite3_exec stop after this row.
                return 0;
            },
            &verdict, nullptr);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed on both
    // paths; closing null does nothing.
    sqlite3_close(db);
    return verdict;
}


// Gives each test a folder of its own. path_ names a file in it that does not exist until the test
// creates it.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        std::string tmpl = (fs::temp_directory_path() / "havoc-prefs-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so dir_ may be taken from tmpl only
        // after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "prefs.sqlite").string();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw on a failed removal, so the line after it still
        // runs.
        fs::remove_all(dir_, ec);
        engine::log::SetQuiet(false);
    }

    fs::path dir_;
    std::string path_;
};

}  // namespace

TEST(PreferencesStore, StartsEmptyInMemory) {
    PreferencesStore store;
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_FALSE(store.HasKey("LevelCounter"));
    EXPECT_EQ(store.GetInt("LevelCounter", 1), 1);
    EXPECT_TRUE(store.SetInt("LevelCounter", 4));
    EXPECT_EQ(store.GetInt("LevelCounter", 1), 4);
}

TEST(PreferencesStore, IntsRoundTripAtTheLimits) {
    PreferencesStore store;
    for (std::int32_t v : {0, 1, -1, INT_MAX, INT_MIN}) {
        ASSERT_TRUE(store.SetInt("k", v));
        // The default 99 is none of the stored values, so a read that fell back to it would show.
        EXPECT_EQ(store.GetInt("k", 99), v);
    }
}

TEST(PreferencesStore, FloatsRoundTripBitForBit) {
    PreferencesStore store;
    for (float v : {0.1f, -0.0f, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        ASSERT_TRUE(store.SetFloat("f", v));
        float back = store.GetFloat("f", 7.0f);
        // Compares bytes, because == would accept 0.0f for -0.0f.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    }
    // NaN never equals itself, so it is tested apart from the loop. SQLite stores a NaN double as
    // NULL; the type check shows the key still counts as a float.
    ASSERT_TRUE(store.SetFloat("f", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(store.GetFloat("f", 7.0f)));
    EXPECT_EQ(store.TypeOf("f"), PrefType::Float);
}

TEST(PreferencesStore, StringsRoundTripByteForByte) {
    PreferencesStore store;
    // The explicit length 3 keeps the zero byte and the 'b' after it; built from the bare literal,
    // the string would end at 'a'. The empty string is here because it must still count as a
    // stored key.
    const std::string cases[] = {"",
                                 "True",
                                 "Grüße, 世界 🎨",
                                 std::string("a\0b", 3),
                                 "'); DROP TABLE prefs; --",
                                 std::string(100000, 'x'),
                                 "\xff\xfe not UTF-8"};
    for (const std::string& v : cases) {
        ASSERT_TRUE(store.SetString("s", v));
        EXPECT_EQ(store.GetString("s", "default"), v);
        EXPECT_TRUE(store.HasKey("s"));
    }
}

TEST(PreferencesStore, AKeyHoldsOneTypeAndOtherTypesReadAsDefault) {
    PreferencesStore store;
    store.SetInt("Sound", 1);
    EXPECT_EQ(store.TypeOf("Sound"), PrefType::Int);
    // A stored 1 is not converted to "1" or 1.0f: a getter of another type acts as if the key were
    // missing.
    EXPECT_EQ(store.GetString("Sound", "True"), "True");
    EXPECT_EQ(store.GetFloat("Sound", 2.5f), 2.5f);

    // Writing another type replaces the old value, so the key never holds an int and a string at
    // once.
    store.SetString("Sound", "False");
    EXPECT_EQ(store.TypeOf("Sound"), PrefType::String);
    EXPECT_EQ(store.GetInt("Sound", -3), -3);
    EXPECT_EQ(store.GetString("Sound"), "False");
}

TEST(PreferencesStore, KeysAreCaseSensitiveAndTakenLiterally) {
    PreferencesStore store;
    store.SetInt("IsVibration", 1);
    store.SetInt("isvibration", 0);
    store.SetInt("x' OR '1'='1", 5);
    // The empty string is a valid key like any other.
    store.SetInt("", 6);
    EXPECT_EQ(store.GetInt("IsVibration"), 1);
    EXPECT_EQ(store.GetInt("isvibration", 9), 0);
    EXPECT_EQ(store.GetInt("x' OR '1'='1"), 5);
    EXPECT_EQ(store.GetInt(""), 6);
    EXPECT_FALSE(store.HasKey("x"));
    // Keys come sorted by byte value: the empty key first, then 'I' (73), 'i' (105) and 'x' (120).
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"", "IsVibration", "isvibration", "x' OR '1'='1"}));
}

TEST(PreferencesStore, DeleteKeyAndDeleteAll) {
    PreferencesStore store;
    store.SetInt("a", 1);
    store.SetFloat("b", 2.0f);
    store.SetString("c", "3");
    EXPECT_TRUE(store.DeleteKey("a"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store.DeleteKey("never-there"));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 10), 10);
    EXPECT_TRUE(store.HasKey("b"));
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_TRUE(store.Keys().empty());
    store.SetInt("a", 4);
    EXPECT_EQ(store.GetInt("a"), 4);
}

TEST(PreferencesStore, OpenInMemoryStartsAFreshStore) {
    PreferencesStore store;
    store.SetInt("a", 1);
    store.OpenInMemory();
    EXPECT_FALSE(store.HasKey("a"));
}

TEST_F(PrefsFileTest, ValuesSurviveClosingAndReopening) {
    {
        // The inner block destroys the store before the file is opened again. There is no Save or
        // Close, so destruction alone must leave the values in the file.
        PreferencesStore store;
        ASSERT_TRUE(store.Open(path_));
        EXPECT_FALSE(store.IsInMemory());
        EXPECT_EQ(store.Path(), path_);
        store.SetInt("LevelManager", 3);
        store.SetInt("LevelCounter", 12);
        store.SetFloat("volume", 0.75f);
        store.SetString("Vibrate", "False");
    }
    PreferencesStore again;
    ASSERT_TRUE(again.Open(path_));
    EXPECT_EQ(again.GetInt("LevelManager"), 3);
    EXPECT_EQ(again.GetInt("LevelCounter"), 12);
    EXPECT_EQ(again.GetFloat("volume"), 0.75f);
    EXPECT_EQ(again.GetString("Vibrate"), "False");
    // An empty path means the file was accepted and not treated as damaged.
    EXPECT_EQ(again.MovedAsidePath(), "");
}

TEST_F(PrefsFileTest, AWriteIsVisibleToAnotherConnectionBeforeSave) {
    PreferencesStore writer;
    ASSERT_TRUE(writer.Open(path_));
    writer.SetInt("LevelCounter", 7);
    PreferencesStore reader;
    ASSERT_TRUE(reader.Open(path_));
    EXPECT_EQ(reader.GetInt("LevelCounter"), 7);
    writer.DeleteKey("LevelCounter");
    // The reader has already seen 7, so this also fails if it answers from a stale copy of its
    // own.
    EXPECT_FALSE(reader.HasKey("LevelCounter"));
}

TEST_F(PrefsFileTest, SavePutsEveryWriteIntoTheMainFile) {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    store.SetInt("LevelCounter", 9);
    // The store stays open while the file is copied, so the values can only have got there through
    // Save and not through work done on closing.
    store.Save();
    // The main file alone, without its log, as the disk would hold it after a power cut.
    const std::string copy = (dir_ / "copy.sqlite").string();
    fs::copy_file(path_, copy);
    PreferencesStore fromCopy;
    ASSERT_TRUE(fromCopy.Open(copy));
    EXPECT_EQ(fromCopy.GetInt("LevelCounter"), 9);
}

// The child sends each index through a pipe once both of its writes have returned. The parent
// reads 40 of them, kills the child at an arbitrary point and expects every pair up to the last
// index it read.
TEST_F(PrefsFileTest, KillingTheWriterLosesNoAcknowledgedWrite) {
    for (engine::Durability durability : {engine::Durability::PowerSafe, engine::Durability::CrashSafe}) {
        // Each durability setting gets its own file, so the second round cannot pass on keys left
        // by the first.
        std::string path = path_ + (durability == engine::Durability::PowerSafe ? ".full" : ".normal");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If the child kept its own read end open, a full pipe would block it forever once the
            // parent was gone.
            close(fds[0]);
            PreferencesStore store;
            engine::PrefsOptions options;
            options.durability = durability;
            // _exit skips the exit handlers and buffered output the child inherited from the test
            // program through fork.
            if (!store.Open(path, options)) _exit(2);
            // Bounded, so a parent that fails before killing leaves no endless writer behind.
            for (int i = 0; i < 20000; ++i) {
                store.SetInt("key" + std::to_string(i), i);
                // The letter changes with the index, so a value stored under the wrong key is
                // usually noticed: i = 27 gives 200 times 'b'.
                store.SetString("text" + std::to_string(i), std::string(200, 'a' + i % 26));
                // Sent only after both setters returned; this is what makes the pair acknowledged.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
            }
            _exit(0);
        }
        // With the parent's write end closed, read returns 0 when the child dies early; otherwise
        // the loop below would wait forever.
        close(fds[1]);
        const int acknowledged = 40;
        int last = -1;
        bool readAll = true;
        // After 40 full reads last is 39. The child may have written more by then, but nothing is
        // claimed about those keys.
        for (int n = 0; n < acknowledged && readAll; ++n) readAll = read(fds[0], &last, sizeof last) == sizeof last;
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that it no longer has the file open when the
        // parent opens it.
        waitpid(child, &status, 0);
        close(fds[0]);
        // Checked only after the kill and the wait, so a failure here leaves no child process
        // behind.
        ASSERT_TRUE(readAll);
        // Shows that the signal ended the child and that it had not already run to one of its
        // _exit calls.
        EXPECT_TRUE(WIFSIGNALED(status));

        PreferencesStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(store.MovedAsidePath(), "");
        for (int i = 0; i <= last; ++i) {
            EXPECT_EQ(store.GetInt("key" + std::to_string(i), -1), i);
            EXPECT_EQ(store.GetString("text" + std::to_string(i)), std::string(200, 'a' + i % 26));
        }
        store.Close();
        EXPECT_EQ(IntegrityOf(path), "ok");
    }
}

// One way of spoiling a file. apply is a plain function pointer, so the lambdas below must not
// capture anything. name becomes part of the test's name and may therefore hold only letters,
// digits and '_'.
struct Damage {
    const char* name;
    // Spoils the file at `path` (which holds a few hundred keys).
    void (*apply)(const std::string& path);
    // Lets GoogleTest print the name of a failing case instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }
};

class PrefsDamageTest : public PrefsFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefsDamageTest, ADamagedFileIsMovedAsideAndTheStoreStartsOnDefaults) {
    {
        PreferencesStore store;
        ASSERT_TRUE(store.Open(path_));
        // 300 values of 100 bytes make at least 30000 bytes, so the file reaches past the 16384
        // bytes that the page damage below touches.
        for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    GetParam().apply(path_);
    // Read before Open, to compare with the file that was moved.
    const std::string damaged = ReadFile(path_);

    engine::LogCapture capture;
    PreferencesStore store;
    EXPECT_TRUE(store.Open(path_));
    EXPECT_FALSE(store.IsInMemory());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "moved it to"), 1);
    EXPECT_FALSE(store.HasKey("key1"));
    EXPECT_EQ(store.GetInt("LevelCounter", 1), 1);

    // The damaged file is kept as it was, beside the new one.
    const std::string aside = store.MovedAsidePath();
    ASSERT_NE(aside, "");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(aside.rfind(path_ + ".corrupt-", 0), 0u) << aside;
    // Comparing inside EXPECT_TRUE keeps both files' binary contents out of the failure message.
    EXPECT_TRUE(ReadFile(aside) == damaged) << "the moved file was changed";

    store.SetInt("LevelCounter", 2);
    store.Close();
    PreferencesStore again;
    // The replacement must itself be a sound file: it opens without being moved aside and keeps
    // the new value.
    EXPECT_TRUE(again.Open(path_));
    EXPECT_EQ(again.GetInt("LevelCounter"), 2);
    EXPECT_EQ(again.MovedAsidePath(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Damages, PrefsDamageTest,
    ::testing::Values(
        Damage{"Garbage",
               [](const std::string& p) { WriteFile(p, "this is not a database, just some text the player typed\n"); }},
        Damage{"TruncatedToHalf",
               [](const std::string& p) {
                   auto size = fs::file_size(p);
                   // The first half survives with the SQLite header in it, so the opening bytes
                   // still look like a database.
                   fs::resize_file(p, size / 2);
               }},
        Damage{"PagesOverwritten",
               [](const std::string& p) {
                   // Opening with both in and out keeps the existing content; out alone would
                   // empty the file.
                   std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                   // Leaves the first 4096 bytes alone and spoils bytes 4096 to 16383.
                   f.seekp(4096);
                   std::string junk(4096 * 3, '\x5a');
                   f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
               }},
        Damage{"HeaderOverwritten",
               [](const std::string& p) {
                   std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                   // Exactly the 16 bytes in which SQLite keeps its file signature; the rest stays
                   // intact.
                   f.write("garbage header!!", 16);
               }},
        Damage{"ForeignSchema",
               [](const std::string& p) {
                   fs::remove(p);
                   // A sound database whose prefs table has other columns, so a check for
                   // corruption alone would not reject it. The old file is removed first, as
                   // CREATE TABLE would fail on an existing prefs table.
                   RawExec(p, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', x'00');");
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFileTest, LeftoverLogFilesOfADamagedDatabaseDoNotReachTheFreshOne) {
    WriteFile(path_, "garbage garbage garbage garbage garbage garbage garbage garbage");
    // SQLite finds these side files by the database's name, so left in place they would sit beside
    // the fresh file as if they were its own.
    WriteFile(path_ + "-wal", "old log of another database");
    WriteFile(path_ + "-shm", "old index");
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    EXPECT_NE(store.MovedAsidePath(), "");
    EXPECT_TRUE(store.Keys().empty());
    store.SetInt("a", 1);
    store.Close();
    EXPECT_EQ(IntegrityOf(path_), "ok");
    PreferencesStore again;
    ASSERT_TRUE(again.Open(path_));
    EXPECT_EQ(again.Keys(), std::vector<std::string>{"a"});
}

TEST_F(PrefsFileTest, AMissingFolderFallsBackToMemoryWithOneWarning) {
    engine::LogCapture capture;
    PreferencesStore store;
    // SQLite creates a missing file but not a missing folder, so this open cannot succeed.
    EXPECT_FALSE(store.Open((dir_ / "no-such-folder" / "prefs.sqlite").string()));
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(store.SetInt("LevelCounter", 3));
    EXPECT_EQ(store.GetInt("LevelCounter"), 3);
}

TEST_F(PrefsFileTest, APathThatIsAFolderIsNotTouched) {
    fs::create_directory(dir_ / "prefs-dir");
    PreferencesStore store;
    // A folder is no damaged database: the open fails, but the folder must stay where it is.
    EXPECT_FALSE(store.Open((dir_ / "prefs-dir").string()));
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs-dir"));
    EXPECT_EQ(store.MovedAsidePath(), "");
}

TEST_F(PrefsFileTest, OpeningAnotherFileSwitchesStores) {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    store.SetInt("which", 1);
    // Opens the second file without closing the first; the store has to let go of the old one
    // itself.
    ASSERT_TRUE(store.Open(path_ + ".other"));
    EXPECT_FALSE(store.HasKey("which"));
    store.SetInt("which", 2);
    ASSERT_TRUE(store.Open(path_));
    // Still 1, so the 2 went only to the other file.
    EXPECT_EQ(store.GetInt("which"), 1);
}

TEST_F(PrefsFileTest, TheSharedStoreOpensInTheDataDir) {
    ASSERT_TRUE(engine::OpenPrefsInDataDir(dir_.string()));
    engine::Prefs().SetInt("LevelCounter", 5);
    EXPECT_TRUE(fs::exists(dir_ / engine::kPrefsFileName));
    // Prefs() is shared by the whole program, so it must let go of the file before TearDown
    // deletes the folder.
    engine::Prefs().Close();
    EXPECT_TRUE(engine::Prefs().IsInMemory());
    PreferencesStore again;
    ASSERT_TRUE(again.Open((dir_ / engine::kPrefsFileName).string()));
    EXPECT_EQ(again.GetInt("LevelCounter"), 5);
}
