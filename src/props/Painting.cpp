/*
 * Turns a hit on a picture into the shared damage reaction, a sound and a paint splash placed at
 * random near its centre.
 */
#include "props/Painting.h"

#include "audio/AudioManager.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "ui/UIManager.h"

void Painting::SpawnSplash() {
    // Runs first and unconditionally, so a picture without a splash template still raises the
    // alarm.
    OnDamagerItem();
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("PaintSplash");

    GameManager* gm = GameManager::Instance();
    const engine::Vec3 at = transform().position();
    if (!splashPrefab) {
        engine::log::WarningOnce("painting-nosplash:" + gameObject().Path(),
                                 "Painting " + gameObject().Path() + " has no splashPrefab; no splash is placed");
    } else {
        // Without a GameManager or its level manager the level counts as one without cloths.
        bool cloths = gm && gm->_LevelManager && gm->_LevelManager->isCloths;
        engine::Vec3 offset{};
        if (cloths) {
            // A cloth hangs loose: the paint lands straight above its middle.
            offset.y = QUORIX::Helper::RandomFloat(0.2f, 0.5f);
        } else {
            // The splash may land up to 0.9 units from the centre on both axes: for a picture at x
            // = 2, y = 3 that is x from 1.1 to 2.9 and y from 2.1 to 3.9. The depth stays the
            // picture's own.
            offset.y = QUORIX::Helper::RandomFloat(-0.9f, 0.9f);
            offset.x = QUORIX::Helper::RandomFloat(-0.9f, 0.9f);
        }
        world().Instantiate(*splashPrefab, at + offset, engine::Quat::Euler(90, 90, 90));
    }

    // In the tutorial the burst comes at the end of the exit reveal.
    if (gm && !gm->isTutorial) {
        // Without a GameManager no burst is started here either.
        if (UIManager* ui = UIManager::Instance()) ui->OnAnimateRadialMoney();
    }
}
