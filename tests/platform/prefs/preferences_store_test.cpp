/*
 * Checks a key-value store that keeps its data in an SQLite file, first in memory and then on real
 * files in a temporary folder made for each test. Where saving matters, values written through one
 * store are read back through a second store or plain SQLite, so a value held only in the first
 * store's memory cannot pass for a saved one. Tables of cases drive three shared test bodies: ways
 * to spoil the file, rows to find in it and ways to make it unwritable. Work that must be killed,
 * or that gives up its own rights, runs in a child process, and the parent judges what it reports
 * and leaves on disk.
 */
#include "platform/prefs/preferences_store.h"

#include "platform/base/log.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using engine::PreferencesStore;
using engine::PrefType;

namespace {

// Replaces whatever the file held. The stream closes when the function returns, so a caller can
// open the file at once, and binary mode keeps the bytes as given.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Runs SQL on the file with the plain SQLite API, as another program would.
void RawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // SQLite creates a missing file here, so the cases that remove the file first start from a new
    // database. A failed ASSERT leaves only this function; the calling test runs on with the
    // failure recorded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}
// Gives "ok" for a sound database, the joined messages for a broken one and an empty string when
// the file cannot be opened. Comparing with "ok" therefore catches both kinds of trouble.
std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string verdict;
    // Opening read-only keeps a missing file from being created, which would then pass as a sound
    // empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                // Zero tells SQLite to go on with the next row; another value would stop after the
                // first message.
                return 0;
            },
            &verdict, nullptr);
    }
    // Reached after a failed open too, because SQLite usually hands out a handle even then and it
    // has to be closed.
    sqlite3_close(db);
    return verdict;
}

// Gives each test its own folder. path_ names a file that does not exist yet, so the first Open in
// a test creates it unless the test puts something there before.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        std::string tmpl = (fs::temp_directory_path() / "havoc-prefs-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer,
        // and dir_ may only be taken from it afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "prefs.sqlite").string();
    }
    void TearDown() override {
        // The error_code form reports a failed removal without throwing, so cleaning up cannot
        // turn a finished test into a failure.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::log::SetQuiet(false);
    }

    fs::path dir_;
    std::string path_;
};

}  // namespace

// A store that was never opened accepts writes and reports true for them. This differs from a
// store whose Open failed, where SetInt keeps the value for the session but returns false.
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
        // The default 99 is not among the tested values, so a lost write cannot look like a
        // correct read.
        EXPECT_EQ(store.GetInt("k", 99), v);
    }
}

TEST(PreferencesStore, FloatsRoundTripBitForBit) {
    PreferencesStore store;
    for (float v : {0.1f, -0.0f, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        ASSERT_TRUE(store.SetFloat("f", v));
        float back = store.GetFloat("f", 7.0f);
        // Bits are compared because -0.0f == 0.0f is true; a plain comparison would not notice a
        // lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << v;
    }
    // NaN is unequal to itself, so it needs isnan. SQLite turns a NaN bound as a double into NULL,
    // which is why the key's type is checked as well: it has to stay Float whatever the value
    // column holds.
    ASSERT_TRUE(store.SetFloat("f", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(store.GetFloat("f", 7.0f)));
    EXPECT_EQ(store.TypeOf("f"), PrefType::Float);
}

TEST(PreferencesStore, StringsRoundTripByteForByte) {
    PreferencesStore store;
    // The string with a zero byte needs its length of 3 spelled out, since building it from the
    // literal alone would stop after "a". For the empty string, the "default" fallback and HasKey
    // below tell a stored empty value from a missing key.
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
    // A read of the wrong type returns the caller's default and converts nothing: the stored 1
    // becomes neither "1" nor 1.0f.
    EXPECT_EQ(store.GetString("Sound", "True"), "True");
    EXPECT_EQ(store.GetFloat("Sound", 2.5f), 2.5f);

    // Writing another type replaces the entry, type included, so the integer 1 is gone and GetInt
    // falls back to -3.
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
    store.SetInt("", 6);
    EXPECT_EQ(store.GetInt("IsVibration"), 1);
    EXPECT_EQ(store.GetInt("isvibration", 9), 0);
    EXPECT_EQ(store.GetInt("x' OR '1'='1"), 5);
    EXPECT_EQ(store.GetInt(""), 6);
    EXPECT_FALSE(store.HasKey("x"));
    // The comparison depends on order. Keys come sorted by byte value: the empty key first, then
    // "I" (0x49) before "i" (0x69) before "x" (0x78).
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"", "IsVibration", "isvibration", "x' OR '1'='1"}));
}

