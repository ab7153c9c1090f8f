// Declares the result screen, the HUD label components and the pause overlay with their content fields and the
// operations their tweens and timed calls name.
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui/LevelComplete.h"
#include "ui/LevelCounter.h"
#include "ui/PerformanceCounter.h"
#include "ui/PhaseTip.h"

// Ties the names used by content to the members of each component. The strings are the contract: a
// member can be renamed freely while its string stays the same.
void RegisterUiGameTypes() {
    auto& r = engine::Registry::Get();
    // UpdateDamageText and UpdateSlider take a float, the value a tween hands over at each step;
    // the other two operations take nothing.
    r.Type<LevelComplete>("LevelComplete")
        .Field("bg", &LevelComplete::bg)
        .Field("_Slider", &LevelComplete::_Slider)
        .Field("stars", &LevelComplete::stars)
        .Field("totalDamage", &LevelComplete::totalDamage)
        .Field("totalDamageText", &LevelComplete::totalDamageText)
        .Field("continueButton", &LevelComplete::continueButton)
        .Op("OnLevelComplete", &LevelComplete::OnLevelComplete)
        .Op("PlayFillSound", &LevelComplete::PlayFillSound)
        .Op("UpdateDamageText", &LevelComplete::UpdateDamageText)
        .Op("UpdateSlider", &LevelComplete::UpdateSlider);
    // The label is the only member set from outside; the digit helpers are static and called from
    // code.
    r.Type<LevelCounter>("LevelCounter").Field("levelText", &LevelCounter::levelText);
    r.Type<PerformanceCounter>("PerformanceCounter").Field("frameRateText", &PerformanceCounter::frameRateText);
    r.Type<PhaseTip>("PhaseTip")
        .Field("beforeAlarm", &PhaseTip::beforeAlarm)
        .Field("afterAlarm", &PhaseTip::afterAlarm);
    // Defined beside the class in PauseMenu.cpp; this call adds it to the rest.
    RegisterPauseMenuTypes();
}
