/*
 * Sends each log line to the attached captures, then to stderr unless quiet, then to the log file
 * if one is open. All of this hangs on one shared state object, which also remembers the keys of
 * messages that are logged only once. OpenFile picks up the size of an existing file, and each
 * write adds to that count, so rotation is decided without asking the file system again. A
 * separate helper turns errno values into plain phrases.
 */
#include "platform/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace engine {
namespace {

struct LogState {
    int fd = -1;
    std::string path;
    std::size_t size = 0;
    std::size_t maxBytes = 0;
    bool writeFailed = false;
    bool quiet = false;
    std::vector<LogCapture*> captures;
    std::set<std::string, std::less<>> once;
};

// Built on first use, so logging from another file's static initialiser works whatever the
// initialisation order.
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

// O_NOFOLLOW makes the open fail if the path itself is a symbolic link. Only the owner's
// permission bits survive on an existing file: 0644 becomes 0600. Returns -1 on failure.
int OpenLogFd(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    // An older build made it readable by everyone.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 077)) ::fchmod(fd, st.st_mode & 0700);
    return fd;
}

// The current file becomes "<file>.1" and a fresh one starts.
void Rotate(LogState& s) {
    ::close(s.fd);
    ::rename(s.path.c_str(), (s.path + ".1").c_str());
    // If this fails, fd is -1 and later lines skip the file until OpenFile succeeds again.
    s.fd = OpenLogFd(s.path);
    s.size = 0;
}

void WriteToFile(LogState& s, const std::string& line) {
    // With a limit of 100 and 90 bytes used, a 10-byte line still fits but an 11-byte one rotates
    // first. An empty file is not rotated, so a line longer than the limit is still written whole.
    if (s.size > 0 && s.size + line.size() > s.maxBytes) Rotate(s);
    if (s.fd < 0) return;
    std::size_t done = 0;
    // write may accept only part of the line or be interrupted by a signal, so it continues from
    // where it got to.
    while (done < line.size()) {
        ssize_t n = ::write(s.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nowhere to say it but the terminal, and only once until writing works again.
            if (!s.writeFailed && !s.quiet)
                std::fprintf(stderr, "[warning] cannot write the log file %s: %s\n", s.path.c_str(),
                             n < 0 ? std::strerror(errno) : "nothing written");
            s.writeFailed = true;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    s.writeFailed = false;
    s.size += done;
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    for (LogCapture* c : s.captures) c->Push(level, text);
    if (!s.quiet) {
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.fd >= 0) WriteToFile(s, std::string(Prefix(level)).append(text).append("\n"));
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

// Warnings and errors share this set, so a key used by WarningOnce also silences ErrorOnce. The
// set's transparent comparison lets find take the view without building a string.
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

bool OpenFile(const std::string& path, std::size_t maxBytes) {
    CloseFile();
    LogState& s = State();
    s.fd = OpenLogFd(path);
    if (s.fd < 0) return false;
    struct stat st {};
    s.path = path;
    s.size = ::fstat(s.fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    s.maxBytes = maxBytes;
    s.writeFailed = false;
    // A file already at its limit rotates at once. Rotate uses s.path, which therefore has to be
    // set before this.
    if (s.size >= s.maxBytes) Rotate(s);
    return s.fd >= 0;
}

void CloseFile() {
    LogState& s = State();
    if (s.fd >= 0) ::close(s.fd);
    // Marks the file as closed, so a second call does nothing and Write skips the file.
    s.fd = -1;
}

void SetQuiet(bool quiet) { State().quiet = quiet; }
bool IsQuiet() { return State().quiet; }

}  // namespace log

std::string PlainError(int errnum) {
    switch (errnum) {
        case ENOSPC: return "disk full";
        case EDQUOT: return "disk quota exceeded";
        case EROFS: return "read-only file system";
        case EACCES:
        case EPERM: return "permission denied";
        case EFBIG: return "file size limit reached";
        case EIO: return "disk I/O error";
        case ENOENT: return "the folder does not exist";
        case EISDIR: return "it is a folder";
        case ENOTDIR: return "a file is where a folder should be";
        default: break;
    }
    std::string s = std::strerror(errnum);
    // Lowers just the first letter so the text fits inside a sentence: "Invalid argument" becomes
    // "invalid argument".
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// The shared list holds plain pointers, so the destructor must take this one out. It is removed by
// value, so captures may end in any order.
LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
    auto& c = State().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// An empty needle is found in every text, so the default counts all lines at that level.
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
