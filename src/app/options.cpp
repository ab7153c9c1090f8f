/*
 * Turns command-line arguments, or a web page's query, into one Options struct. ParseOptions reads
 * the words one at a time and checks each value alone; CheckOptions then looks at the finished
 * struct for options that clash and for folders given as files. ApplyQueryOptions builds a small
 * argv for each parameter and sends it through ParseOptions, so a number in a page address obeys
 * the same limits as one typed in a shell. The caller's struct holds all results, so the functions
 * can be called in sequence on the same Options.
 */
#include "app/options.h"

#include <charconv>
#include <cstring>
#include <filesystem>

#include "app/screens.h"

namespace {

// Takes the whole string or nothing: "2.5" passes, "5s" fails because stod stops before the s.
// stod throws for text without a number and for values out of range, and both become false. The
// comparison with 0 also turns away "nan". The out value may have been written even when the
// result is false.
bool ToDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && out >= 0;
    } catch (...) {
        return false;
    }
}

// from_chars accepts no leading space or plus sign and ignores the locale. An empty string or an
// overflow sets ec, and "12x" leaves ptr short of the end. A minus sign is accepted, so callers do
// their own range check.
bool ToInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// This text is kept by hand apart from the parsing below: an option or default changed in one
// place must be changed in the other too.
std::string UsageText() {
    return R"(Gallery Havoc - vandalise the exhibits, grab the money, reach the exit before the guards catch you.

Usage: havoc [options]
       havoc validate [--content DIR]

Options:
  --help                 Show this text and exit.
  --version              Print the game's version and exit.
  --headless             Run without window, sound device or gamepad (fixed 1/90 s frames).
  --seconds S            Stop after S seconds of game time (headless default: 10).
  --data-dir DIR         Where saves, the log and analytics files go
                         (default: $XDG_DATA_HOME/gallery-havoc or ~/.local/share/gallery-havoc).
  --content DIR          Where the game's content is (default: content/ next to the binary,
                         else share/gallery-havoc of the install prefix or of $XDG_DATA_DIRS).
  --lang LANG            The language of the game's texts: en or es (default: the locale's,
                         from LC_ALL, LC_MESSAGES or LANG; English when it has no texts).
  --seed N               Seed of the shared random generator (default: 1).
  --level-index I        Start from level root I, as if the save held it.
  --level-number N       Show it as level number N (1 is the tutorial), as if the save held it.
  --show-fps             Show the frame-time and FPS counters.
  --autoplay win|lose|human
                         Let the bot play: win each level, get caught, or play as a
                         person would (sees only the screen, reacts late, steers with a
                         finger; --seed makes its hand).
  --attempts N           Play N attempts in a row (each after the scene reload).
  --max-seconds S        Give up an attempt after S seconds of game time (result "timeout").
  --report FILE          Write one JSON line per attempt.
  --record FILE          Save the joystick input timeline of the play.
  --input FILE           Replay a recorded input timeline.
  --screenshot FILE.png  Render the frame at simulated time --at S to a PNG and exit.
  --at S                 Time of the screenshot in seconds (default: 1).
  --screen NAME          With --screenshot: play up to a screen and picture it at once: main,
                         hud, hud-late (level 1234, 999K), gameover, complete-0 to complete-3
                         (the result screen with that many stars), pause.
  --bench-frames N       Render N frames of the heaviest level (or of --level-index) as fast
                         as possible and print frame-time percentiles and peak memory (MiB).
                         Runs in a scratch data dir unless --data-dir is given.
  --size WxH             Window size in pixels (default: 540x960).
)";
}

