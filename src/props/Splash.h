// Splash: a projected paint decal that picks a random pattern ("_ShadowTex") and colour when it
// is created. Each decal gets its own material copy, so earlier splashes keep their look.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/scene/render_components.h"

class Splash : public engine::Component {
public:
    // The decal whose material is changed.
    engine::Ref<engine::Decal> Effect;
    // Colours to choose from.
    std::vector<engine::Color> MainColor;
    // Splash patterns to choose from.
    std::vector<std::shared_ptr<engine::Texture>> m_Texture;
    // Not read.
    engine::Ref<engine::GameObject> Particle;

    // Chooses the pattern, then the colour. Runs on the first frame.
    void GetStart();
    void Start() override;
};
