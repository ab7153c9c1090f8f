// Where things live on disk: the data dir (saves, log, analytics) and the content dir.
#pragma once

#include <string>

// $XDG_DATA_HOME/gallery-havoc, else ~/.local/share/gallery-havoc.
std::string DefaultDataDir();
// Creates the directory (and parents) with owner-only permissions; false with a message.
bool EnsurePrivateDir(const std::string& dir, std::string& error);
// content/ next to the executable, else ../content from it (a build dir inside the source
// tree), else ./content.
std::string DefaultContentDir(const char* argv0);