TEST(PreferencesStore, DeleteKeyAndDeleteAll) {
    PreferencesStore store;
    store.SetInt("a", 1);
    store.SetFloat("b", 2.0f);
    store.SetString("c", "3");
    EXPECT_TRUE(store.DeleteKey("a"));
    // Deleting a key that does not exist counts as success, so callers need not ask HasKey first.
    EXPECT_TRUE(store.DeleteKey("never-there"));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 10), 10);
    EXPECT_TRUE(store.HasKey("b"));
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_TRUE(store.Keys().empty());
    // Shows that DeleteAll removes the entries but leaves a store that still takes writes.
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
        // The inner scope destroys the store without a call to Save or Close, so the values have
        // to reach the file through the writes and the destructor alone.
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
    // An empty path means the file was accepted as it stood; a store that had started afresh would
    // name the old file here.
    EXPECT_EQ(again.MovedAsidePath(), "");
}

TEST_F(PrefsFileTest, AWriteIsVisibleToAnotherConnectionBeforeSave) {
    PreferencesStore writer;
    ASSERT_TRUE(writer.Open(path_));
    writer.SetInt("LevelCounter", 7);
    PreferencesStore reader;
    ASSERT_TRUE(reader.Open(path_));
    EXPECT_EQ(reader.GetInt("LevelCounter"), 7);
    // The reader is already open when the key is deleted. It must look at the file again for
    // HasKey, so a reader that only kept what it loaded during Open would fail here.
    writer.DeleteKey("LevelCounter");
    EXPECT_FALSE(reader.HasKey("LevelCounter"));
}

TEST_F(PrefsFileTest, SavePutsEveryWriteIntoTheMainFile) {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    store.SetInt("LevelCounter", 9);
    // The store stays open while the file is copied, so it is this call, and not the work done on
    // closing, that has to bring the value into the main file.
    store.Save();
    // The main file alone, without its log, as the disk would hold it after a power cut.
    const std::string copy = (dir_ / "copy.sqlite").string();
    fs::copy_file(path_, copy);
    PreferencesStore fromCopy;
    ASSERT_TRUE(fromCopy.Open(copy));
    EXPECT_EQ(fromCopy.GetInt("LevelCounter"), 9);
}

namespace {

// Runs `writeOne(store, i)` for i = 0, 1, ... in a child process that reports each one done,
// kills the child once `acknowledged` were reported and returns the last one (-1 on trouble).
int KillTheWriterAfter(const std::string& path, engine::Durability durability, int acknowledged,
                       void (*writeOne)(PreferencesStore&, int)) {
    // The pipe carries one int per finished write from child to parent. writeOne is a plain
    // function pointer, so the lambdas passed in cannot capture anything and must derive their
    // data from i.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The child only writes to the pipe. It leaves through _exit on each path, so the test
        // program's exit handlers and buffered output do not run a second time.
        close(fds[0]);
        PreferencesStore store;
        engine::PrefsOptions options;
        options.durability = durability;
        if (!store.Open(path, options)) _exit(2);
        // Bounded, so a parent that fails before killing leaves no endless writer behind.
        for (int i = 0; i < 20000; ++i) {
            // The number goes into the pipe only after writeOne has returned. A number the parent
            // has read therefore stands for a write the store had already reported back on.
            writeOne(store, i);
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
        _exit(0);
    }
    // The parent must drop its own write end. Otherwise read would wait forever if the child died
    // early, because the pipe would still have an open writer.
    close(fds[1]);
    int last = -1;
    bool readAll = true;
    // Each read replaces last, so 40 acknowledged writes leave it at 39. A child that dies early
    // ends the pipe, read returns 0 and the loop stops.
    for (int n = 0; n < acknowledged && readAll; ++n) readAll = read(fds[0], &last, sizeof last) == sizeof last;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    // A child that ended by itself, by an exit code or by finishing its 20000 writes, was not
    // killed in the middle of its work, so that run gives -1 as well.
    return readAll && WIFSIGNALED(status) ? last : -1;
}

// The same result is expected of both settings, because a killed process leaves its completed file
// writes with the operating system. A power cut is not played through here.
constexpr engine::Durability kDurabilities[] = {engine::Durability::PowerSafe, engine::Durability::CrashSafe};

}  // namespace

