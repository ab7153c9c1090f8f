// Logging: info, warning and error lines to stderr and, once a data dir is known, to a log file.
// The file is created owner-only (0600) and rotates: once it would grow past its size limit it is
// renamed to "<file>.1" (replacing the one before) and a new file starts, so the log never holds
// more than two files' worth. Tests attach a capture to read what was logged. Depends on nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
// Logs `text` only the first time `key` is seen (until ResetOnce); for faults that repeat every frame.
void WarningOnce(std::string_view key, std::string_view text);
void ErrorOnce(std::string_view key, std::string_view text);
void ResetOnce();

// Opens (appends to) a log file; lines go to stderr and to the file. `maxBytes` is the size at
// which it rotates.
constexpr std::size_t kDefaultLogFileBytes = 1024 * 1024;
bool OpenFile(const std::string& path, std::size_t maxBytes = kDefaultLogFileBytes);
void CloseFile();
// Lines are not echoed to stderr while quiet (tests, benchmarks); the file and captures still get them.
void SetQuiet(bool quiet);
bool IsQuiet();

}  // namespace log

// An OS error (errno) in the words a player understands: "disk full", "read-only file system",
// "permission denied", "file size limit reached", ...
std::string PlainError(int errnum);

// Collects every line logged while it is alive (stackable).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogLine>& Lines() const { return lines_; }
    // Number of lines at `level` whose text contains `needle`.
    int Count(LogLevel level, std::string_view needle = {}) const;
    int Count(std::string_view needle) const;
    bool Contains(std::string_view needle) const { return Count(needle) > 0; }
    void Clear() { lines_.clear(); }
    void Push(LogLevel level, std::string_view text) { lines_.push_back({level, std::string(text)}); }

private:
    std::vector<LogLine> lines_;
};

}  // namespace engine
