// Where the data dir's files live between runs. On the desktop they are ordinary files and there
// is nothing to do. In the browser the data dir is an IndexedDB-backed file system: its files are
// read from IndexedDB once before the preferences store opens (PrepareDataDir), and written back
// after every committed write (Committed), so closing the tab at any moment loses nothing
// already saved. Storage that cannot be used (no IndexedDB, a damaged database, a full quota)
// is said on the page and the game plays on without it; nothing that was saved is lost.
#pragma once

#include <functional>
#include <string>

namespace engine::storage {

// Makes `dir` ready and then calls `ready` (at once on the desktop, after IndexedDB answered in
// the browser); `warning` is empty when the saved files are there, else what went wrong.
void PrepareDataDir(const std::string& dir, std::function<void(const std::string& warning)> ready);

// A write to the data dir was committed: it is written through to lasting storage.
void Committed();

// True while written data is still on its way to lasting storage.
bool Pending();

}  // namespace engine::storage
