#include "platform/prefs/preferences_store.h"
#include "platform/prefs/storage.h"

#include "platform/base/log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace engine {
namespace {

// The one object a preferences database holds, exactly as this store creates it (SQLite keeps
// the statement's text without "IF NOT EXISTS").
constexpr const char* kTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Faults that come from the file's contents (moving the file aside and starting fresh helps),
// as opposed to faults of the surroundings (full disk, read-only folder), where it would not.
bool IsContentFault(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
           primary == SQLITE_SCHEMA || primary == SQLITE_ERROR || primary == SQLITE_MISMATCH;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

// A text for a log line: at most 40 bytes, control characters shown as '?'.
std::string Shown(const unsigned char* text, int size) {
    std::string out;
    for (int i = 0; i < size && i < 40; ++i)
        out += text[i] < 0x20 || text[i] == 0x7f ? '?' : static_cast<char>(text[i]);
    if (size > 40) out += "...";
    return out;
}

// One database connection with the statements the store uses.
struct Conn {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* keys = nullptr;
    sqlite3_stmt* rows = nullptr;
    int lastErrno = 0;  // the OS error of the last failure, kept past closing

    Conn() = default;
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    ~Conn() { Close(); }

    bool IsOpen() const { return db != nullptr; }

    void Close() {
        for (sqlite3_stmt** s : {&upsert, &select, &remove, &removeAll, &keys, &rows}) {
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

    void NoteErrno() {
        if (db && sqlite3_system_errno(db) != 0) lastErrno = sqlite3_system_errno(db);
    }

    int OpenRaw(const std::string& file, int flags, int busyTimeoutMs) {
        Close();
        lastErrno = 0;
        int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (db) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, busyTimeoutMs);
            sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
            sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        }
        return rc;
    }

    // Reads the file without writing anything: the integrity check, then the schema, which must be
    // nothing at all (a new file) or exactly our table. Returns SQLITE_OK, a content fault
    // (SQLITE_CORRUPT / SQLITE_SCHEMA with `why`), or the error of a failed read.
    int Inspect(std::string& why) {
        sqlite3_stmt* check = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
        std::string verdict;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(check, 0);
                if (t && verdict.size() < 200) verdict += reinterpret_cast<const char*>(t);
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(check);
        if (rc != SQLITE_OK) {
            why = "integrity check: " + Message(rc);
            return rc;
        }
        if (verdict != "ok") {
            why = "integrity check: " + verdict;
            return SQLITE_CORRUPT;
        }
        sqlite3_stmt* schema = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &schema, nullptr);
        std::string foreign;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(schema)) == SQLITE_ROW) {
                auto text = [&](int col) {
                    const unsigned char* t = sqlite3_column_text(schema, col);
                    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
                };
                if (foreign.empty() && !(text(0) == "table" && text(1) == "prefs" && text(2) == kTableSql))
                    foreign =
                        text(0) + " \"" + Shown(sqlite3_column_text(schema, 1), sqlite3_column_bytes(schema, 1)) + "\"";
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(schema);
        if (rc != SQLITE_OK) {
            why = "schema: " + Message(rc);
            return rc;
        }
        if (!foreign.empty()) {
            why = "not a preferences database of this game (it holds the " + foreign + ")";
            return SQLITE_SCHEMA;
        }
        return SQLITE_OK;
    }

    // The statements of a connection whose table exists.
    int Prepare() {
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
            {&rows, "SELECT key, type, value FROM prefs"},
        };
        for (auto& s : statements) {
            int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    bool HasTable() {
        sqlite3_stmt* s = nullptr;
        bool has = false;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", -1, &s, nullptr) == SQLITE_OK)
            has = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_finalize(s);
        return has;
    }

    // Replaces every row of `to` with the rows of this connection, in one transaction of `to`.
    int CopyRowsTo(Conn& to) {
        int rc = to.Exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return rc;
        rc = to.Exec("DELETE FROM prefs");
        if (rc == SQLITE_OK && rows) {
            ResetOnExit use{rows};
            while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
                ResetOnExit put{to.upsert};
                sqlite3_bind_value(to.upsert, 1, sqlite3_column_value(rows, 0));
                sqlite3_bind_value(to.upsert, 2, sqlite3_column_value(rows, 1));
                sqlite3_bind_value(to.upsert, 3, sqlite3_column_value(rows, 2));
                int put_rc = sqlite3_step(to.upsert);
                if (put_rc != SQLITE_DONE) {
                    rc = put_rc;
                    break;
                }
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK) rc = to.Exec("COMMIT");
        if (rc != SQLITE_OK) {
            to.NoteErrno();
            if (!sqlite3_get_autocommit(to.db)) to.Exec("ROLLBACK");
        }
        return rc;
    }
};

}  // namespace

