// Gallery Havoc: the executable. Parses the options and runs the game in a window, headless,
// or one of the tools (validate, screenshot, benchmark). In the browser the options come from
// the page's address, and the game starts once the saved data has been read.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/build_info.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/validate.h"
#include "app/windowed.h"
#include "platform/base/log.h"
#include "platform/prefs/storage.h"
#include "platform/window/page.h"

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
    for (const std::string& problem : ApplyQueryOptions(o, engine::page::QueryParameters())) {
        engine::log::Warning(problem);
        engine::page::ShowMessage(problem + ".");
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
    // The data dir's saved files must be there before the preferences store opens: at once on
    // the desktop, once IndexedDB has answered in the browser (main has returned by then).
    auto exitCode = std::make_shared<int>(0);
    std::string program = argv[0] ? argv[0] : "havoc";
    std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    engine::storage::PrepareDataDir(dataDir, [o, program, exitCode](const std::string& warning) {
        if (!warning.empty()) {
            engine::log::Warning(warning);
            engine::page::ShowMessage(warning + ".");
        }
        *exitCode = RunWindowed(o, program.c_str());
    });
    return *exitCode;
}
