// Gallery Havoc: the executable. Parses the options and runs the game in a window, headless,
// or one of the tools (validate, screenshot, benchmark).
#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/build_info.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/validate.h"
#include "app/windowed.h"

int main(int argc, char** argv) {
    // A file-size limit makes writes beyond it fail (and the failure is reported) instead of
    // killing the game.
    std::signal(SIGXFSZ, SIG_IGN);
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) {
        std::cerr << "havoc: " << error << "\n\n" << UsageText();
        return 2;
    }
    if (o.help) {
        std::cout << UsageText();
        return 0;
    }
    if (o.version) {
        std::cout << "Gallery Havoc " << GameVersion() << "\n";
        return 0;
    }
    if (!CheckOptions(o, error)) {
        std::cerr << "havoc: " << error << "\n";
        return 2;
    }
    if (o.validate) return RunValidate(o, argv[0]);
    // One game per data dir, for the life of the process (the frame benchmark without --data-dir
    // runs in a scratch dir of its own).
    DataDirLock lock;
    if (!(o.benchFrames > 0 && o.dataDir.empty())) {
        const std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
        if (!EnsurePrivateDir(dataDir, error) || !lock.Acquire(dataDir, error)) {
            std::cerr << "havoc: " << error << "\n";
            return 1;
        }
    }
    if (o.headless) return RunHeadless(o, argv[0]);
    return RunWindowed(o, argv[0]);
}
