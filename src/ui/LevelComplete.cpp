/*
 * Runs the result screen as one timed sequence. Start reports missing content, sets the displays
 * to zero and calls OnLevelComplete, which works out the bar's target, pops the box in and
 * schedules the rest. From 1.5 s on, two tweens call UpdateDamageText and UpdateSlider by name, so
 * the figure and the bar rise together. UpdateSlider also lights the stars and uses their colour
 * as the record of which are already lit. The content references are tested again where they are
 * used, so an incomplete screen still plays.
 */
#include "ui/LevelComplete.h"

#include <cmath>
#include <limits>
#include <string>

#include "audio/AudioManager.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/tween.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui/UIManager.h"

namespace {

// Without an AudioManager the sound is simply left out.
void PlaySound(const char* name, int index = 0) {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(name, index);
}

}  // namespace

// The two values of a share grow in step, 0.33 with 0.5, 0.66 with 1.0 and 1.0 with 1.5, so the
// bar fills at about the same pace in each case.
LevelComplete::Share LevelComplete::ShareFor(int levelIndex, int damageCount) {
    // Level indices 0 and 1 give the full share whatever the damage count.
    if (levelIndex < 2) return {1.0f, 1.5f};
    if (damageCount == 1) return {0.33f, 0.5f};
    if (damageCount == 2) return {0.66f, 1.0f};
    // Reached with any count other than 1 or 2.
    return {1.0f, 1.5f};
}

// Only reports; it changes nothing and does not stop the sequence.
void LevelComplete::CheckContent() {
    const std::string path = gameObject().Path();
    int present = 0;
    // Counts the entries that are set, so a short list and a list with empty slots are reported
    // alike.
    for (auto& s : stars) present += s ? 1 : 0;
    if (present < 3)
        engine::log::WarningOnce("LevelComplete:stars:" + path,
                                 "LevelComplete (" + path + "): " + std::to_string(present) +
                                     " of the 3 stars are set; the missing ones stay dark.");
    if (!_Slider)
        engine::log::WarningOnce("LevelComplete:slider:" + path,
                                 "LevelComplete (" + path + "): _Slider is empty; the damage bar is not shown.");
    if (!totalDamageText)
        engine::log::WarningOnce(
            "LevelComplete:text:" + path,
            "LevelComplete (" + path + "): totalDamageText is empty; the damage figure is not shown.");
    if (!bg)
        engine::log::WarningOnce("LevelComplete:bg:" + path,
                                 "LevelComplete (" + path + "): bg is empty; the result box does not pop in.");
    if (!continueButton)
        engine::log::WarningOnce("LevelComplete:button:" + path,
                                 "LevelComplete (" + path + "): continueButton is empty; no continue button is shown.");
}

void LevelComplete::Start() {
    CheckContent();
    // The bar and the figure need a starting value because their tweens do not begin until 1.5 s
    // later.
    if (engine::Slider* s = _Slider.Get()) s->SetValue(0);
    // (assigned from a string: GCC 12 misreports a literal assignment here under -Wrestrict)
    if (engine::Text* t = totalDamageText.Get()) t->text = std::string(1, '0');
    OnLevelComplete();
}

void LevelComplete::OnLevelComplete() {
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    if (!gm || !ui)
        engine::log::WarningOnce("LevelComplete:managers",
                                 "LevelComplete (" + gameObject().Path() + "): no " +
                                     std::string(!gm ? "GameManager" : "UIManager") +
                                     " in the scene; the result counts from the first level with nothing earned.");
    // With both managers missing this is ShareFor(0, 0), which gives the full share.
    Share share = ShareFor(gm ? gm->levelManager : 0, ui ? ui->damageCounter : 0);
    totalDamage = share.totalDamage;
    time = share.time;

    // The box must be at zero size before ScaleTo starts, or there would be no growth to see.
    if (engine::GameObject* box = bg.Get()) box->transform().SetLocalScale({0, 0, 0});
    // Black is the mark for "not lit yet" that UpdateSlider tests, so this reset must come before
    // the bar starts to move.
    for (auto& s : stars)
        if (engine::Image* star = s.Get()) star->color = engine::Color::Black();

    if (engine::GameObject* box = bg.Get())
        engine::tween::ScaleTo(*box, {.position = engine::Vec3{1, 1, 1}, .time = 1, .easetype = "easeOutBounce"});
    float money = ui ? static_cast<float>(ui->moneyCounter) : 0.0f;
    // Both value tweens share the same delay and duration. With the full share they end at 1.5 +
    // 1.5 = 3 s, just as the button appears; with one damage at 1.5 + 0.5 = 2 s, and the button
    // still waits until 3 s.
    engine::tween::ValueTo(gameObject(),
                           {.from = 0, .to = money, .time = time, .delay = 1.5f, .onupdate = "UpdateDamageText"});
    engine::tween::ValueTo(gameObject(),
                           {.from = 0, .to = totalDamage, .time = time, .delay = 1.5f, .onupdate = "UpdateSlider"});
    // The callback captures its own copy of the reference and so does not reach through this
    // object when it runs.
    engine::Ref<engine::GameObject> button = continueButton;
    world().CallLater(
        3, [button] { QUORIX::Extentions::Show(button.Get()); }, this);
    // The same 1.5 s as the tweens' delay, so the sound starts with the filling; change them
    // together.
    world().Invoke(*this, "PlayFillSound", 1.5f);
    PlaySound("LevelComplete");
}

void LevelComplete::PlayFillSound() { PlaySound("Fill"); }

// The value is in thousands: 2.5 is shown as 2500, and any fraction left after scaling is cut off.
void LevelComplete::UpdateDamageText(float value) {
    float thousands = value * 1000.0f;
    // Out-of-range figures (a corrupt money count) are held at the ends instead of overflowing.
    int figure = 0;
    // NaN needs its own test because it fails both comparisons below and would reach the cast,
    // which is undefined for it. As a float, 2147483647 rounds up to 2147483648, so the >= test
    // catches all values too large for an int.
    if (std::isnan(thousands)) figure = 0;
    else if (thousands >= 2147483647.0f) figure = std::numeric_limits<int>::max();
    else if (thousands <= -2147483648.0f) figure = std::numeric_limits<int>::min();
    else figure = static_cast<int>(thousands);
    if (engine::Text* t = totalDamageText.Get()) t->text = std::to_string(figure);
}

void LevelComplete::UpdateSlider(float value) {
    if (engine::Slider* s = _Slider.Get()) s->SetValue(value);
    const double v = value;
    for (int i = 0; i < 3; ++i) {
        engine::Image* star = i < static_cast<int>(stars.size()) ? stars[static_cast<size_t>(i)].Get() : nullptr;
        // The comparison is strict, so a value equal to the threshold does not light the star. The
        // colour test makes a star light once, though the bar stays above its threshold on later
        // calls.
        if (!star || !(v > kStarThresholds[i]) || !(star->color == engine::Color::Black())) continue;
        star->color = engine::Color::White();
        engine::tween::PunchScale(star->gameObject(), {.amount = {1.7f, 1.7f, 1.7f}, .time = 0.3f});
        // The star's position is passed as the index, so the three stars ask for different entries
        // of the sound.
        PlaySound("ComboStar", i);
        // At most one star lights per call. If the bar jumps past two thresholds in one step, the
        // second star waits for the next call, which keeps their punches and sounds apart.
        return;
    }
}
