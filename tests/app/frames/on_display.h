// Running the game executable from a test: on the display in DISPLAY when there is one,
// otherwise under xvfb-run on a virtual screen; tests skip when neither exists.
#pragma once

#include <cstdlib>
#include <string>

namespace havoc_test {

inline bool HaveDisplayOrXvfb() {
    if (std::getenv("DISPLAY")) return true;
    return std::system("command -v xvfb-run > /dev/null 2>&1") == 0;
}

// `command` as it should run: unchanged with a display, else wrapped in xvfb-run with a screen
// of `screen` ("WxHxDEPTH").
inline std::string OnDisplay(const std::string& command, const std::string& screen) {
    if (std::getenv("DISPLAY")) return command;
    return "xvfb-run -a -s '-screen 0 " + screen + "' " + command;
}

}  // namespace havoc_test
