// LevelCounter: the HUD's level number as spaced digits, at least two ("0 7", "1 2", "1 0 5"),
// written once on the first frame from GameManager.levelCounter.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {
class Text;
}

class LevelCounter : public engine::Component {
public:
    engine::Ref<engine::Text> levelText;

    void Start() override;

    // The label for level `n`.
    static std::string LevelLabel(int n);
    // The decimal digits of `num`, most significant first; empty for num <= 0.
    static std::vector<int> GetIntArray(int num);
};
