// LevelComplete: the result screen shown when the player escapes. On the panel's first
// activation the box bounces in and "LevelComplete" plays; 1.5 s later "Fill" plays while the
// damage figure counts up to the money earned (in thousands, shown in full) and the bar fills to
// a share set by the level and the number of damage events (1, 0.33 or 0.66); the stars light
// one by one as the bar passes a third, two thirds and the full mark; at 3 s the continue button
// shows. What the button does is bound in content.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {
class GameObject;
class Image;
class Slider;
class Text;
}  // namespace engine

class LevelComplete : public engine::Component {
public:
    engine::Ref<engine::GameObject> bg;
    engine::Ref<engine::Slider> _Slider;
    std::vector<engine::Ref<engine::Image>> stars;
    float totalDamage = 0;
    engine::Ref<engine::Text> totalDamageText;
    engine::Ref<engine::GameObject> continueButton;

    // The bar's star marks, compared in double precision and strictly, so the single-precision
    // shares 0.33f and 0.66f pass their own marks.
    static constexpr double kStarThresholds[3] = {0.33, 0.66, 0.99};

    void Start() override;
    void OnLevelComplete();
    void PlayFillSound();
    void UpdateDamageText(float value);
    void UpdateSlider(float value);

    // The fill share and the count's duration for a level index and a damage count.
    struct Share {
        float totalDamage;
        float time;
    };
    static Share ShareFor(int levelIndex, int damageCount);
    float duration() const { return time; }

private:
    void CheckContent();
    float time = 0;
};
