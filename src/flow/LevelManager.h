// LevelManager: the configuration of one level (its kind, floor and wall colours, cloth
// exhibits). One per level root; it hands itself to the game manager when it is created.
#pragma once

#include "platform/core/game_object.h"

enum class LevelType : int { Painting = 0, CarShowroom = 1, Museum = 2 };

class LevelManager : public engine::Component {
public:
    LevelType _LevelType = LevelType::Painting;
    engine::Color planeColor;
    engine::Color thinWallColor;
    engine::Color thickWallColor;
    bool isCloths = false;

    void Awake() override;
};
