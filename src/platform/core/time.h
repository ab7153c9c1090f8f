// Engine clock. Game time only comes from here, so a run with a fixed frame time is reproducible.
#pragma once

namespace engine {

struct Time {
    // Seconds of game time since the world started (scaled by timeScale).
    double time = 0;
    // Seconds since start ignoring the time scale.
    double unscaledTime = 0;
    // Wall-clock seconds since start as the runner reports them (fixed in headless runs).
    double realtimeSinceStartup = 0;
    // Game time of the last physics step.
    double fixedTime = 0;
    // Scaled seconds of this frame (fixedDeltaTime while inside a physics step).
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    // Seconds per physics step.
    float fixedDeltaTime = 0.02f;
    // Global game-speed factor; 0 pauses game time, physics, tweens and timed calls.
    float timeScale = 1;
    // Longest frame that game time advances by (a stall does not explode the simulation).
    float maximumDeltaTime = 1.0f / 3.0f;
    // Frames per second the runner paces the real window at (-1: as fast as vsync allows).
    int targetFrameRate = -1;
    int frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
