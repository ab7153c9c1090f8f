// Gives GL tests a display: the one in DISPLAY when set, otherwise a private Xvfb started on
// first use (Xvfb picks a free display number itself through -displayfd, so tests running in
// parallel never race for one) and stopped when the test process exits. Tests call
// HAVOC_REQUIRE_DISPLAY() and are skipped when neither a display nor Xvfb exists.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace havoc_test {

inline std::string FindInPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + program;
        if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

struct XvfbServer {
    pid_t pid = -1;
    pid_t owner = -1;
    ~XvfbServer() {
        if (pid > 0 && ::getpid() == owner) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// True when a display is usable; `why` says what is missing otherwise.
inline bool EnsureDisplay(std::string* why) {
    static XvfbServer server;
    static int state = 0;  // 0 unknown, 1 ok, 2 unavailable
    static std::string reason;
    if (state == 0) {
        const char* d = std::getenv("DISPLAY");
        if (d && *d) {
            state = 1;
        } else {
            std::string xvfb = FindInPath("Xvfb");
            int fds[2];
            if (xvfb.empty()) {
                state = 2;
                reason = "no display and no Xvfb installed";
            } else if (::pipe(fds) != 0) {
                state = 2;
                reason = "pipe failed";
            } else {
                pid_t pid = ::fork();
                if (pid == 0) {
                    ::close(fds[0]);
                    int devnull = ::open("/dev/null", O_RDWR);
                    if (devnull >= 0) {
                        ::dup2(devnull, 1);
                        ::dup2(devnull, 2);
                    }
                    std::string fd = std::to_string(fds[1]);
                    ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                            "tcp", "-noreset", static_cast<char*>(nullptr));
                    ::_exit(127);
                }
                ::close(fds[1]);
                std::string number;
                pollfd p{fds[0], POLLIN, 0};
                while (pid > 0 && ::poll(&p, 1, 15000) > 0) {
                    char c;
                    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
                    number += c;
                }
                ::close(fds[0]);
                if (pid > 0 && !number.empty()) {
                    server.pid = pid;
                    server.owner = ::getpid();
                    ::setenv("DISPLAY", (":" + number).c_str(), 1);
                    state = 1;
                } else {
                    if (pid > 0) {
                        ::kill(pid, SIGTERM);
                        ::waitpid(pid, nullptr, 0);
                    }
                    state = 2;
                    reason = "Xvfb did not start";
                }
            }
        }
    }
    if (why) *why = reason;
    return state == 1;
}

}  // namespace havoc_test

#define HAVOC_REQUIRE_DISPLAY()                                        \
    do {                                                               \
        std::string why_;                                              \
        if (!::havoc_test::EnsureDisplay(&why_)) GTEST_SKIP() << why_; \
    } while (0)
