// QUORIX::ObjectBrush: a level-editing brush that scatters random templates. Play never uses it;
// it only holds the brush settings and hands out a random template.
#pragma once

#include <vector>

#include "platform/core/game_object.h"

void RegisterPropsTypes();

namespace QUORIX {

class ObjectBrush : public engine::Component {
public:
    // The brush's current point.
    engine::Vec3 MousePosition{};
    // Where scattered objects are put.
    engine::Ref<engine::Transform> _parent;
    // Scale for scattered objects.
    engine::Vec3 _scale{1, 1, 1};
    // The brush's colour in the editor.
    engine::Color _brushColor = engine::Color::White();
    // The brush's size (the editor limits its range).
    float _brushSize = 0.1f;

    // A template drawn uniformly from _prefabs, or null when there are none.
    engine::GameObject* GetRandomPrefab() const;

    const std::vector<engine::Ref<engine::GameObject>>& prefabs() const { return _prefabs; }

private:
    std::vector<engine::Ref<engine::GameObject>> _prefabs;
    friend void ::RegisterPropsTypes();
};

}  // namespace QUORIX
