// The game library's one entry point for the engine: declares every component type of the
// engine and the game in the registry, so content and callbacks can name them.
#pragma once

void RegisterEngineTypes();
void RegisterGameTypes();  // also registers the engine's types