PrefsBatch& PrefsBatch::SetInt(std::string_view key, std::int32_t value) {
    entries_.push_back({std::string(key), PrefType::Int, value, 0.0f, {}});
    return *this;
}
PrefsBatch& PrefsBatch::SetFloat(std::string_view key, float value) {
    entries_.push_back({std::string(key), PrefType::Float, 0, value, {}});
    return *this;
}
PrefsBatch& PrefsBatch::SetString(std::string_view key, std::string_view value) {
    entries_.push_back({std::string(key), PrefType::String, 0, 0.0f, std::string(value)});
    return *this;
}

struct PreferencesStore::Impl {
    Conn file;  // the database file, when it can be written
    Conn mem;   // the values in memory: OpenInMemory, or a file that cannot be written
    std::string path;
    std::string movedAside;
    std::string saveProblem;
    PrefsOptions options;
    // The session runs on `mem` because writing to `file` failed; each write tries the file again.
    bool retryFile = false;

    Conn& Active() { return file.IsOpen() && !retryFile ? file : mem; }
    const Conn& Active() const { return file.IsOpen() && !retryFile ? file : mem; }

    // A fresh, empty in-memory database.
    bool OpenMemory(std::string& why) {
        int rc = mem.OpenRaw(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, 0);
        if (rc == SQLITE_OK) rc = mem.Exec((std::string(kTableSql)).c_str());
        if (rc == SQLITE_OK) rc = mem.Prepare();
        if (rc != SQLITE_OK) {
            why = mem.Message(rc);
            mem.Close();
            return false;
        }
        return true;
    }

