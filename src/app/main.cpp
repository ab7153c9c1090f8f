// Gallery Havoc: the executable. Parses the options and runs the game in a window, headless,
// or one of the tools (validate, screenshot, benchmark).
#include <cstdio>
#include <iostream>

#include "app/headless.h"
#include "app/options.h"
#include "app/validate.h"
#include "app/windowed.h"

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
    if (o.validate) return RunValidate(o, argv[0]);
    if (o.headless) return RunHeadless(o, argv[0]);
    return RunWindowed(o, argv[0]);
}
