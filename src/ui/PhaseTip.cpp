/*
 * Sets the label's visibility from the end flags and its text from the exit's state, writing only
 * on a change.
 */
#include "ui/PhaseTip.h"

#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "platform/ui/text.h"

void PhaseTip::LateUpdate() {
    engine::Text* label = gameObject().GetComponent<engine::Text>();
    const GameManager* gm = GameManager::Instance();
    if (!label || !gm) return;
    const bool ended = gm->isLevelComplete || gm->isGameOver;
    if (label->enabled() == ended) label->SetEnabled(!ended);
    const Lift* exit = gm->_Lift.Get();
    // Without an exit the level counts as before the alarm.
    const std::string& want = exit && exit->IsOpen() ? afterAlarm : beforeAlarm;
    if (label->text != want) label->SetText(want);
}