    // Opens the file for reading and writing and checks it before anything is written to it.
    int ConnectFile(std::string& why) {
        int rc = file.OpenRaw(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options.busyTimeoutMs);
        auto fail = [&](int code, const std::string& step) {
            if (why.empty()) why = step + ": " + file.Message(code);
            file.NoteErrno();
            int err = file.lastErrno;
            file.Close();
            file.lastErrno = err;
            return code;
        };
        if (rc != SQLITE_OK) return fail(rc, "open");
        // Look before touching: a file that fails these checks must be moved aside exactly as it
        // was, so nothing below that writes (journal mode, table creation) may run first.
        rc = file.Inspect(why);
        if (rc != SQLITE_OK) return fail(rc, "");
        // SQLite opens a file it may not write read-only, without a word.
        if (sqlite3_db_readonly(file.db, "main") == 1) {
            why = "the file is read-only";
            return fail(SQLITE_READONLY, "");
        }
        // WAL: a commit appends to the log and never rewrites pages in place, so a kill at any
        // instant leaves either the old or the new state.
        sqlite3_stmt* mode = nullptr;
        rc = sqlite3_prepare_v2(file.db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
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
        rc = file.Exec(options.durability == Durability::PowerSafe ? "PRAGMA synchronous=FULL"
                                                                   : "PRAGMA synchronous=NORMAL");
        if (rc != SQLITE_OK) return fail(rc, "synchronous");
        if (!file.HasTable()) {
            rc = file.Exec(kTableSql);
            if (rc != SQLITE_OK) return fail(rc, "create table");
        }
        rc = file.Prepare();
        if (rc != SQLITE_OK) return fail(rc, "schema");
        // Touch the table once so a damaged page shows up now rather than on first use.
        {
            ResetOnExit use{file.keys};
            rc = sqlite3_step(file.keys);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "read");
        return SQLITE_OK;
    }

    // Reads a file that cannot be written into `mem`. First as a normal reader (which sees the
    // WAL), then as an immutable file (when not even the WAL's shared memory can be set up).
    bool ReadIntoMemory(std::string& why, bool& stale) {
        std::string memWhy;
        if (!OpenMemory(memWhy)) {
            why = memWhy;
            return false;
        }
        const std::string immutable = "file:" + path + "?immutable=1";
        struct Way {
            const std::string& name;
            int flags;
        } ways[] = {{path, SQLITE_OPEN_READONLY}, {immutable, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
        for (const Way& way : ways) {
            Conn reader;
            int rc = reader.OpenRaw(way.name, way.flags, options.busyTimeoutMs);
            std::string inspectWhy;
            if (rc == SQLITE_OK) rc = reader.Inspect(inspectWhy);
            if (rc == SQLITE_OK && reader.HasTable()) {
                rc = reader.Prepare();
                if (rc == SQLITE_OK) rc = reader.CopyRowsTo(mem);
            }
            if (rc == SQLITE_OK) {
                // The immutable reader sees the main file only: a WAL left by a killed session may
                // hold later changes, which the next session that can write will read again.
                struct stat st {};
                stale = &way != &ways[0] && ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
                return true;
            }
            why = inspectWhy.empty() ? reader.Message(rc) : inspectWhy;
        }
        return false;
    }

    // Renames the damaged file (and its WAL and journal, which belong to it) so nothing is lost
    // and a fresh database can take its place.
    bool MoveAside() {
        std::string target = path + ".corrupt-" + UtcStamp();
        for (int n = 1; FileExists(target); ++n) target = path + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
        if (std::rename(path.c_str(), target.c_str()) != 0) return false;
        for (const char* side : {"-wal", "-journal"}) {
            std::string from = path + side;
            if (FileExists(from)) std::rename(from.c_str(), (target + side).c_str());
        }
        // The shared-memory index is rebuilt from the WAL; a stale one must not meet a new file.
        std::remove((path + "-shm").c_str());
        movedAside = target;
        return true;
    }

    // Creates the file owner-only (SQLite gives its WAL and shared-memory files the mode of the
    // database file), and takes group and other access away from files an older build made.
    // 0 or the errno of a file that cannot be created.
    int PrepareFile() {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) return errno;
            ::close(fd);
            return 0;
        }
        for (const std::string& f : {path, path + "-wal", path + "-shm"})
            if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) && st.st_uid == ::geteuid())
                ::chmod(f.c_str(), st.st_mode & 0700);
        return 0;
    }

    // Why the file cannot be written. SQLite's errno is not always the telling one (it may come
    // from a later call, and a read-only folder shows as a WAL file that does not exist), so the
    // surroundings are asked: the free space, the file-size limit, the file system, permissions.
    std::string Reason(const Conn& c, int rc) const {
        if ((rc & 0xFF) == SQLITE_FULL) return "disk full";
        const std::string folder = FolderOf(path);
        struct statvfs fs {};
        if (::statvfs(folder.c_str(), &fs) == 0) {
            if (fs.f_flag & ST_RDONLY) return "read-only file system";
            if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < 64 * 1024) return "disk full";
        }
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            for (const std::string& f : {path, path + "-wal", path + "-shm"}) {
                struct stat st {};
                if (::stat(f.c_str(), &st) == 0 && static_cast<rlim_t>(st.st_size) + 64 * 1024 > limit.rlim_cur)
                    return "file size limit reached";
            }
            if (limit.rlim_cur < 64 * 1024) return "file size limit reached";
        }
        if (::access(folder.c_str(), W_OK) != 0 || (FileExists(path) && ::access(path.c_str(), W_OK) != 0))
            return PlainError(errno);
        if ((rc & 0xFF) == SQLITE_READONLY) return "permission denied";
        if (c.lastErrno != 0) return PlainError(c.lastErrno);
        return sqlite3_errstr(rc);
    }

    void SayCannotSave(const std::string& extra) {
        log::Warning("Progress of this session cannot be saved: " + saveProblem + " (" + path + ")" + extra);
    }

    void LogReadFault(int rc) const {
        log::ErrorOnce("prefs-read-" + std::to_string(rc & 0xFF),
                       "Preferences: a read failed (" + Active().Message(rc) + "); using the default");
    }

    // Runs a change on the file; when that fails, the session carries on in memory (see the
    // header). `apply` returns an SQLite code, SQLITE_OK or SQLITE_DONE for success.
    template <typename Apply>
    bool Change(Apply apply) {
        if (!file.IsOpen()) {
            int rc = apply(mem);
            return (rc == SQLITE_OK || rc == SQLITE_DONE) && saveProblem.empty();
        }
        if (retryFile) {
            int rc = apply(mem);
            if (rc != SQLITE_OK && rc != SQLITE_DONE) return false;
            return TrySaveAgain();
        }
        int rc = apply(file);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            storage::Committed();
            return true;
        }
        file.NoteErrno();
        std::string problem = Reason(file, rc);
        // Go on in memory from what the file holds, with this change made.
        std::string why;
        if (!OpenMemory(why) || file.CopyRowsTo(mem) != SQLITE_OK) {
            mem.Close();
            log::ErrorOnce("prefs-write-" + problem,
                           "Preferences: could not save to " + path + " (" + problem + "); the change is lost");
            return false;
        }
        int memRc = apply(mem);
        if (memRc != SQLITE_OK && memRc != SQLITE_DONE) {
            mem.Close();
            return false;
        }
        retryFile = true;
        saveProblem = problem;
        log::WarningOnce("prefs-cannot-save-" + problem, "Progress of this session cannot be saved: " + problem + " (" +
                                                             path +
                                                             "); the game goes on and saves again as soon as it can");
        return false;
    }

    // Brings the file up to date with everything of this session in one transaction; on success
    // the store works on the file again.
    bool TrySaveAgain(bool quiet = false) {
        if (!retryFile || !file.IsOpen()) return false;
        if (mem.CopyRowsTo(file) != SQLITE_OK) return false;
        if (!quiet) log::Info("Preferences: " + path + " can be written again; this session's changes are saved");
        retryFile = false;
        saveProblem.clear();
        mem.Close();
        storage::Committed();
        return true;
    }

    bool Write(std::string_view key, PrefType type, auto bindValue) {
        if (key.size() > kMaxBytes) return false;
        return Change([&](Conn& c) {
            if (!c.upsert) return SQLITE_MISUSE;
            ResetOnExit use{c.upsert};
            sqlite3_bind_text(c.upsert, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(c.upsert, 2, static_cast<int>(type));
            bindValue(c.upsert);
            return sqlite3_step(c.upsert);
        });
    }

    // Calls `read(stmt)` with the row of `key` when it exists (and has `type`, unless None).
    template <typename T, typename ReadRow>
    T Read(std::string_view key, PrefType type, T fallback, ReadRow read) const {
        const Conn& c = Active();
        if (!c.select || key.size() > kMaxBytes) return fallback;
        sqlite3_bind_text(c.select, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
        ResetOnExit use{c.select};
        int rc = sqlite3_step(c.select);
        if (rc == SQLITE_ROW) {
            if (type != PrefType::None && sqlite3_column_int(c.select, 0) != static_cast<int>(type)) return fallback;
            return read(c.select, fallback);
        }
        if (rc != SQLITE_DONE) LogReadFault(rc);
        return fallback;
    }
};

PreferencesStore::PreferencesStore() : impl_(std::make_unique<Impl>()) { OpenInMemory(); }
// Quietly: the process-wide store may outlive the log at exit.
PreferencesStore::~PreferencesStore() { impl_->TrySaveAgain(true); }

void PreferencesStore::OpenInMemory() {
    impl_->file.Close();
    impl_->path.clear();
    impl_->movedAside.clear();
    impl_->saveProblem.clear();
    impl_->retryFile = false;
    std::string why;
    if (!impl_->OpenMemory(why)) log::Error("Preferences: cannot create the in-memory store: " + why);
}

bool PreferencesStore::Open(const std::string& path, const PrefsOptions& options) {
    Impl& m = *impl_;
    Close();
    m.options = options;
    m.path = path;
    m.file.Close();
    m.mem.Close();
    auto inMemory = [&](const std::string& what) {
        log::Warning("Preferences: cannot use " + (path.empty() ? std::string("(no path)") : path) + " (" + what +
                     "); settings will not be kept after quitting");
        std::string moved = m.movedAside, problem = m.saveProblem;
        OpenInMemory();
        m.movedAside = moved;
        m.saveProblem = problem;
        return false;
    };
    if (path.empty()) return inMemory("no path");
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m.saveProblem = "not a file";
        return inMemory("it is not a file");
    }
    if (int err = m.PrepareFile()) {
        // Nothing to read and nowhere to write: a fresh start that cannot be kept.
        m.saveProblem = PlainError(err);
        std::string why;
        m.OpenMemory(why);
        m.SayCannotSave("");
        m.path.clear();
        return false;
    }

    std::string why;
    int rc = m.ConnectFile(why);
    if (rc != SQLITE_OK && !IsContentFault(rc)) {
        // A passing fault (an interrupted write, a busy disk) gets a second chance.
        why.clear();
        rc = m.ConnectFile(why);
    }
    if (rc != SQLITE_OK && IsContentFault(rc)) {
        if (m.MoveAside()) {
            log::Warning("Preferences: " + path + " could not be read (" + why + "); moved it to " + m.movedAside +
                         " and starting with default settings");
            why.clear();
            m.PrepareFile();
            rc = m.ConnectFile(why);
        } else {
            m.saveProblem = PlainError(errno);
            return inMemory(why + "; moving it aside failed too (" + m.saveProblem + ")");
        }
    }
    if (rc == SQLITE_OK) {
        storage::Committed();  // a new file, or a damaged one moved aside, is kept as it is now
        return true;
    }

    // The file can be read (perhaps) but not written: read it, play on, say so once.
    m.saveProblem = m.Reason(m.file, rc);
    std::string readWhy;
    bool stale = false;
    if (m.ReadIntoMemory(readWhy, stale)) {
        m.SayCannotSave(stale ? "; the latest changes of an interrupted session may be missing until it can" : "");
        return true;
    }
    return inMemory(why + "; reading it failed too: " + readWhy);
}

