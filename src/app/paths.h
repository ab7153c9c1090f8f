// Where things live on disk: the data dir (saves, log, analytics) and the content dir.
#pragma once

#include <string>

// $XDG_DATA_HOME/gallery-havoc, else ~/.local/share/gallery-havoc.
std::string DefaultDataDir();
// Creates the directory (and parents) with owner-only permissions; false with a message that
// says what is wrong (a file in its place, no permission, ...).
bool EnsurePrivateDir(const std::string& dir, std::string& error);
// content/ next to the executable, else ../content from it (a build dir inside the source
// tree), else ./content.
std::string DefaultContentDir(const char* argv0);

// An advisory lock on the data dir, held while the object lives (and so, for the game, for the
// life of the process): a second game on the same data dir cannot take it. The lock is on the
// folder itself, so it works on a data dir that cannot be written too.
class DataDirLock {
public:
    DataDirLock() = default;
    ~DataDirLock() { Release(); }
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // False with a message when another process holds it ("the game is already running with the
    // data dir ..."). Where the file system has no locks, the game runs without one (true).
    bool Acquire(const std::string& dir, std::string& error);
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