// Reads left to right, so a repeated option keeps its last value. It returns at the first error
// with the earlier options already stored in o; a caller that must keep its old values passes a
// copy.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next word whatever it looks like, even one that starts with dashes, and moves
        // i on so that the loop does not read the value as an option.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        // "validate" is a command and counts only as the first word; anywhere else it ends in the
        // unknown option message.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "validate" && i == 1) o.validate = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--show-fps") o.showFps = true;
        else if (a == "--seconds" || a == "--max-seconds" || a == "--at") {
            double d;
            if (!value(v)) return false;
            if (!ToDouble(v, d)) {
                error = "option " + a + " needs a number of seconds, not \"" + v + "\"";
                return false;
            }
            if (a == "--seconds") o.seconds = d;
            else if (a == "--max-seconds") {
                o.maxSeconds = d;
                // The Given flags tell an explicit value from an equal default. A person's play in
                // a window drops the cap of 180 seconds only when nobody asked for one.
                o.maxSecondsGiven = true;
            } else o.screenshotAt = d;
        } else if (a == "--seed" || a == "--level-index" || a == "--level-number" || a == "--attempts" ||
                   a == "--bench-frames") {
            long long n;
            if (!value(v)) return false;
            // The limits are tested before the casts below narrow n: 1000000 fits an int, and a
            // seed may go up to 2 to the power 62, which still fits a signed long long.
            if (!ToInt(v, n) || n < 0 || n > (a == "--seed" ? (1LL << 62) : 1000000)) {
                error = "option " + a + " needs a whole number, not \"" + v + "\"";
                return false;
            }
            if (a == "--seed") {
                o.seed = static_cast<uint64_t>(n);
                o.seedGiven = true;
            } else if (a == "--level-index") o.levelIndex = static_cast<int>(n);
            else if (a == "--level-number") {
                // Level numbers start at 1, while --level-index may be 0. An attempt count of 0
                // also gets through here; PlaySession::Start and ApplyQueryOptions refuse it.
                if (n < 1) {
                    error = "option --level-number counts from 1, not \"" + v + "\"";
                    return false;
                }
                o.levelNumber = static_cast<int>(n);
            } else if (a == "--attempts") {
                o.attempts = static_cast<int>(n);
                o.attemptsGiven = true;
            } else o.benchFrames = static_cast<int>(n);
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return false;
        } else if (a == "--lang") {
            if (!value(o.lang)) return false;
            // Checks the form only: two or three lowercase ASCII letters. "en" passes, "EN" and
            // "en_US" do not, and whether the game has texts for the code is not looked at here.
            bool code = o.lang.size() >= 2 && o.lang.size() <= 3;
            for (char c : o.lang) code = code && c >= 'a' && c <= 'z';
            if (!code) {
                error = "--lang takes a language code such as en or es, not \"" + o.lang + "\"";
                return false;
            }
        } else if (a == "--report") {
            if (!value(o.report)) return false;
        } else if (a == "--record") {
            if (!value(o.record)) return false;
        } else if (a == "--input") {
            if (!value(o.input)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--screen") {
            if (!value(o.screen)) return false;
            if (!GameScreenByName(o.screen)) {
                std::string names;
                // The list comes from the screen table itself, so a screen added there appears in
                // the message. Only the first name goes without a comma.
                for (const GameScreenInfo& s : GameScreens()) names += std::string(names.empty() ? "" : ", ") + s.name;
                error = "--screen takes one of " + names;
                return false;
            }
        } else if (a == "--autoplay") {
            if (!value(o.autoplay)) return false;
            // A wrong word has to stop here, because PlaySession::Start plays to win for any mode
            // other than lose and human.
            if (o.autoplay != "win" && o.autoplay != "lose" && o.autoplay != "human") {
                error = "--autoplay takes win, lose or human";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v)) return false;
            long long w = 0, h = 0;
            auto x = v.find('x');
            // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" leaves "960x2"
            // for the height, which ToInt refuses. A missing side is an empty string and fails the
            // same way.
            if (x == std::string::npos || !ToInt(v.substr(0, x), w) || !ToInt(v.substr(x + 1), h) || w < 64 || h < 64 ||
                w > 8192 || h > 8192) {
                error = "--size takes WIDTHxHEIGHT, e.g. 540x960";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    return true;
}

// Changes nothing in o. It has to run once the values from both the command line and the page
// address are in.
bool CheckOptions(const Options& o, std::string& error) {
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot draws the game in a window; it cannot be used with --headless";
        return false;
    }
    // The paths are references into o, so the table copies no strings and must not outlive this
    // call.
    struct Named {
        const char* option;
        const std::string& path;
        const char* wants;
    } files[] = {{"--input", o.input, "an input timeline file (one is written by --record)"},
                 {"--report", o.report, "the name of the file to write"},
                 {"--record", o.record, "the name of the file to write"},
                 {"--screenshot", o.screenshot, "the name of the PNG file to write"}};
    for (const Named& f : files) {
        std::error_code ec;
        // An empty path means the option was not given. With an error code the test does not
        // throw, and a file that does not exist yet passes, as it must for the outputs.
        if (!f.path.empty() && std::filesystem::is_directory(f.path, ec)) {
            error = std::string(f.option) + " " + f.path + " is a folder; it takes " + f.wants;
            return false;
        }
    }
    return true;
}

// Parameters are applied in order and independently: a bad one leaves the earlier and later ones
// in force, and a repeated one keeps its last good value. The lines come back without a closing
// full stop, which main adds for the message on the page.
std::vector<std::string> ApplyQueryOptions(Options& o, const std::vector<std::pair<std::string, std::string>>& query) {
    std::vector<std::string> problems;
    for (const auto& [key, value] : query) {
        std::string shown = "?" + key + "=" + value;
        // Long text from the address is cut so the message stays short: 77 characters and three
        // dots make 80.
        if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
        // Handled apart from the rest because --show-fps takes no value on the command line and
        // can only switch the counters on. Here an empty value means on, and 0 switches them off
        // again.
        if (key == "show-fps") {
            if (value.empty() || value == "1" || value == "true" || value == "on") o.showFps = true;
            else if (value == "0" || value == "false" || value == "off") o.showFps = false;
            else problems.push_back("Ignoring " + shown + ": show-fps takes 1 or 0");
            continue;
        }
        // Only play settings are let through. Options that name files or folders, such as --report
        // and --data-dir, cannot be set from an address.
        if (key != "autoplay" && key != "seed" && key != "attempts" && key != "max-seconds" && key != "level-index") {
            problems.push_back("Ignoring " + shown +
                               ": not a setting (autoplay, seed, attempts, max-seconds, "
                               "level-index, show-fps)");
            continue;
        }
        std::string flag = "--" + key;
        std::string arg = value;
        // For "seed=3" this is the command line "havoc --seed 3". ParseOptions skips the first
        // entry and only reads the strings, so the const_cast writes to nothing.
        char* argv[] = {const_cast<char*>("havoc"), flag.data(), arg.data()};
        // Parsing works on a copy, so a refused parameter leaves o as it was.
        Options tried = o;
        std::string error;
        if (!ParseOptions(3, argv, tried, error)) {
            problems.push_back("Ignoring " + shown + ": " + error);
            continue;
        }
        if (key == "attempts" && tried.attempts < 1) {
            problems.push_back("Ignoring " + shown + ": attempts needs at least 1");
            continue;
        }
        o = tried;
    }
    return problems;
}
