#include "app/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/build_info.h"
#include "platform/base/log.h"

namespace fs = std::filesystem;

std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        return (fs::path(x) / "gallery-havoc").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "gallery-havoc").string();
}

bool EnsurePrivateDir(const std::string& dir, std::string& error) {
    std::error_code ec;
    fs::file_status st = fs::status(dir, ec);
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
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot open the data dir " + dir + ": " + engine::PlainError(errno);
        return false;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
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

std::vector<std::string> ContentDirCandidates(const std::string& exePath, const char* xdgDataDirs) {
    std::vector<std::string> out;
    auto add = [&](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        if (s.size() > 1 && s.back() == '/') s.pop_back();
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    };
    fs::path bin = fs::path(exePath).parent_path();
    add(bin / "content");
    add(bin.parent_path() / "content");
    add(bin / ContentDirFromBinary());
    add(InstalledContentDir());
    std::string dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = std::min(dirs.find(':', start), dirs.size());
        fs::path d = dirs.substr(start, end - start);
        if (d.is_absolute()) {  // relative entries are invalid and ignored
            add(d / "gallery-havoc");
            add(d / "games" / "gallery-havoc");
        }
        start = end + 1;
    }
    out.push_back("content");
    return out;
}

ContentSearch FindContentDir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0 && *argv0 ? argv0 : "havoc", ec);
    ContentSearch s;
    s.searched = ContentDirCandidates(exe.string(), std::getenv("XDG_DATA_DIRS"));
    for (const std::string& c : s.searched)
        if (fs::is_regular_file(fs::path(c) / "scenes" / "game.json", ec)) {
            s.dir = c;
            break;
        }
    return s;
}

std::string ContentNotFoundMessage(const ContentSearch& search) {
    std::string where;
    for (const std::string& c : search.searched) {
        if (!where.empty()) where += ", ";
        where += c;
    }
    return "the game's content (scenes/game.json) was not found; looked in " + where +
           "; give its folder with --content DIR";
}
