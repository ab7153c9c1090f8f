/*
 * Turns held time into a login panel, and a matching password into the developer mode event.
 * Update counts while isDown_ is set, then opens the panel and sets _isLogin, which blocks further
 * counting until OnCancelButtonClick or SwitchOffDeveloperMode clears it. A successful login
 * leaves it set, so the trigger stays idle while developer mode is on.
 */
#include "kit/DeveloperOptions.h"

#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/input_field.h"

namespace QUORIX {

void DeveloperOptions::Update() {
    if (_isLogin || !isDown_) return;
    _timer += world().time().deltaTime;
    if (_timer >= _delay) {
        // Both are reset, so after a cancel a fresh press has to build up the full five seconds
        // again.
        isDown_ = false;
        _timer = 0;
        if (!_loginPanel)
            engine::log::WarningOnce("DeveloperOptions:panel:" + gameObject().Path(),
                                     "DeveloperOptions (" + gameObject().Path() +
                                         "): _loginPanel is empty; there is no login panel to show.");
        Extentions::Show(_loginPanel.Get());
        _isLogin = true;
    }
}

bool DeveloperOptions::PasswordMatches(const std::string& typed) const {
    if (!Password && PasswordSource) {
        // The digest is kept only when it is set; otherwise the source is asked again at the next
        // attempt.
        std::optional<PasswordDigest> d = PasswordSource();
        if (d && d->IsSet()) Password = std::move(d);
    }
    if (!Password || !Password->IsSet()) {
        engine::log::WarningOnce("DeveloperOptions:password",
                                 "DeveloperOptions: no developer password is configured (GameSettings "
                                 "\"developerPassword\"); developer mode cannot be switched on.");
        return false;
    }
    return Password->Matches(typed);
}

void DeveloperOptions::OnLoginButtonClick() {
    engine::InputField* field = _passwordInputField.Get();
    if (!field) {
        engine::log::WarningOnce(
            "DeveloperOptions:field:" + gameObject().Path(),
            "DeveloperOptions (" + gameObject().Path() + "): _passwordInputField is empty; no password can be typed.");
        return;
    }
    if (PasswordMatches(field->text)) {
        OnSwitchedDevMode.Raise(true);
        Extentions::Hide(_loginPanel.Get());
        Extentions::Show(_devModeOffButton.Get());
    }
    // Clears the typed text after right and wrong attempts alike.
    field->SetText("");
}

void DeveloperOptions::OnCancelButtonClick() {
    Extentions::Hide(_loginPanel.Get());
    _isLogin = false;
}

void DeveloperOptions::SwitchOffDeveloperMode() {
    OnSwitchedDevMode.Raise(false);
    _isLogin = false;
    Extentions::Hide(_devModeOffButton.Get());
}

}  // namespace QUORIX
