// Test helper: run a piece of a test in a child process, where it may take the environment away
// from itself (a read-only or full file system of its own, a file-size limit, an unprivileged
// user) without touching the machine or the test process.
//
//   auto r = havoc_test::InChild([&] {
//       if (!havoc_test::PrivateMounts(why)) return havoc_test::kSkip;
//       ...
//       HAVOC_CHILD_CHECK(store.GetInt("k") == 3);
//       return havoc_test::ChildFailures();
//   });
//   if (r.skipped()) GTEST_SKIP() << r.output;
//   EXPECT_TRUE(r.passed()) << r.output;
//
// The child's stdout and stderr (and so failed checks) come back in `output`.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace havoc_test {

constexpr int kSkip = 77;

struct ChildResult {
    int status = 0;
    std::string output;
    bool exited() const { return WIFEXITED(status); }
    int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    bool skipped() const { return code() == kSkip; }
    bool passed() const { return code() == 0; }
};

inline int& ChildFailureCount() {
    static int n = 0;
    return n;
}
inline int ChildFailures() { return ChildFailureCount(); }

#define HAVOC_CHILD_CHECK(cond)                                                           \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++::havoc_test::ChildFailureCount();                                          \
        }                                                                                 \
    } while (0)

// Runs `body` in a forked child and waits for it; its result is the exit code.
inline ChildResult InChild(const std::function<int()>& body) {
    int fds[2];
    ChildResult r;
    if (pipe(fds) != 0) {
        r.status = -1;
        r.output = "pipe failed";
        return r;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        ChildFailureCount() = 0;
        int code = 1;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "exception in the child: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "exception in the child\n");
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) r.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    while (waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {}
    return r;
}

inline bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return bool(out);
}

// In the child: a mount namespace of its own, so it can mount file systems that vanish with it.
// As root directly; otherwise inside a new user namespace (where the child is root of its own
// mounts only). False with the reason when the system allows neither.
inline bool PrivateMounts(std::string& why) {
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) {
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return true;
        why = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return false;
    }
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        why = std::string("no private mount namespace here: ") + std::strerror(errno);
        return false;
    }
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
        why = "cannot map the user into its namespace";
        return false;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// A small tmpfs on `dir` (which must exist).
inline bool MountTmpfs(const std::string& dir, size_t bytes, std::string& why) {
    std::string opts = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
        why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

inline bool RemountReadOnly(const std::string& dir, std::string& why) {
    if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        why = std::string("cannot remount read-only: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Writes a file in `dir` until the file system is full.
inline void FillDisk(const std::string& dir) {
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::vector<char> block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {}
    // The last partial block too.
    while (write(fd, block.data(), 1) > 0) {}
    close(fd);
}

// Gives `dir` and the files in it to `uid` (root only; for BecomeUser).
inline void GiveTree(const std::string& dir, uid_t uid, gid_t gid) {
    if (chown(dir.c_str(), uid, gid) != 0) return;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (chown(e.path().c_str(), uid, gid) != 0) continue;
}

// Root reads and writes everything, so a test of missing permissions runs as an ordinary user:
// the child turns into "nobody" (65534) when it is root, and stays itself otherwise.
constexpr uid_t kNobody = 65534;
inline bool BecomeUser(uid_t uid, std::string& why) {
    if (geteuid() != 0) return true;
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
        why = std::string("cannot switch to an unprivileged user: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The largest file the child may write (bytes); beyond it writes fail with EFBIG, as SIGXFSZ is
// ignored the way the game ignores it.
inline bool LimitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
}
inline bool LiftFileSizeLimit() {
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = lim.rlim_max;
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

}  // namespace havoc_test
