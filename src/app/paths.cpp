#include "app/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        return (fs::path(x) / "gallery-havoc").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "gallery-havoc").string();
}

bool EnsurePrivateDir(const std::string& dir, std::string& error) {
    std::error_code ec;
    bool existed = fs::exists(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create data dir " + dir + ": " + ec.message();
        return false;
    }
    if (!existed) ::chmod(dir.c_str(), 0700);
    if (!fs::is_directory(dir, ec)) {
        error = dir + " is not a directory";
        return false;
    }
    return true;
}

std::string DefaultContentDir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0 ? argv0 : "havoc", ec);
    fs::path dir = exe.parent_path();
    for (fs::path c : {dir / "content", dir.parent_path() / "content"})
        if (fs::exists(c / "scenes" / "game.json", ec)) return c.string();
    return "content";
}
