// Confetti: the children of this UI element are the paper pieces. Each time the element is shown
// they burst up from its bottom edge, tumble and flutter down across it and are gone after
// `duration` seconds of real time (a paused or slowed game does not hold them). Every piece's
// path comes from `seed`, so a replay shows the same confetti and the game's shared random
// stream is left alone.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Confetti : public Component {
public:
    float duration = 3.2f;     // seconds from the burst until the last piece is gone
    float delay = 0.15f;       // seconds after the element is shown
    float launchSpeed = 2200;  // canvas units per second, the fastest straight up
    float gravity = 2600;      // canvas units per second squared
    float fallSpeed = 420;     // the flutter's steady fall, canvas units per second
    int seed = 1;

    void Play();
    bool playing() const { return t_ >= 0; }
    void OnEnable() override { Play(); }
    void Update() override;

private:
    struct Piece {
        Ref<RectTransform> rect;
        Vec2 start, velocity;
        float spin = 0, phase = 0, sway = 0, angle = 0;
    };
    void Place(Piece& p, float t, bool show);
    std::vector<Piece> pieces_;
    float t_ = -1;
};

}  // namespace engine
