// Hands an address that OpenURL has already checked (http or https, no spaces or quotes) to the
// system: xdg-open on the desktop, a new browser tab in the browser. Internal to services.
#pragma once

#include <string>

namespace engine {

// False (with a warning) when nothing could be started to open it.
bool StartLinkOpener(const std::string& url);

// Reaps the openers that have ended, so none stays behind as a zombie process, and says once per
// press when one found no browser. Runs on every frame, on the main thread; nothing to do in the
// browser.
void ReapLinkOpeners();

}  // namespace engine
