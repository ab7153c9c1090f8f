#include "platform/prefs/preferences_store.h"

#include "platform/base/log.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace engine {
namespace {

// Faults that come from the file's contents (moving the file aside and starting fresh helps),
// as opposed to faults of the surroundings (full disk, missing folder), where it would not.
bool IsContentFault(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
           primary == SQLITE_SCHEMA || primary == SQLITE_ERROR || primary == SQLITE_MISMATCH;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// SQLite treats a null text pointer as SQL NULL; an empty view may carry one.
const char* NonNull(std::string_view s) { return s.data() ? s.data() : ""; }

// Resets a cached statement when the caller is done with its row, so the read lock is released
// and no bound pointer outlives the call.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

constexpr std::size_t kMaxBytes = static_cast<std::size_t>(std::numeric_limits<int>::max());

}  // namespace

struct PreferencesStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* keys = nullptr;
    std::string path;
    std::string movedAside;
    bool inMemory = true;

    ~Impl() { CloseDb(); }

    void CloseDb() {
        for (sqlite3_stmt** s : {&upsert, &select, &remove, &removeAll, &keys}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string Message(int code) const {
        std::string m = sqlite3_errstr(code);
        if (db) {
            const char* detail = sqlite3_errmsg(db);
            if (detail && m != detail) {
                m += ": ";
                m += detail;
            }
        }
        return m;
    }

    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Opens `file` (or ":memory:") and checks it is a usable preferences database. On failure
    // returns the SQLite code and leaves nothing open; `why` says what went wrong.
    int Connect(const std::string& file, bool memory, const PrefsOptions& options, std::string& why) {
        CloseDb();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (memory) flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
        int rc = sqlite3_open_v2(memory ? ":memory:" : file.c_str(), &db, flags, nullptr);
        auto fail = [&](int code, const char* step) {
            why = std::string(step) + ": " + Message(code);
            CloseDb();
            return code;
        };
        if (rc != SQLITE_OK) return fail(rc, "open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, options.busyTimeoutMs);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

        if (!memory) {
            // Look before touching: a file that fails these checks must be moved aside exactly as
            // it was, so nothing below that writes (journal mode, table creation) may run first.
            sqlite3_stmt* check = nullptr;
            rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
            std::string verdict;
            if (rc == SQLITE_OK) {
                while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
                    const unsigned char* t = sqlite3_column_text(check, 0);
                    if (t && verdict.size() < 200) verdict += reinterpret_cast<const char*>(t);
                }
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
            sqlite3_finalize(check);
            if (rc != SQLITE_OK) return fail(rc, "integrity check");
            if (verdict != "ok") {
                why = "integrity check: " + verdict;
                CloseDb();
                return SQLITE_CORRUPT;
            }
            // A table of that name from something else: its columns must be ours.
            sqlite3_stmt* shape = nullptr;
            rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", -1, &shape, nullptr);
            bool hasTable = false;
            if (rc == SQLITE_OK && (rc = sqlite3_step(shape)) == SQLITE_ROW) {
                hasTable = sqlite3_column_int(shape, 0) > 0;
                rc = SQLITE_OK;
            }
            sqlite3_finalize(shape);
            if (rc != SQLITE_OK) return fail(rc, "schema");
            if (hasTable) {
                rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs LIMIT 0", -1, &shape, nullptr);
                sqlite3_finalize(shape);
                if (rc != SQLITE_OK) return fail(rc, "schema");
            }

            // WAL: a commit appends to the log and never rewrites pages in place, so a kill at any
            // instant leaves either the old or the new state.
            sqlite3_stmt* mode = nullptr;
            rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(mode);
                if (rc == SQLITE_ROW) {
                    const unsigned char* m = sqlite3_column_text(mode, 0);
                    if (!m || std::string_view(reinterpret_cast<const char*>(m)) != "wal") {
                        // Some file systems cannot share memory; a rollback journal is just as safe.
                        log::Warning("Preferences: WAL not available here, using a rollback journal");
                    }
                    rc = SQLITE_OK;
                }
            }
            sqlite3_finalize(mode);
            if (rc != SQLITE_OK) return fail(rc, "journal mode");
            rc = Exec(options.durability == Durability::PowerSafe ? "PRAGMA synchronous=FULL"
                                                                   : "PRAGMA synchronous=NORMAL");
            if (rc != SQLITE_OK) return fail(rc, "synchronous");
        }

        rc = Exec("CREATE TABLE IF NOT EXISTS prefs("
                  "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
        if (rc != SQLITE_OK) return fail(rc, "create table");
        struct {
            sqlite3_stmt** target;
            const char* sql;
        } statements[] = {
            {&upsert,
             "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
            {&select, "SELECT type, value FROM prefs WHERE key = ?1"},
            {&remove, "DELETE FROM prefs WHERE key = ?1"},
            {&removeAll, "DELETE FROM prefs"},
            {&keys, "SELECT key FROM prefs ORDER BY key"},
        };
        for (auto& s : statements) {
            rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr);
            if (rc != SQLITE_OK) return fail(rc, "schema");
        }
        // Touch the table once so a damaged first page shows up now rather than on first use.
        {
            ResetOnExit use{keys};
            rc = sqlite3_step(keys);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "read");
        return SQLITE_OK;
    }

    // Renames the damaged file (and its WAL and journal, which belong to it) so nothing is lost
    // and a fresh database can take its place.
    bool MoveAside(const std::string& file) {
        std::string target = file + ".corrupt-" + UtcStamp();
        for (int n = 1; FileExists(target); ++n) target = file + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
        if (std::rename(file.c_str(), target.c_str()) != 0) return false;
        for (const char* side : {"-wal", "-journal"}) {
            std::string from = file + side;
            if (FileExists(from)) std::rename(from.c_str(), (target + side).c_str());
        }
        // The shared-memory index is rebuilt from the WAL; a stale one must not meet a new file.
        std::remove((file + "-shm").c_str());
        movedAside = target;
        return true;
    }

    void LogWriteFault(int rc) {
        log::ErrorOnce("prefs-write-" + std::to_string(rc & 0xFF),
                       "Preferences: a write failed (" + Message(rc) + "); the value is not saved");
    }
    void LogReadFault(int rc) {
        log::ErrorOnce("prefs-read-" + std::to_string(rc & 0xFF),
                       "Preferences: a read failed (" + Message(rc) + "); using the default");
    }

    // Steps a write statement that the caller has bound; true when it completed.
    bool RunWrite(sqlite3_stmt* stmt) {
        if (!stmt) return false;
        ResetOnExit use{stmt};
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return true;
        LogWriteFault(rc);
        return false;
    }

    bool Write(std::string_view key, PrefType type, auto bindValue) {
        if (!upsert || key.size() > kMaxBytes) return false;
        sqlite3_bind_text(upsert, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(type));
        bindValue(upsert);
        return RunWrite(upsert);
    }

    // Calls `read(stmt)` with the row of `key` when it exists and has `type`.
    template <typename T, typename ReadRow>
    T Read(std::string_view key, PrefType type, T fallback, ReadRow read) const {
        if (!select || key.size() > kMaxBytes) return fallback;
        sqlite3_bind_text(select, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
        ResetOnExit use{select};
        int rc = sqlite3_step(select);
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_int(select, 0) != static_cast<int>(type)) return fallback;
            return read(select, fallback);
        }
        if (rc != SQLITE_DONE) const_cast<Impl*>(this)->LogReadFault(rc);
        return fallback;
    }
};

PreferencesStore::PreferencesStore() : impl_(std::make_unique<Impl>()) { OpenInMemory(); }
PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::OpenInMemory() {
    std::string why;
    impl_->path.clear();
    impl_->movedAside.clear();
    impl_->inMemory = true;
    if (impl_->Connect({}, true, {}, why) != SQLITE_OK) {
        log::Error("Preferences: cannot create the in-memory store: " + why);
    }
}

bool PreferencesStore::Open(const std::string& path, const PrefsOptions& options) {
    impl_->movedAside.clear();
    std::string why;
    int rc = SQLITE_CANTOPEN;
    bool exists = FileExists(path);
    if (!path.empty()) rc = impl_->Connect(path, false, options, why);
    // A file we cannot even read or write counts as unreadable, like a damaged one.
    bool unreadable = exists && ::access(path.c_str(), R_OK | W_OK) != 0;
    if (rc != SQLITE_OK && exists && (IsContentFault(rc) || unreadable)) {
        if (impl_->MoveAside(path)) {
            log::Warning("Preferences: " + path + " could not be read (" + why + "); moved it to " +
                         impl_->movedAside + " and starting with default settings");
            rc = impl_->Connect(path, false, options, why);
        } else {
            why += "; moving it aside failed too";
        }
    }
    if (rc != SQLITE_OK) {
        log::Warning("Preferences: cannot use " + (path.empty() ? std::string("(no path)") : path) + " (" + why +
                     "); settings will not be kept after quitting");
        std::string moved = impl_->movedAside;
        OpenInMemory();
        impl_->movedAside = moved;
        return false;
    }
    impl_->path = path;
    impl_->inMemory = false;
    return true;
}

void PreferencesStore::Close() { OpenInMemory(); }

bool PreferencesStore::IsInMemory() const { return impl_->inMemory; }
const std::string& PreferencesStore::Path() const { return impl_->path; }
const std::string& PreferencesStore::MovedAsidePath() const { return impl_->movedAside; }

bool PreferencesStore::SetInt(std::string_view key, std::int32_t value) {
    return impl_->Write(key, PrefType::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

bool PreferencesStore::SetFloat(std::string_view key, float value) {
    // SQLite stores NaN as NULL; a NULL float reads back as NaN below.
    return impl_->Write(key, PrefType::Float, [&](sqlite3_stmt* s) {
        if (std::isnan(value)) {
            sqlite3_bind_null(s, 3);
        } else {
            sqlite3_bind_double(s, 3, static_cast<double>(value));
        }
    });
}

bool PreferencesStore::SetString(std::string_view key, std::string_view value) {
    if (value.size() > kMaxBytes) return false;
    return impl_->Write(key, PrefType::String, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, NonNull(value), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

std::int32_t PreferencesStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return impl_->Read(key, PrefType::Int, defaultValue, [](sqlite3_stmt* s, std::int32_t fallback) {
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return fallback;
        sqlite3_int64 v = sqlite3_column_int64(s, 1);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return fallback;
        return static_cast<std::int32_t>(v);
    });
}

float PreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
    return impl_->Read(key, PrefType::Float, defaultValue, [](sqlite3_stmt* s, float fallback) {
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_NULL: return std::numeric_limits<float>::quiet_NaN();
            case SQLITE_FLOAT:
            case SQLITE_INTEGER: return static_cast<float>(sqlite3_column_double(s, 1));
            default: return fallback;
        }
    });
}

std::string PreferencesStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return impl_->Read(key, PrefType::String, std::string(defaultValue), [](sqlite3_stmt* s, std::string fallback) {
        if (sqlite3_column_type(s, 1) != SQLITE_TEXT) return fallback;
        const unsigned char* text = sqlite3_column_text(s, 1);
        int size = sqlite3_column_bytes(s, 1);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
    });
}

bool PreferencesStore::HasKey(std::string_view key) const { return TypeOf(key) != PrefType::None; }

PrefType PreferencesStore::TypeOf(std::string_view key) const {
    sqlite3_stmt* s = impl_->select;
    if (!s || key.size() > kMaxBytes) return PrefType::None;
    sqlite3_bind_text(s, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
    ResetOnExit use{s};
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        int t = sqlite3_column_int(s, 0);
        if (t >= static_cast<int>(PrefType::Int) && t <= static_cast<int>(PrefType::String)) return static_cast<PrefType>(t);
    } else if (rc != SQLITE_DONE) {
        impl_->LogReadFault(rc);
    }
    return PrefType::None;
}

std::vector<std::string> PreferencesStore::Keys() const {
    std::vector<std::string> out;
    sqlite3_stmt* s = impl_->keys;
    if (!s) return out;
    ResetOnExit use{s};
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        int size = sqlite3_column_bytes(s, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "", static_cast<std::size_t>(size));
    }
    if (rc != SQLITE_DONE) impl_->LogReadFault(rc);
    return out;
}

bool PreferencesStore::DeleteKey(std::string_view key) {
    if (!impl_->remove || key.size() > kMaxBytes) return false;
    sqlite3_bind_text(impl_->remove, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
    return impl_->RunWrite(impl_->remove);
}

bool PreferencesStore::DeleteAll() { return impl_->RunWrite(impl_->removeAll); }

void PreferencesStore::Save() {
    if (!impl_->db || impl_->inMemory) return;
    int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) impl_->LogWriteFault(rc);
}

PreferencesStore& Prefs() {
    static PreferencesStore store;
    return store;
}

bool OpenPrefsInDataDir(const std::string& dataDir, const PrefsOptions& options) {
    std::string path = dataDir.empty() ? std::string(kPrefsFileName) : dataDir + "/" + kPrefsFileName;
    return Prefs().Open(path, options);
}

}  // namespace engine
