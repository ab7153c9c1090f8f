// The game in a window (SDL2 window, OpenGL drawing, sound device), and the tools that need
// drawing: --screenshot and --bench-frames.
#pragma once

#include "app/options.h"

// Runs the game (or the drawing tool the options ask for) in a window; the process exit code.
int RunWindowed(const Options& options, const char* argv0);
