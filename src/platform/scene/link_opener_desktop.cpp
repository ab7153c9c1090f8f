#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

#include "platform/base/log.h"
#include "platform/scene/link_opener.h"

extern char** environ;

namespace engine {
namespace {

// A link opener that was started and has not been reaped yet.
struct LinkOpener {
    pid_t pid = 0;
    std::string url;
};

std::vector<LinkOpener>& Openers() {
    static std::vector<LinkOpener> openers;
    return openers;
}

}  // namespace

bool StartLinkOpener(const std::string& url) {
    // The opener gets the address as one argument, never through a shell.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
        log::Warning("No browser could be started to open " + url +
                     " (xdg-open could not be run: " + std::strerror(rc) + ")");
        return false;
    }
    // The opener may run as long as the browser it starts; it is reaped on a later frame.
    Openers().push_back({pid, url});
    return true;
}

void ReapLinkOpeners() {
    auto& openers = Openers();
    for (size_t i = 0; i < openers.size();) {
        int status = 0;
        pid_t r = waitpid(openers[i].pid, &status, WNOHANG);
        if (r == 0) {
            ++i;
            continue;
        }
        // An exit status other than 0 means it found no browser.
        if (r == openers[i].pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            std::string how = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                                : "was ended by signal " + std::to_string(WTERMSIG(status));
            log::Warning("No browser could be started to open " + openers[i].url + " (xdg-open " + how + ")");
        }
        openers.erase(openers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace engine
