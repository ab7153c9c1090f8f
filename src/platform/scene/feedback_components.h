// Moments of feedback that make a hit and a catch read: a short squash of an object's drawing, a
// flash over the screen and a moment of slow motion. Visual only apart from SlowMotion, which
// lowers the world's time scale for a fraction of a second of real time and hands it back; game
// logic keeps counting game time, so every timing measured in game time is the same.
#pragma once

#include "platform/core/world.h"

namespace engine {

// Squashes the object's drawing (its figure or meshes, about its origin): flattened first, then
// a small rebound, back to its shape after `duration` seconds of game time.
class Squash : public Component {
public:
    float amount = 0.22f;    // how much flatter at the deepest point (0.22: 22 % lower, wider)
    float duration = 0.22f;  // seconds
    void Play();
    bool playing() const { return t_ >= 0; }
    // The scale to draw with now: (1, 1, 1) when not playing.
    Vec3 Scale() const;
    void Update() override;

private:
    float t_ = -1;
};

// A flash over the whole screen (drawn over the scene, under the UI), fading out over `duration`
// seconds of real time.
class ScreenFlash : public Component {
public:
    Color color{1, 1, 1, 0.8f};
    float duration = 0.35f;
    void Flash();
    // The colour to lay over the screen now (alpha 0 when no flash is on).
    Color Current() const;
    void Update() override;

private:
    float t_ = -1;
};

// A moment of slow motion: the world's time scale drops to `timeScale` for `hold` seconds of real
// time and eases back to what it was over `recover` seconds. A paused game (time scale 0) holds
// the moment where it is; when something else sets the time scale meanwhile, that wins.
class SlowMotion : public Component {
public:
    float timeScale = 0.3f;
    float hold = 0.35f;
    float recover = 0.3f;
    void Play();
    bool playing() const { return t_ >= 0; }
    void Update() override;

private:
    float t_ = -1;
    float base_ = 1, applied_ = 1;
};

void RegisterFeedbackComponents();

}  // namespace engine
