// The screens a player meets, staged in a running game the way play reaches them: the main page,
// the HUD (at level 1, and late in a long game at level 1234 with 999K), the game-over panel,
// the result screen with 0, 1, 2 and 3 stars, and the pause overlay. Used by --screenshot
// --screen NAME (scripts/shots.sh) and by the layout checks of every screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"

enum class GameScreen { Main, Hud, HudLate, GameOver, Complete0, Complete1, Complete2, Complete3, Pause };

struct GameScreenInfo {
    GameScreen screen;
    const char* name;  // as --screen takes it
};

// Every screen, in the order above.
const std::vector<GameScreenInfo>& GameScreens();
std::optional<GameScreen> GameScreenByName(const std::string& name);

// Plays the world (its game scene loaded) up to the screen, `frame` seconds a frame: the first
// tap, a catch, an escape after 0 to 3 damage events, the pause button. The late HUD and the
// result screens reload the scene with that progress shown, and put the stored progress back
// once the scene has read it. False with `error` when the content lacks what the screen needs.
bool StageScreen(engine::World& world, GameScreen screen, std::string& error, float frame = 1.0f / 90);
