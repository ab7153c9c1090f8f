// Where things live on disk: the data dir (saves, log, analytics) and the content dir.
#pragma once

#include <string>
#include <vector>

// $XDG_DATA_HOME/gallery-havoc, else ~/.local/share/gallery-havoc.
std::string DefaultDataDir();
// Creates the directory (and parents) with owner-only permissions; false with a message that
// says what is wrong (a file in its place, no permission, ...).
bool EnsurePrivateDir(const std::string& dir, std::string& error);

// The folders that may hold the game's content, in the order they are tried, for the executable
// at `exePath` (absolute) and the XDG_DATA_DIRS value `xdgDataDirs` (null or empty: the XDG
// default "/usr/local/share:/usr/share"):
//   1. content/ next to the executable, and ../content (a build dir inside the source tree);
//   2. the content folder of the prefix the executable is installed in (<bin>/../share/
//      gallery-havoc, or share/games/gallery-havoc in the Debian layout), so an installed tree
//      works wherever it was put;
//   3. the same folder of the prefix the game was built for (a copied executable);
//   4. gallery-havoc/ and games/gallery-havoc/ in each absolute folder of XDG_DATA_DIRS;
//   5. ./content.
// XDG_DATA_HOME is not searched: $XDG_DATA_HOME/gallery-havoc is the data dir.
std::vector<std::string> ContentDirCandidates(const std::string& exePath, const char* xdgDataDirs);

struct ContentSearch {
    std::string dir;                    // the first candidate that holds scenes/game.json; empty if none
    std::vector<std::string> searched;  // every candidate, in order
};
// Searches the candidates of the running executable (argv0 when /proc/self/exe is not readable)
// and the environment's XDG_DATA_DIRS.
ContentSearch FindContentDir(const char* argv0);
// One line for the player when no content was found: where the game looked and what to do.
std::string ContentNotFoundMessage(const ContentSearch& search);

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
