/*
 * Calls the callback before returning; commits need no further step here.
 */
#include "platform/prefs/storage.h"

namespace engine::storage {

void PrepareDataDir(const std::string&, std::function<void(const std::string&)> ready) { ready({}); }
void Committed() {}
bool Pending() { return false; }

}  // namespace engine::storage
