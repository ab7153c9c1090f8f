/*
 * Finds the data and content folders, creates the data folder and locks it against a second game.
 * EnsurePrivateDir has to come before DataDirLock::Acquire, which opens an existing folder and
 * creates none.
 */
#include "app/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/base/log.h"

namespace fs = std::filesystem;

std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is ignored, since it would move the saves with the working
    // directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        return (fs::path(x) / "gallery-havoc").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "gallery-havoc").string();
}

bool EnsurePrivateDir(const std::string& dir, std::string& error) {
    std::error_code ec;
    fs::file_status st = fs::status(dir, ec);
    // A folder that is already there keeps its permissions; only a new one gets mode 0700 below.
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) {
            error = "the data dir " + dir + " is a file, not a folder; move it away or choose another with --data-dir";
            return false;
        }
        return true;
    }
    // The nearest part of the path that exists must be a folder too.
    for (fs::path p = fs::path(dir).parent_path(); !p.empty(); p = p.parent_path()) {
        fs::file_status ps = fs::status(p, ec);
        if (!fs::exists(ps)) {
            // The root is its own parent, so without this test the walk up would never end.
            if (p == p.parent_path()) break;
            continue;
        }
        if (!fs::is_directory(ps)) {
            error = "the data dir " + dir + " cannot be created: " + p.string() + " is a file, not a folder";
            return false;
        }
        break;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the data dir " + dir + ": " + engine::PlainError(ec.value());
        return false;
    }
    ::chmod(dir.c_str(), 0700);
    return true;
}

bool DataDirLock::Acquire(const std::string& dir, std::string& error) {
    Release();
    // The lock lasts as long as this descriptor is open, so it stays in fd_. O_CLOEXEC keeps it
    // from programs the game starts.
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot open the data dir " + dir + ": " + engine::PlainError(errno);
        return false;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // Saved at once, because close may change errno.
    int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
        error = "the game is already running with the data dir " + dir;
        return false;
    }
    engine::log::Warning("The data dir " + dir + " cannot be locked (" + engine::PlainError(err) +
                         "); a second game on it would not be noticed");
    return true;
}

void DataDirLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string DefaultContentDir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0 ? argv0 : "havoc", ec);
    fs::path dir = exe.parent_path();
    // For /opt/game/build/havoc this tries /opt/game/build/content, then /opt/game/content. A
    // folder counts only if it holds scenes/game.json.
    for (const fs::path& c : {dir / "content", dir.parent_path() / "content"})
        if (fs::exists(c / "scenes" / "game.json", ec)) return c.string();
    return "content";
}
