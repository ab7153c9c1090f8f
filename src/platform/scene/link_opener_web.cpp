#include <emscripten.h>

#include "platform/base/log.h"
#include "platform/scene/link_opener.h"

namespace {

// A new tab without a way back to the game's page; the scheme is checked here once more.
// JavaScript, kept as written:
// clang-format off
EM_JS(int, havoc_open_link, (const char* urlPtr), {
    var url = UTF8ToString(urlPtr);
    var parsed;
    try { parsed = new URL(url); } catch (e) { return 0; }
    if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return 0;
    var w = window.open(parsed.href, "_blank", "noopener,noreferrer");
    // With noopener the browser returns null even when the tab opened; a blocked pop-up is
    // only visible to the player, so the call counts as made.
    return 1;
});
// clang-format on

}  // namespace

namespace engine {

bool StartLinkOpener(const std::string& url) {
    if (!havoc_open_link(url.c_str())) {
        log::Warning("Refusing to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    return true;
}

void ReapLinkOpeners() {}

}  // namespace engine
