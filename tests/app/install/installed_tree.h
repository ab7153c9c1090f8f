// The game installed into a temporary prefix with `cmake --install`, and commands run on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/render/xvfb_display.h"
#include "support/test_world.h"

namespace havoc_test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs `command` through the shell; its output and exit code.
inline CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The keys of a desktop entry's [Desktop Entry] group.
inline std::map<std::string, std::string> DesktopEntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
        auto eq = line.find('=');
        if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// One install per test process, into a folder that goes when the process ends.
class InstalledTree {
public:
    static InstalledTree& Get() {
        static InstalledTree tree;
        return tree;
    }
    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }
    std::filesystem::path prefix() const { return dir_.path / "prefix"; }
    std::filesystem::path scratch() const { return dir_.path; }
    std::filesystem::path executable() const { return prefix() / HAVOC_INSTALL_BINDIR / "havoc"; }
    std::filesystem::path content() const { return prefix() / HAVOC_CONTENT_INSTALL_SUBDIR; }
    std::filesystem::path share() const { return prefix() / "share"; }

private:
    InstalledTree() {
        CommandResult r = RunCommand(std::string("'") + HAVOC_CMAKE_COMMAND + "' --install '" + HAVOC_BINARY_DIR +
                                     "' --prefix '" + prefix().string() + "'");
        ok_ = r.exitCode == 0;
        log_ = r.output;
    }
    TempDir dir_;
    bool ok_ = false;
    std::string log_;
};

}  // namespace havoc_test