TEST_F(PrefsFileTest, KillingTheWriterLosesNoAcknowledgedWrite) {
    for (engine::Durability durability : kDurabilities) {
        // Each setting gets its own file; rows left by the first round would otherwise satisfy the
        // checks of the second.
        std::string path = path_ + (durability == engine::Durability::PowerSafe ? ".full" : ".normal");
        int last = KillTheWriterAfter(path, durability, 40, [](PreferencesStore& store, int i) {
            store.SetInt("key" + std::to_string(i), i);
            store.SetString("text" + std::to_string(i), std::string(200, 'a' + i % 26));
        });
        // Stops on -1, for which the loop below would run zero times and check nothing.
        ASSERT_GE(last, 0);

        PreferencesStore store;
        ASSERT_TRUE(store.Open(path));
        EXPECT_EQ(store.MovedAsidePath(), "");
        // Only indexes up to last are certain. The child may have written more before the kill,
        // and those keys are not judged. The text is rebuilt from the index: i = 27 gives 27 % 26
        // = 1, so 200 times "b".
        for (int i = 0; i <= last; ++i) {
            EXPECT_EQ(store.GetInt("key" + std::to_string(i), -1), i);
            EXPECT_EQ(store.GetString("text" + std::to_string(i)), std::string(200, 'a' + i % 26));
        }
        store.Close();
        EXPECT_EQ(IntegrityOf(path), "ok");
    }
}

// One way to spoil a store's file. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores; the stream operator makes a failure print it.
struct Damage {
    const char* name;
    // Spoils the file at `path` (which holds a few hundred keys).
    void (*apply)(const std::string& path);
    friend std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }
};

class PrefsDamageTest : public PrefsFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefsDamageTest, ADamagedFileIsMovedAsideAndTheStoreStartsOnDefaults) {
    {
        PreferencesStore store;
        ASSERT_TRUE(store.Open(path_));
        // 300 values of 100 bytes are about 30000 bytes, enough to reach past the range that the
        // PagesOverwritten case writes to. The scope then closes the store before the file is
        // spoiled.
        for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    GetParam().apply(path_);
    // Taken after the damage and before Open, so it is the exact content the moved file must still
    // have.
    const std::string damaged = ReadFile(path_);

