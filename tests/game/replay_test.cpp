#include "game_run.h"
