// Gallery Havoc: the executable. Parses the options and runs the game in a window, headless,
// or one of the tools (validate, screenshot, benchmark).
#include <cstdio>
#include <iostream>

#include "app/headless.h"
#include "app/options.h"

int RunWindowed(const Options& o, const char* argv0) __attribute__((weak));
int RunValidate(const Options& o, const char* argv0) __attribute__((weak));

int main(int argc, char** argv) {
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
    if (o.validate) {
        if (!RunValidate) {
            std::cerr << "havoc: validate is not available in this build\n";
            return 1;
        }
        return RunValidate(o, argv[0]);
    }
    if (o.headless || !RunWindowed) return RunHeadless(o, argv[0]);
    return RunWindowed(o, argv[0]);
}
