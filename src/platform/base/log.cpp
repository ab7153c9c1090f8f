#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace engine {
namespace {

struct LogState {
    FILE* file = nullptr;
    bool quiet = false;
    std::vector<LogCapture*> captures;
    std::set<std::string, std::less<>> once;
};

LogState& State() {
    static LogState s;
    return s;
}

const char* Prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    for (LogCapture* c : s.captures) c->Push(level, text);
    if (!s.quiet) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

static bool FirstTime(std::string_view key) {
    auto& once = State().once;
    if (once.find(key) != once.end()) return false;
    once.emplace(key);
    return true;
}

void WarningOnce(std::string_view key, std::string_view text) {
    if (FirstTime(key)) Warning(text);
}
void ErrorOnce(std::string_view key, std::string_view text) {
    if (FirstTime(key)) Error(text);
}
void ResetOnce() { State().once.clear(); }

bool OpenFile(const std::string& path) {
    CloseFile();
    State().file = std::fopen(path.c_str(), "a");
    return State().file != nullptr;
}

void CloseFile() {
    if (State().file) std::fclose(State().file);
    State().file = nullptr;
}

void SetQuiet(bool quiet) { State().quiet = quiet; }
bool IsQuiet() { return State().quiet; }

}  // namespace log

LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
    auto& c = State().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

int LogCapture::Count(LogLevel level, std::string_view needle) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(needle) != std::string::npos;
    }));
}

int LogCapture::Count(std::string_view needle) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.text.find(needle) != std::string::npos; }));
}

}  // namespace engine
