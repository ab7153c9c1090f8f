// "havoc validate": checks the level content against what the game's components expect of it
// and names every problem with its file and object path. Used by the command line (exit code 1
// when anything is wrong) and by the whole-game tests.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

struct ContentProblem {
    std::string file;        // content file where the object is placed (or the value is written)
    std::string objectPath;  // "Levels/Level 3/Guard2" (empty when the problem is not about an object)
    std::string message;
    std::string templateFile;  // the template the object comes from, when it does

    // "file: object path (from template): message"
    std::string ToString() const;
};

struct ValidationReport {
    std::vector<ContentProblem> problems;
    int levelCount = 0;
    int templateCount = 0;
    bool ok() const { return problems.empty(); }
};

// Loads the scene (build index 0) and every template of the content dir into a scratch world
// without running any component, then checks references, tags, the sound table, the UI wiring
// and, per level, the navigation mesh (zones, exit, waypoints, waiting spot) and the tutorial's
// exit reveal.
ValidationReport ValidateContent(const std::string& contentDir);

// The command: prints every problem, then a one-line summary. 0 when the content is sound.
int RunValidate(const Options& options, const char* argv0);