    engine::LogCapture capture;
    PreferencesStore store;
    EXPECT_TRUE(store.Open(path_));
    EXPECT_FALSE(store.IsInMemory());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "moved it to"), 1);
    EXPECT_FALSE(store.HasKey("key1"));
    // With the view case below, a store that read through the view would find 9 here and not the
    // default 1.
    EXPECT_EQ(store.GetInt("LevelCounter", 1), 1);

    // The damaged file is kept as it was, beside the new one.
    const std::string aside = store.MovedAsidePath();
    ASSERT_NE(aside, "");
    // rfind with position 0 can match only at the very start, so it returns 0 when the name begins
    // with the prefix and npos otherwise.
    EXPECT_EQ(aside.rfind(path_ + ".corrupt-", 0), 0u) << aside;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' binary content.
    EXPECT_TRUE(ReadFile(aside) == damaged) << "the moved file was changed";

    // The replacement must be a working store: it keeps a value across closing, and the next Open
    // accepts it without moving anything aside again.
    store.SetInt("LevelCounter", 2);
    store.Close();
    PreferencesStore again;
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
                   // The header stays whole, but the file is now shorter than the page count
                   // recorded in it.
                   auto size = fs::file_size(p);
                   fs::resize_file(p, size / 2);
               }},
        Damage{"PagesOverwritten",
               [](const std::string& p) {
                   // Opening for both reading and writing keeps the existing content. The junk
                   // covers bytes 4096 to 16383 (4096 + 3 * 4096 = 16384), so the header at the
                   // start stays intact and looking at it alone would not reveal the damage.
                   std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                   f.seekp(4096);
                   std::string junk(4096 * 3, '\x5a');
                   f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
               }},
        Damage{"HeaderOverwritten",
               [](const std::string& p) {
                   std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                   // Only the first 16 bytes change, which is where SQLite keeps the text that
                   // marks a file as a database.
                   f.write("garbage header!!", 16);
               }},
        Damage{"ForeignSchema",
               [](const std::string& p) {
                   // From here on the cases are well-formed databases that an integrity check
                   // would pass. Only their schema shows that they are not the store's own.
                   fs::remove(p);
                   RawExec(p, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', x'00');");
               }},
        // Our columns and one more that every write would have to fill.
        Damage{"ExtraNotNullColumn",
               [](const std::string& p) {
                   fs::remove(p);
                   RawExec(p,
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, "
                           "owner TEXT NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES('a', 1, 2, 'x');");
               }},
        Damage{"TriggerThatRefusesWrites",
               [](const std::string& p) {
                   // The store's own file is kept and only gains a trigger, so the table and its
                   // rows still look right and reading would work; the refusal would first show on
                   // an insert.
                   RawExec(p, "CREATE TRIGGER no_writes BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END");
               }},
        Damage{"ViewNamedLikeOurTable",
               [](const std::string& p) {
                   // The view offers the columns key, type and value, so a plain SELECT would
                   // succeed. The store has to notice that prefs is not a table.
                   fs::remove(p);
                   RawExec(p,
                           "CREATE TABLE settings(k, v); INSERT INTO settings VALUES('LevelCounter', 9); "
                           "CREATE VIEW prefs AS SELECT k AS key, 1 AS type, v AS value FROM settings");
               }},
        Damage{"AnotherProgramsTableBesideOurs",
               [](const std::string& p) { RawExec(p, "CREATE TABLE scores(player, points)"); }},
        Damage{"AnIndexOfSomeoneElse",
               [](const std::string& p) { RawExec(p, "CREATE INDEX by_value ON prefs(value)"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFileTest, LeftoverLogFilesOfADamagedDatabaseDoNotReachTheFreshOne) {
    WriteFile(path_, "garbage garbage garbage garbage garbage garbage garbage garbage");
    // SQLite looks for its log and shared index under these two names beside the database. Left in
    // place, they would be taken as belonging to the new file created under the same path.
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
    // Open reports false, yet the store remains usable in memory, so the caller can go on without
    // handling the failure.
    EXPECT_FALSE(store.Open((dir_ / "no-such-folder" / "prefs.sqlite").string()));
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning), 1);
    EXPECT_EQ(store.SaveProblem(), "the folder does not exist");
    // The session keeps the value; the false says it is not saved.
    EXPECT_FALSE(store.SetInt("LevelCounter", 3));
    EXPECT_EQ(store.GetInt("LevelCounter"), 3);
}

TEST_F(PrefsFileTest, APathThatIsAFolderIsNotTouched) {
    fs::create_directory(dir_ / "prefs-dir");
    PreferencesStore store;
    // A folder is not treated like a damaged file: nothing is renamed and no new store takes its
    // place.
    EXPECT_FALSE(store.Open((dir_ / "prefs-dir").string()));
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs-dir"));
    EXPECT_EQ(store.MovedAsidePath(), "");
}

TEST_F(PrefsFileTest, OpeningAnotherFileSwitchesStores) {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    store.SetInt("which", 1);
    ASSERT_TRUE(store.Open(path_ + ".other"));
    EXPECT_FALSE(store.HasKey("which"));
    store.SetInt("which", 2);
    // The value is 1 again and not 2, which shows that the write made after the switch went to the
    // other file only.
    ASSERT_TRUE(store.Open(path_));
    EXPECT_EQ(store.GetInt("which"), 1);
}

TEST_F(PrefsFileTest, TheSharedStoreOpensInTheDataDir) {
    ASSERT_TRUE(engine::OpenPrefsInDataDir(dir_.string()));
    engine::Prefs().SetInt("LevelCounter", 5);
    EXPECT_TRUE(fs::exists(dir_ / engine::kPrefsFileName));
    // Closing puts the shared store back in memory. Without it, the store would outlive this test
    // while still tied to a file in a folder that TearDown removes.
    engine::Prefs().Close();
    EXPECT_TRUE(engine::Prefs().IsInMemory());
    PreferencesStore again;
    ASSERT_TRUE(again.Open((dir_ / engine::kPrefsFileName).string()));
    EXPECT_EQ(again.GetInt("LevelCounter"), 5);
}

TEST(PreferencesStore, CommitWritesEveryEntryOfTheBatch) {
    PreferencesStore store;
    engine::PrefsBatch batch;
    batch.SetInt("LevelManager", 4).SetFloat("volume", 0.5f).SetString("Sound", "False").SetInt("LevelManager", 5);
    EXPECT_TRUE(store.Commit(batch));
    EXPECT_EQ(store.GetInt("LevelManager"), 5) << "a later entry for the same key wins";
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_EQ(store.GetString("Sound"), "False");
    // A batch without entries is a success, so callers may commit without checking whether they
    // added anything.
    EXPECT_TRUE(store.Commit(engine::PrefsBatch{}));
}

// One row placed in the file from outside, with what the store should say about it. asInt is empty
// where TryGetInt must refuse the value.
struct Found {
    const char* name;
    const char* sql;  // puts a row for "k" into the file
    std::optional<std::int32_t> asInt;
    const char* described;
    friend std::ostream& operator<<(std::ostream& os, const Found& f) { return os << f.name; }
};

class PrefsFoundTest : public PrefsFileTest, public ::testing::WithParamInterface<Found> {};

// What a stored key holds is told as it is, for the log lines about values the game cannot use.
TEST_P(PrefsFoundTest, TryGetIntAndDescribeTellWhatIsStored) {
    {
        // This first Open creates the prefs table, which the INSERT of the case needs. The store
        // is closed again before plain SQLite writes to the file.
        PreferencesStore store;
        ASSERT_TRUE(store.Open(path_));
    }
    // Looks at the first character, so a case with empty SQL adds no row.
    if (*GetParam().sql) RawExec(path_, GetParam().sql);
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    EXPECT_EQ(store.TryGetInt("k"), GetParam().asInt);
    EXPECT_EQ(store.Describe("k"), GetParam().described);
}

// The second column is the type tag and the third the value, and the two may disagree. A value of
// 12 tagged as text is described as an integer, but TryGetInt refuses it. 5000000000 is above the
// 32-bit limit of 2147483647 and must be refused, not cut down to 705032704. A line break is shown
// as a question mark, so the description stays on one line.
INSTANTIATE_TEST_SUITE_P(
    Values, PrefsFoundTest,
    ::testing::Values(
        Found{"Absent", "", std::nullopt, ""},
        Found{"Integer", "INSERT INTO prefs VALUES('k', 1, -7)", -7, "the integer -7"},
        Found{"IntegerBeyond32Bits", "INSERT INTO prefs VALUES('k', 1, 5000000000)", std::nullopt,
              "the integer 5000000000"},
        Found{"Float", "INSERT INTO prefs VALUES('k', 2, 2.5)", std::nullopt, "the number 2.5"},
        Found{"Text", "INSERT INTO prefs VALUES('k', 3, 'abc')", std::nullopt, "the text \"abc\""},
        Found{"TextWithControlCharacters", "INSERT INTO prefs VALUES('k', 3, 'a' || char(10) || 'b')", std::nullopt,
              "the text \"a?b\""},
        Found{"IntegerTaggedAsText", "INSERT INTO prefs VALUES('k', 3, 12)", std::nullopt, "the integer 12"},
        Found{"Null", "INSERT INTO prefs VALUES('k', 1, NULL)", std::nullopt, "an empty value"},
        Found{"Blob", "INSERT INTO prefs VALUES('k', 1, x'0102')", std::nullopt, "2 bytes of binary data"}),
    [](const auto& info) { return std::string(info.param.name); });

// A commit is one transaction: when the file refuses one of its rows (here another program's
// trigger), none of them is saved; the session carries on with all of them.
TEST_F(PrefsFileTest, ACommitThatFailsSavesNoneOfItsEntries) {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    store.SetInt("LevelManager", 2);
    store.SetInt("LevelCounter", 3);
    // The trigger arrives while the store is open, after the checks made by Open. Both keys
    // already exist, so the commit changes existing rows, and only the LevelCounter row is
    // refused.
    RawExec(path_,
            "CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN NEW.key = 'LevelCounter' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    engine::LogCapture capture;
    engine::PrefsBatch batch;
    batch.SetInt("LevelManager", 3).SetInt("LevelCounter", 4);
    EXPECT_FALSE(store.Commit(batch));
    // The session answers with the new values 3 and 4 although the file took neither.
    EXPECT_EQ(store.GetInt("LevelManager"), 3);
    EXPECT_EQ(store.GetInt("LevelCounter"), 4);
    EXPECT_NE(store.SaveProblem(), "");
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "Progress of this session cannot be saved"), 1);

    // A separate connection reads the file itself, since the store would answer with its session
    // values. The file must still hold 2 and 3: LevelManager comes first in the batch and would be
    // accepted alone, so a 3 there would mean half a commit was saved.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string rows;
    sqlite3_exec(
        db, "SELECT key || '=' || value FROM prefs ORDER BY key",
        [](void* out, int, char** v, char**) {
            *static_cast<std::string*>(out) += std::string(v[0]) + " ";
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(rows, "LevelCounter=3 LevelManager=2 ");
}

// Killed at any moment, a process that commits two keys together leaves them equal.
TEST_F(PrefsFileTest, KillingTheWriterNeverSplitsACommit) {
    for (engine::Durability durability : kDurabilities) {
        std::string path = path_ + (durability == engine::Durability::PowerSafe ? ".full" : ".normal");
        int last = KillTheWriterAfter(path, durability, 30, [](PreferencesStore& store, int i) {
            engine::PrefsBatch batch;
            // The 3000 bytes between the two keys make the commit far larger than two integers,
            // which leaves more room for a kill to land in the middle of it.
            batch.SetInt("LevelManager", i)
                .SetString("padding", std::string(3000, 'a' + i % 26))
                .SetInt("LevelCounter", i);
            // Runs in the child, so leaving here closes the pipe and the parent gets -1 instead of
            // counting a refused commit as done.
            if (!store.Commit(batch)) _exit(4);
        });
        ASSERT_GE(last, 0);
        PreferencesStore store;
        ASSERT_TRUE(store.Open(path));
        // The defaults -1 and -2 differ on purpose of the comparison: if both keys were missing,
        // equal defaults would pass as an unsplit commit.
        int index = store.GetInt("LevelManager", -1);
        EXPECT_EQ(store.GetInt("LevelCounter", -2), index);
        // The child keeps committing until the signal arrives, so the file may be ahead of the
        // last number read: with last at 29, an index of 29 or more is right, while 28 would be a
        // lost commit.
        EXPECT_GE(index, last);
        store.Close();
        EXPECT_EQ(IntegrityOf(path), "ok");
    }
}

TEST_F(PrefsFileTest, FilesAreOwnerOnlyWhateverTheUmask) {
    // A mask of 0 removes no permission bits, so the 0600 found below must come from the store
    // itself. The mask belongs to the whole process and is put back at the end.
    mode_t old = umask(0);
    {
        PreferencesStore store;
        ASSERT_TRUE(store.Open(path_));
        store.SetInt("LevelCounter", 2);
        // The two side files are looked at while the store is open and after a write, because
        // SQLite normally removes them when the last connection closes.
        for (const char* f : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(f);
            struct stat st {};
            ASSERT_EQ(stat((path_ + f).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    // A file an older build left open to everyone is closed to others when it is opened.
    const std::string older = (dir_ / "older.sqlite").string();
    // The statement stores nothing; opening the database is what creates the file, so that chmod
    // has something to work on.
    RawExec(older, "SELECT 1");
    chmod(older.c_str(), 0644);
    {
        PreferencesStore store;
        ASSERT_TRUE(store.Open(older));
    }
    struct stat st {};
    ASSERT_EQ(stat(older.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    umask(old);
}

// Ways a store can be readable but not writable. Each runs in a child process that takes write
// access away from itself only.
struct Unwritable {
    const char* name;
    // Compared word for word with SaveProblem, and also expected as the end of the logged warning.
    const char* reason;
    // Holds "dir/prefs.sqlite" with LevelCounter 5, as a session left it, and takes writing away.
    // False with the reason when this system cannot do that (the case is skipped).
    bool (*make)(const std::string& dir, std::string& why);
    friend std::ostream& operator<<(std::ostream& os, const Unwritable& u) { return os << u.name; }
};

namespace {

// Leaves the store as a finished session does: LevelCounter 5, closed.
void SavedSession(const std::string& dir) {
    PreferencesStore store;
    // Results are not checked here. A setup that failed shows up when the test reads back 4 and 5.
    store.Open(dir + "/prefs.sqlite");
    store.SetInt("LevelManager", 4);
    store.SetInt("LevelCounter", 5);
}

// Leaves the store as a killed session does: the last commit only in the WAL.
void KilledSession(const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        PreferencesStore* store = new PreferencesStore;  // never closed: the process dies first
        store->Open(dir + "/prefs.sqlite");
        store->SetInt("LevelManager", 4);
        store->SetInt("LevelCounter", 5);
        // Ends the process without running destructors or exit handlers, so SQLite gets no chance
        // to fold the log into the main file.
        _exit(0);
    }
    int status = 0;
    // Waiting makes sure the child is gone, and its file locks with it, before the caller remounts
    // or fills the folder.
    waitpid(pid, &status, 0);
}

// The mount is tried only after PrivateMounts has succeeded. Both steps get the same why, which
// the test prints as its reason for skipping.
bool OnTmpfs(const std::string& dir, std::string& why) {
    return havoc_test::PrivateMounts(why) && havoc_test::MountTmpfs(dir, 512 * 1024, why);
}

}  // namespace

class PrefsUnwritableTest : public PrefsFileTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(PrefsUnwritableTest, IsReadAndThePlayGoesOnWithOneMessageSayingWhy) {
    const Unwritable& c = GetParam();
    const std::string dir = (dir_ / "data").string();
    fs::create_directory(dir);
    // Runs in a child because the cases change things that belong to a whole process, such as its
    // user or its file size limit, and later tests must not inherit them.
    auto r = havoc_test::InChild([&] {
        std::string why;
        if (!c.make(dir, why)) {
            std::printf("%s\n", why.c_str());
            return havoc_test::kSkip;
        }
        const std::string file = dir + "/prefs.sqlite";
        engine::LogCapture capture;
        PreferencesStore store;
        // Open still succeeds, since the file can be read. After a kill the values 4 and 5 may sit
        // only in the log, so they have to be found there without write access.
        HAVOC_CHILD_CHECK(store.Open(file));
        HAVOC_CHILD_CHECK(store.GetInt("LevelManager") == 4);
        HAVOC_CHILD_CHECK(store.GetInt("LevelCounter") == 5);
        // Known at the latest when the first write fails (a full disk may only show then).
        HAVOC_CHILD_CHECK(!store.SetInt("LevelCounter", 6));
        HAVOC_CHILD_CHECK(store.GetInt("LevelCounter") == 6);
        std::printf("save problem: \"%s\"\n", store.SaveProblem().c_str());
        HAVOC_CHILD_CHECK(store.SaveProblem() == c.reason);
        // A second failed write must stay silent. The two counts below need each other: the first
        // finds the expected message once, the second rules out a further warning with other
        // words.
        HAVOC_CHILD_CHECK(!store.SetInt("LevelCounter", 7));
        const std::string said = std::string("Progress of this session cannot be saved: ") + c.reason;
        HAVOC_CHILD_CHECK(capture.Count(engine::LogLevel::Warning, said) == 1);
        HAVOC_CHILD_CHECK(capture.Count(engine::LogLevel::Warning) == 1);
        HAVOC_CHILD_CHECK(store.MovedAsidePath().empty());
        for (auto& l : capture.Lines()) std::printf("logged: %s\n", l.text.c_str());
        store.Close();
        // Nothing was lost or moved: the next session reads the same.
        PreferencesStore again;
        // The 6 and 7 lived only in the closed store, so a new one must read the 5 of the earlier
        // session.
        again.Open(file);
        HAVOC_CHILD_CHECK(again.GetInt("LevelCounter") == 5);
        HAVOC_CHILD_CHECK(fs::exists(file));
        return havoc_test::ChildFailures();
    });
    // The skip is raised in the parent, because a skip recorded inside the child would be lost
    // when that process ends.
    if (r.skipped()) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.passed()) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Ways, PrefsUnwritableTest,
                         ::testing::Values(Unwritable{"ReadOnlyFileSystem", "read-only file system",
                                                      [](const std::string& dir, std::string& why) {
                                                          // The order counts: the mount covers dir first, so
                                                          // that the session's files land on it, and write
                                                          // access goes last, because the session itself has
                                                          // to write.
                                                          if (!OnTmpfs(dir, why)) return false;
                                                          SavedSession(dir);
                                                          return havoc_test::RemountReadOnly(dir, why);
                                                      }},
                                           Unwritable{"ReadOnlyFileSystemAfterAKill", "read-only file system",
                                                      [](const std::string& dir, std::string& why) {
                                                          if (!OnTmpfs(dir, why)) return false;
                                                          KilledSession(dir);
                                                          return havoc_test::RemountReadOnly(dir, why);
                                                      }},
                                           Unwritable{"FolderWithoutWritePermission", "permission denied",
                                                      [](const std::string& dir, std::string& why) {
                                                          SavedSession(dir);
                                                          havoc_test::GiveTree(dir, havoc_test::kNobody,
                                                                               havoc_test::kNobody);
                                                          // mkdtemp made the parent folder with mode 0700,
                                                          // which would keep the other user from reaching dir
                                                          // at all; the case would then fail on reading, not
                                                          // on writing.
                                                          chmod(fs::path(dir).parent_path().c_str(), 0755);
                                                          // 0500 lets the owner list and enter the folder but
                                                          // not create files in it, so SQLite cannot add its
                                                          // side files there.
                                                          chmod(dir.c_str(), 0500);
                                                          // Changing the user comes last, since the steps
                                                          // before it need the old rights. It is also what
                                                          // makes the modes count, as root is not held back by
                                                          // them.
                                                          return havoc_test::BecomeUser(havoc_test::kNobody, why);
                                                      }},
                                           Unwritable{"ReadOnlyFile", "permission denied",
                                                      [](const std::string& dir, std::string& why) {
                                                          SavedSession(dir);
                                                          havoc_test::GiveTree(dir, havoc_test::kNobody,
                                                                               havoc_test::kNobody);
                                                          chmod(fs::path(dir).parent_path().c_str(), 0755);
                                                          // Here the folder stays writable and only the
                                                          // database file is closed to writing, the reverse of
                                                          // the case before.
                                                          chmod((dir + "/prefs.sqlite").c_str(), 0400);
                                                          return havoc_test::BecomeUser(havoc_test::kNobody, why);
                                                      }},
                                           Unwritable{"FullDisk", "disk full",
                                                      [](const std::string& dir, std::string& why) {
                                                          if (!OnTmpfs(dir, why)) return false;
                                                          SavedSession(dir);
                                                          // The disk is filled after the session was saved,
                                                          // because the session needs the space for its own
                                                          // files.
                                                          havoc_test::FillDisk(dir);
                                                          return true;
                                                      }},
                                           Unwritable{"FullDiskAfterAKill", "disk full",
                                                      [](const std::string& dir, std::string& why) {
                                                          if (!OnTmpfs(dir, why)) return false;
                                                          KilledSession(dir);
                                                          havoc_test::FillDisk(dir);
                                                          return true;
                                                      }},
                                           Unwritable{"FileSizeLimit", "file size limit reached",
                                                      [](const std::string& dir, std::string&) {
                                                          SavedSession(dir);
                                                          // The limit stops files from growing but not from
                                                          // being read, so the saved values remain available.
                                                          // It is set after the session, which could not be
                                                          // written under it.
                                                          return havoc_test::LimitFileSize(1);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk fills up during play: the session goes on in memory, and the next write after space
// is back saves everything of the session at once.
TEST_F(PrefsFileTest, AWriteThatFailsDuringPlayIsSavedWithTheNextOneThatCan) {
    auto r = havoc_test::InChild([&] {
        engine::LogCapture capture;
        PreferencesStore store;
        HAVOC_CHILD_CHECK(store.Open(path_));
        HAVOC_CHILD_CHECK(store.SetInt("LevelCounter", 2));
        struct stat st {};
        stat((path_ + "-wal").c_str(), &st);
        // The limit equals the log's present size, so what is already there stays valid while the
        // next write that has to extend the log fails.
        havoc_test::LimitFileSize(static_cast<rlim_t>(st.st_size));
        HAVOC_CHILD_CHECK(!store.SetString("Sound", "False"));
        HAVOC_CHILD_CHECK(store.SaveProblem() == "file size limit reached");
        engine::PrefsBatch batch;
        batch.SetInt("LevelManager", 3).SetInt("LevelCounter", 4);
        // The failed batch joins the failed Sound write in memory. The count below shows that two
        // failures in a row give a single warning.
        HAVOC_CHILD_CHECK(!store.Commit(batch));
        HAVOC_CHILD_CHECK(store.GetInt("LevelCounter") == 4);
        HAVOC_CHILD_CHECK(capture.Count(engine::LogLevel::Warning,
                                        "Progress of this session cannot be saved: file size limit reached") == 1);
        havoc_test::LiftFileSizeLimit();
        // An unrelated key is written, yet its success must also carry the earlier failed entries
        // into the file and clear the reported problem.
        HAVOC_CHILD_CHECK(store.SetInt("IsVibration", 0));
        HAVOC_CHILD_CHECK(store.SaveProblem().empty());
        HAVOC_CHILD_CHECK(!store.IsInMemory());
        store.Close();
        PreferencesStore again;
        HAVOC_CHILD_CHECK(again.Open(path_));
        // LevelManager, LevelCounter and Sound come from writes that had returned false.
        // LevelCounter must be 4, not the 2 saved before the limit, and the default 1 for
        // IsVibration keeps a missing key from passing as 0.
        HAVOC_CHILD_CHECK(again.GetInt("LevelManager") == 3);
        HAVOC_CHILD_CHECK(again.GetInt("LevelCounter") == 4);
        HAVOC_CHILD_CHECK(again.GetString("Sound") == "False");
        HAVOC_CHILD_CHECK(again.GetInt("IsVibration", 1) == 0);
        for (auto& l : capture.Lines()) std::printf("logged: %s\n", l.text.c_str());
        return havoc_test::ChildFailures();
    });
    EXPECT_TRUE(r.passed()) << r.output;
}
