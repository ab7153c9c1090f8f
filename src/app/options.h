// Command-line options of the game executable.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Options {
    bool help = false;
    bool version = false;  // --version
    bool headless = false;
    bool validate = false;  // "havoc validate"
    std::optional<double> seconds;
    std::string dataDir;
    std::string contentDir;
    std::string lang;  // --lang: the language of the texts; empty: from the locale
    uint64_t seed = 1;
    bool seedGiven = false;
    bool showFps = false;
    std::string screenshot;
    double screenshotAt = 1.0;
    std::string screen;  // --screen: stage this screen (see app/screens.h) before the picture
    std::optional<int> levelIndex;
    std::optional<int> levelNumber;  // the number shown (1: the tutorial), as if the save held it
    std::string autoplay;            // "", "win", "lose", "human"
    int attempts = 1;
    bool attemptsGiven = false;
    double maxSeconds = 180;
    bool maxSecondsGiven = false;
    std::string report;
    std::string record;
    std::string input;
    int benchFrames = 0;
    int width = 540, height = 960;
};

// Parses argv; false with a message in `error` for an unknown option or a bad value.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
// Checks parsed options against each other and against the files they name (options that
// cannot go together, a folder where a file is needed); false with one line in `error`.
bool CheckOptions(const Options& o, std::string& error);

// Options from a page address's query ("?autoplay=win&seed=3&attempts=2"): autoplay, seed,
// attempts, max-seconds, level-index and show-fps, read as the command line reads them. A
// parameter that is unknown or has a bad value is left out, and the returned lines say which
// and why; the game plays on defaults for it.
std::vector<std::string> ApplyQueryOptions(Options& out, const std::vector<std::pair<std::string, std::string>>& query);
std::string UsageText();
