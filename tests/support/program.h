// Test helper: run a program (the built game, strace) and collect its exit status and output.
#pragma once

#include <fcntl.h>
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
        std::string s = WIFEXITED(status) ? "exit " + std::to_string(code())
                        : WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                              : "status " + std::to_string(status);
        return s + "\n--- stdout\n" + out + "\n--- stderr\n" + err;
    }
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built game executable.
inline std::string HavocBinary() { return std::string(HAVOC_BINARY_DIR) + "/havoc"; }

// Runs argv[0] (searched in PATH) with the arguments; `inChild` runs in the child just before
// the program starts (limits, signals). Output goes through files in `scratch`.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& scratch,
                                const std::function<void()>& inChild = {}) {
    ProgramResult r;
    std::string outFile = scratch + "/.stdout", errFile = scratch + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (inChild) inChild();
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    while (waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
    }
    r.out = ReadWhole(outFile);
    r.err = ReadWhole(errFile);
    std::error_code ec;
    std::filesystem::remove(outFile, ec);
    std::filesystem::remove(errFile, ec);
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