void PreferencesStore::Close() {
    impl_->TrySaveAgain();
    OpenInMemory();
}

bool PreferencesStore::IsInMemory() const { return !impl_->file.IsOpen() || impl_->retryFile; }
const std::string& PreferencesStore::Path() const { return impl_->path; }
const std::string& PreferencesStore::MovedAsidePath() const { return impl_->movedAside; }
const std::string& PreferencesStore::SaveProblem() const { return impl_->saveProblem; }

bool PreferencesStore::SetInt(std::string_view key, std::int32_t value) {
    return impl_->Write(key, PrefType::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

namespace {
void BindFloat(sqlite3_stmt* s, float value) {
    // SQLite stores NaN as NULL; a NULL float reads back as NaN below.
    if (std::isnan(value)) sqlite3_bind_null(s, 3);
    else sqlite3_bind_double(s, 3, static_cast<double>(value));
}
}  // namespace

bool PreferencesStore::SetFloat(std::string_view key, float value) {
    return impl_->Write(key, PrefType::Float, [&](sqlite3_stmt* s) { BindFloat(s, value); });
}

bool PreferencesStore::SetString(std::string_view key, std::string_view value) {
    if (value.size() > kMaxBytes) return false;
    return impl_->Write(key, PrefType::String, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, NonNull(value), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

bool PreferencesStore::Commit(const PrefsBatch& batch) {
    if (batch.empty()) return impl_->Change([](Conn&) { return SQLITE_OK; });
    for (const auto& e : batch.entries_)
        if (e.key.size() > kMaxBytes || e.s.size() > kMaxBytes) return false;
    return impl_->Change([&](Conn& c) {
        if (!c.upsert) return SQLITE_MISUSE;
        int rc = c.Exec("BEGIN IMMEDIATE");
        for (const auto& e : batch.entries_) {
            if (rc != SQLITE_OK) break;
            ResetOnExit use{c.upsert};
            sqlite3_bind_text(c.upsert, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
            sqlite3_bind_int(c.upsert, 2, static_cast<int>(e.type));
            switch (e.type) {
                case PrefType::Int: sqlite3_bind_int(c.upsert, 3, e.i); break;
                case PrefType::Float: BindFloat(c.upsert, e.f); break;
                default: sqlite3_bind_text(c.upsert, 3, e.s.data(), static_cast<int>(e.s.size()), SQLITE_STATIC); break;
            }
            rc = sqlite3_step(c.upsert);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK) rc = c.Exec("COMMIT");
        if (rc != SQLITE_OK) {
            c.NoteErrno();
            if (!sqlite3_get_autocommit(c.db)) c.Exec("ROLLBACK");
        }
        return rc;
    });
}

std::int32_t PreferencesStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return TryGetInt(key).value_or(defaultValue);
}

std::optional<std::int32_t> PreferencesStore::TryGetInt(std::string_view key) const {
    return impl_->Read(
        key, PrefType::Int, std::optional<std::int32_t>{}, [](sqlite3_stmt* s, std::optional<std::int32_t> fallback) {
            if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return fallback;
            sqlite3_int64 v = sqlite3_column_int64(s, 1);
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return fallback;
            return std::optional<std::int32_t>(static_cast<std::int32_t>(v));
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

std::string PreferencesStore::Describe(std::string_view key) const {
    return impl_->Read(key, PrefType::None, std::string(), [](sqlite3_stmt* s, std::string) {
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER: return "the integer " + std::to_string(sqlite3_column_int64(s, 1));
            case SQLITE_FLOAT: {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.9g", sqlite3_column_double(s, 1));
                return std::string("the number ") + buf;
            }
            case SQLITE_TEXT:
                return "the text \"" + Shown(sqlite3_column_text(s, 1), sqlite3_column_bytes(s, 1)) + "\"";
            case SQLITE_NULL: return std::string("an empty value");
            default: return std::to_string(sqlite3_column_bytes(s, 1)) + " bytes of binary data";
        }
    });
}

bool PreferencesStore::HasKey(std::string_view key) const { return TypeOf(key) != PrefType::None; }

PrefType PreferencesStore::TypeOf(std::string_view key) const {
    return impl_->Read(key, PrefType::None, PrefType::None, [](sqlite3_stmt* s, PrefType fallback) {
        int t = sqlite3_column_int(s, 0);
        if (t >= static_cast<int>(PrefType::Int) && t <= static_cast<int>(PrefType::String))
            return static_cast<PrefType>(t);
        return fallback;
    });
}

std::vector<std::string> PreferencesStore::Keys() const {
    std::vector<std::string> out;
    const Conn& c = impl_->Active();
    sqlite3_stmt* s = c.keys;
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
    if (key.size() > kMaxBytes) return false;
    return impl_->Change([&](Conn& c) {
        if (!c.remove) return SQLITE_MISUSE;
        ResetOnExit use{c.remove};
        sqlite3_bind_text(c.remove, 1, NonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
        return sqlite3_step(c.remove);
    });
}

bool PreferencesStore::DeleteAll() {
    return impl_->Change([](Conn& c) {
        if (!c.removeAll) return SQLITE_MISUSE;
        ResetOnExit use{c.removeAll};
        return sqlite3_step(c.removeAll);
    });
}

void PreferencesStore::Save() {
    Impl& m = *impl_;
    if (m.retryFile) {
        m.TrySaveAgain();
        return;
    }
    if (!m.file.IsOpen()) return;
    int rc = sqlite3_wal_checkpoint_v2(m.file.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // The commits are in the WAL already; a failed checkpoint only leaves them there a while longer.
    if (rc != SQLITE_OK)
        log::WarningOnce("prefs-checkpoint", "Preferences: could not checkpoint " + m.path + " (" + m.file.Message(rc) +
                                                 "); the saved values are kept in its log file");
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
