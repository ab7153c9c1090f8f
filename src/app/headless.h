// The headless runner: the whole game without window, sound device or gamepad, advancing a fixed
// 1/90 s per frame so a run is reproducible.
#pragma once

#include "app/options.h"

int RunHeadless(const Options& options, const char* argv0);
