// The page side lives in the page's script (src/app/web/havoc.js, Module.havocPage); this file
// is the C++ end of it.
#include <emscripten.h>

#include <cstdlib>

#include "platform/window/page.h"

namespace {

std::function<std::string()> g_report, g_state;
std::string g_reportText, g_stateText;

// JavaScript, kept as written:
// clang-format off
EM_JS(char*, havoc_page_query, (), {
    var out = [];
    try {
        new URLSearchParams(location.search).forEach(function(value, key) { out.push(key + String.fromCharCode(1) + value); });
    } catch (e) {
        console.warn("[warning] The page address could not be read: " + e);
    }
    return allocateUTF8(out.join(String.fromCharCode(2)));
});
// clang-format on

// JavaScript, kept as written:
// clang-format off
EM_JS(void, havoc_page_message, (const char* text), {
    var t = UTF8ToString(text);
    if (Module.havocPage && Module.havocPage.showMessage) Module.havocPage.showMessage(t);
    else console.warn(t);
});
// clang-format on

// JavaScript, kept as written:
// clang-format off
EM_JS(void, havoc_page_frame, (double workMs, int levelLoaded), {
    if (Module.havocPage && Module.havocPage.frameDrawn) Module.havocPage.frameDrawn(workMs, !!levelLoaded);
});
// clang-format on

}  // namespace

// window.havoc.report() calls this.
extern "C" EMSCRIPTEN_KEEPALIVE const char* havoc_report() {
    g_reportText = g_report ? g_report() : std::string();
    return g_reportText.c_str();
}

// window.havoc.state() calls this.
extern "C" EMSCRIPTEN_KEEPALIVE const char* havoc_state() {
    g_stateText = g_state ? g_state() : std::string("{}");
    return g_stateText.c_str();
}

namespace engine::page {

std::vector<std::pair<std::string, std::string>> QueryParameters() {
    char* raw = havoc_page_query();
    std::string all = raw ? raw : "";
    std::free(raw);
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\x02', start);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(start, end - start);
        size_t sep = item.find('\x01');
        if (sep != std::string::npos) out.emplace_back(item.substr(0, sep), item.substr(sep + 1));
        start = end + 1;
    }
    return out;
}

void ShowMessage(const std::string& text) { havoc_page_message(text.c_str()); }

void SetReportSource(std::function<std::string()> report) { g_report = std::move(report); }
void SetStateSource(std::function<std::string()> state) { g_state = std::move(state); }

void FrameDrawn(double workMs, bool levelLoaded) { havoc_page_frame(workMs, levelLoaded ? 1 : 0); }

}  // namespace engine::page
