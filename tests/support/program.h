// Test helper: run a program (the built game, strace) and collect its exit status and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace havoc_test {

struct ProgramResult {
    int status = -1;
    std::string out, err;
    bool exited() const { return WIFEXITED(status); }
    int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    bool killedBy(int sig) const {
        // strace dies of the signal that killed its tracee, or exits with 128 + it.
        return (WIFSIGNALED(status) && WTERMSIG(status) == sig) || code() == 128 + sig;
    }
    std::string Describe() const {
        std::string s = WIFEXITED(status)     ? "exit " + std::to_string(code())
                        : WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                              : "status " + std::to_string(status);
        return s + "\n--- stdout\n" + out + "\n--- stderr\n" + err;
    }
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built game executable (HAVOC_BINARY=path runs the tests against another build).
inline std::string HavocBinary() {
    if (const char* other = std::getenv("HAVOC_BINARY"); other && *other) return other;
    return std::string(HAVOC_BINARY_DIR) + "/havoc";
}

// Runs argv[0] (searched in PATH) with the arguments; `inChild` runs in the child just before
// the program starts (limits, signals). Its output comes through pipes, so limits on file sizes
// do not cut it. `scratch` is kept for callers that pass a working folder.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& scratch,
                                const std::function<void()>& inChild = {}) {
    (void)scratch;
    ProgramResult r;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1], in}) close(fd);
        if (inChild) inChild();
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    while (waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {}
    return r;
}

inline bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// Lines of `text` that contain `needle`.
inline int CountLines(const std::string& text, const std::string& needle) {
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(needle) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

}  // namespace havoc_test
