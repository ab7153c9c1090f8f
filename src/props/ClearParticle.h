// ClearParticle: a short-lived effect object that removes itself one second after its first frame.
#pragma once

#include "platform/core/game_object.h"

class ClearParticle : public engine::Component {
public:
    void Start() override;
    void Update() override {}
};
