// Declares the kit's components with their content fields and the operations that tweens,
// buttons and event triggers name. (The kit's ObjectBrush is declared with the props.)
#include "kit/CoinAnimator.h"
#include "kit/DeveloperOptions.h"
#include "kit/FPSCounter.h"
#include "kit/ItemManager.h"
#include "kit/Timer.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

// Pairs string names with member pointers in the shared registry. The strings stand apart from the
// C++ names: renaming a member means updating the pointer here while its string can stay, but
// editing a string changes the name that content must use. The compiler checks the pointers and
// not the strings, so a mistyped string still builds.
void RegisterKitTypes() {
    using namespace QUORIX;
    auto& r = engine::Registry::Get();
    // The numbers are literals, not taken from the enumerators, so reordering CoinSimulationType
    // still compiles but can leave "Crowd" standing for a different value. Keep the two in step.
    engine::DeclareEnum<CoinSimulationType>("CoinSimulationType", {{"Linear", 0}, {"Crowd", 1}, {"Both", 2}});

    // Field and Op take member addresses from this free function, so the underscore fields have to
    // be accessible here even though they read like private ones.
    r.Type<CoinAnimator>("QUORIX.CoinAnimator")
        .Field("_dontDestroyOnLoad", &CoinAnimator::_dontDestroyOnLoad)
        .Field("_coinImagePrefab", &CoinAnimator::_coinImagePrefab)
        .Field("_canvas", &CoinAnimator::_canvas)
        .Field("_destination", &CoinAnimator::_destination)
        .Field("_origin", &CoinAnimator::_origin)
        .Field("_customArea", &CoinAnimator::_customArea)
        .Field("_coinSprite", &CoinAnimator::_coinSprite)
        .Field("_coinSimulationType", &CoinAnimator::_coinSimulationType)
        .Field("_useCustomArea", &CoinAnimator::_useCustomArea)
        .Field("_usePrefab", &CoinAnimator::_usePrefab)
        .Field("_useDefaultSize", &CoinAnimator::_useDefaultSize)
        .Field("_shouldBeInsideTheArea", &CoinAnimator::_shouldBeInsideTheArea)
        .Field("_size", &CoinAnimator::_size)
        .Field("_shakeAmount", &CoinAnimator::_shakeAmount)
        .Field("_amount", &CoinAnimator::_amount)
        .Field("_delay", &CoinAnimator::_delay)
        .Field("_timeToReachDestination", &CoinAnimator::_timeToReachDestination)
        .Field("_ignoreTimeScale", &CoinAnimator::_ignoreTimeScale)
        .Op("AnimateCoins", &CoinAnimator::AnimateCoins)
        .Op("ShakeDestination", &CoinAnimator::ShakeDestination);

    // Operations only: no field of Timer is declared to content.
    r.Type<Timer>("QUORIX.Timer").Op("PauseTimer", &Timer::PauseTimer).Op("ResumeTimer", &Timer::ResumeTimer);

    r.Type<FPSCounter>("QUORIX.FPSCounter");

    // The cast on UnlockItem fixes the signature to one int and no result, which picks that
    // overload if there are several. Changing that signature breaks the build here.
    r.Type<ItemManager>("QUORIX.ItemManager")
        .Field("_dontDestroyOnLoad", &ItemManager::_dontDestroyOnLoad)
        .Field("_items", &ItemManager::_items)
        .Field("_useItemNameAsTitle", &ItemManager::_useItemNameAsTitle)
        .Field("_autoCreateItem", &ItemManager::_autoCreateItem)
        .Field("_backgroundParticles", &ItemManager::_backgroundParticles)
        .Field("_itemSlider", &ItemManager::_itemSlider)
        .Field("_titleText", &ItemManager::_titleText)
        .Field("_progressText", &ItemManager::_progressText)
        .Op("UnlockItem", static_cast<void (ItemManager::*)(int)>(&ItemManager::UnlockItem))
        .Op("UnlockProgress", &ItemManager::UnlockProgress)
        .Op("ProgressComplete", &ItemManager::ProgressComplete);

    // These handlers are reached by their string names, so a search for C++ callers may find none;
    // look through the content before removing or renaming one.
    r.Type<DeveloperOptions>("QUORIX.DeveloperOptions")
        .Field("_loginPanel", &DeveloperOptions::_loginPanel)
        .Field("_devModeOffButton", &DeveloperOptions::_devModeOffButton)
        .Field("_passwordInputField", &DeveloperOptions::_passwordInputField)
        .Op("SetIsDown", &DeveloperOptions::SetIsDown)
        .Op("OnLoginButtonClick", &DeveloperOptions::OnLoginButtonClick)
        .Op("OnCancelButtonClick", &DeveloperOptions::OnCancelButtonClick)
        .Op("SwitchOffDeveloperMode", &DeveloperOptions::SwitchOffDeveloperMode);
}
