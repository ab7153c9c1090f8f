// What the build knows about the game: its version, its desktop id, and where an installed copy
// keeps its content. The values come from CMake (build_info.cpp.in).
#pragma once

const char* GameVersion();  // "0.1.0"
const char* GameAppId();    // the reverse-domain id of the desktop entry, icon and metadata
// Where `cmake --install` puts the content, from the installed executable's folder
// ("../share/gallery-havoc"), and as the absolute folder of the prefix the build was made for.
const char* ContentDirFromBinary();
const char* InstalledContentDir();
