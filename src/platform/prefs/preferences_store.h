// The preferences store: a persistent map from string keys to integers, floats and strings,
// kept in an SQLite database in the data dir (normally "<data dir>/prefs.sqlite").
//
// Every Set/Delete is its own committed transaction before the call returns, and Commit writes
// several keys in one transaction, so killing the process at any moment loses no completed write,
// never leaves half of a Commit and never damages the file. The database runs in WAL mode;
// `Durability` chooses whether each commit also waits for the disk (see below). The file and the
// files SQLite keeps beside it are created owner-only (0600), whatever the umask.
//
// Opening looks before it touches: the integrity check and the schema check (exactly the one
// table this store creates, nothing else: no other column, trigger, view or index) run before
// anything is written to the file. A file that fails them (not SQLite, damaged, a schema we did
// not make) is renamed aside to "<file>.corrupt-<UTC timestamp>" unchanged, a warning is logged,
// and a fresh store starts empty.
//
// A file that can be read but not written (read-only file system, a folder without write
// permission, a full disk) is not moved: its values are read into memory and the session plays on
// with them; one warning says that this session's changes cannot be saved and why ("disk full",
// "read-only file system", "permission denied"), and SaveProblem() tells the same. A write that
// fails later (the disk fills up during play) does the same from that moment: the session goes on
// with the value written in memory, and every later write tries to bring the file up to date
// again (all keys, one transaction) until it succeeds. If no file can be read at all the store
// works in memory on defaults.
//
// A key holds one type at a time: writing another type replaces it, and reading with the wrong
// type gives the default. Keys are case-sensitive and may be any text.
// Main thread only. SQLite headers stay in the .cpp. Depends on engine_base (logging).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PrefType { None = 0, Int = 1, Float = 2, String = 3 };

// Both modes commit every write before the call returns and never damage the file; they differ
// only on a power loss or OS crash.
enum class Durability {
    // Commits reach the OS before the call returns and the disk at checkpoints, at Save() and at
    // Close() (synchronous=NORMAL in WAL mode). Survives a process kill without loss; a power loss
    // can roll back the writes since the last checkpoint, never more, and never damages the file.
    // The default: a write costs tens of microseconds instead of a disk flush (0.1 to 4 ms on
    // the build machines), which would hitch a frame when a level saves its progress.
    CrashSafe,
    // Each commit also waits for the disk (synchronous=FULL): survives a power loss as well.
    PowerSafe,
};

struct PrefsOptions {
    Durability durability = Durability::CrashSafe;
    int busyTimeoutMs = 2000;  // how long to wait if another process holds the file
};

// Several writes that reach the store together (PreferencesStore::Commit): all or none.
class PrefsBatch {
public:
    PrefsBatch& SetInt(std::string_view key, std::int32_t value);
    PrefsBatch& SetFloat(std::string_view key, float value);
    PrefsBatch& SetString(std::string_view key, std::string_view value);
    bool empty() const { return entries_.empty(); }

private:
    friend class PreferencesStore;
    struct Entry {
        std::string key;
        PrefType type;
        std::int32_t i = 0;
        float f = 0;
        std::string s;
    };
    std::vector<Entry> entries_;
};

class PreferencesStore {
public:
    // A new store is open in memory until Open is called.
    PreferencesStore();
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Opens (creating if needed) the database at `path`, replacing whatever was open. A corrupt
    // file is moved aside and a fresh one created (returns true, with a warning). A file that can
    // be read but not written is read into memory (returns true, SaveProblem() says why). Returns
    // false, with a warning, when no file can be read; the store then runs in memory on defaults.
    bool Open(const std::string& path, const PrefsOptions& options = {});
    // A fresh, empty store that lives only in memory (tests, or when there is no data dir).
    void OpenInMemory();
    // Closes the file (a last try to save what could not be saved first); the store goes back to
    // an empty in-memory one.
    void Close();

    // No file receives the writes: OpenInMemory, a failed Open, or a file that cannot be written.
    bool IsInMemory() const;
    const std::string& Path() const;            // the file the values come from; empty when none
    const std::string& MovedAsidePath() const;  // where the last Open moved a corrupt file, or empty
    // Why writes do not reach the file ("disk full", "read-only file system", "permission
    // denied", ...); empty while they do, and for a store opened in memory on purpose.
    const std::string& SaveProblem() const;

    // Writers return false when the write did not reach the file (the value is still kept for
    // this session, see above); the reason is logged once.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    // Writes every entry of the batch in one transaction.
    bool Commit(const PrefsBatch& batch);

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // The integer under `key`, or nothing when the key is absent, holds another type or a number
    // outside 32 bits.
    std::optional<std::int32_t> TryGetInt(std::string_view key) const;
    // What the key holds, for messages: "the integer 5", "the text \"abc\"", ...; empty when absent.
    std::string Describe(std::string_view key) const;

    bool HasKey(std::string_view key) const;
    PrefType TypeOf(std::string_view key) const;  // None when absent
    std::vector<std::string> Keys() const;        // sorted by byte value
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Writes are already committed. In CrashSafe mode this also pushes them to the disk (a WAL
    // checkpoint), so a power loss after Save() loses nothing either.
    void Save();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide store. Starts in memory; the app opens it on the data dir at start-up.
PreferencesStore& Prefs();
constexpr const char* kPrefsFileName = "prefs.sqlite";
// Opens Prefs() on "<dataDir>/prefs.sqlite".
bool OpenPrefsInDataDir(const std::string& dataDir, const PrefsOptions& options = {});

}  // namespace engine
