/*
 * Turns the level number into spaced digits and writes it to the label once, in Start. LevelLabel
 * takes its digits from GetIntArray when there are two or more. Without a GameManager, Start goes
 * on with level 1; without a label it stops.
 */
#include "ui/LevelCounter.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/ui/text.h"

std::vector<int> LevelCounter::GetIntArray(int num) {
    std::vector<int> digits;
    while (num > 0) {
        digits.push_back(num % 10);
        num /= 10;
    }
    // The loop takes digits from the right, so 105 gives 5, 0, 1.
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string LevelCounter::LevelLabel(int n) {
    // Zero must stay on this path, since GetIntArray returns no digits for it.
    if (n <= 9) return "0 " + std::to_string(n);
    std::string label;
    for (int d : GetIntArray(n)) {
        if (!label.empty()) label += ' ';
        label += std::to_string(d);
    }
    return label;
}

void LevelCounter::Start() {
    GameManager* gm = GameManager::Instance();
    if (!gm)
        engine::log::WarningOnce(
            "LevelCounter:gm:" + gameObject().Path(),
            "LevelCounter (" + gameObject().Path() + "): no GameManager in the scene; level 1 is shown.");
    engine::Text* label = levelText.Get();
    if (!label) {
        engine::log::WarningOnce("LevelCounter:label:" + gameObject().Path(),
                                 "LevelCounter (" + gameObject().Path() + "): levelText is empty; nothing is shown.");
        return;
    }
    label->text = LevelLabel(gm ? gm->levelCounter : 1);
}
