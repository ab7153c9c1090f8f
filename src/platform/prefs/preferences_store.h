// The preferences store: a persistent map from string keys to integers, floats and strings,
// kept in an SQLite database in the data dir (normally "<data dir>/prefs.sqlite").
//
// Every Set/Delete is its own committed transaction before the call returns, so killing the
// process at any moment loses no completed write and never leaves a damaged file. The database
// runs in WAL mode; `Durability` chooses whether each commit also waits for the disk (see below).
// A database that cannot be read (not SQLite, damaged, foreign schema) is renamed aside to
// "<file>.corrupt-<UTC timestamp>" and kept, a warning is logged, and a fresh store starts empty.
// If no file can be used at all the store keeps working in memory, so the game runs on defaults.
//
// A key holds one type at a time: writing another type replaces it, and reading with the wrong
// type gives the default. Keys are case-sensitive and may be any text.
// Main thread only. SQLite headers stay in the .cpp. Depends on engine_base (logging).
#pragma once

#include <cstdint>
#include <memory>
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

class PreferencesStore {
public:
    // A new store is open in memory until Open is called.
    PreferencesStore();
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Opens (creating if needed) the database at `path`, replacing whatever was open. A corrupt
    // file is moved aside and a fresh one created (returns true, with a warning). Returns false,
    // with a warning, when no file can be used; the store then runs in memory.
    bool Open(const std::string& path, const PrefsOptions& options = {});
    // A fresh, empty store that lives only in memory (tests, or when there is no data dir).
    void OpenInMemory();
    // Closes the file; the store goes back to an empty in-memory one.
    void Close();

    bool IsInMemory() const;
    const std::string& Path() const;             // empty in memory
    const std::string& MovedAsidePath() const;   // where the last Open moved a corrupt file, or empty

    // Writers return false (and log an error once per kind of fault) when the write failed.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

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
