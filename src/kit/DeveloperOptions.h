// DeveloperOptions: the hidden gate to developer mode. Holding the trigger element for 5 seconds
// (the presses add up) opens the login panel; the developer password switches developer mode on
// and shows the off button, which switches it off again. OnSwitchedDevMode tells listeners.
//
// The password is configuration: a digest (a salted PBKDF2 hash) that the game hands over through
// PasswordSource (its settings' "developerPassword"), unless code sets Password. Typed text is
// checked against the digest exactly (case-sensitive),
// the hashes compared in constant time; the text itself is never stored or logged.
// Content binds the trigger's press and release to "SetIsDown" (true / false) through an
// EventTrigger, and the panel's buttons to the three handlers below.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/KitEvent.h"
#include "kit/PasswordDigest.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {
class GameObject;
class InputField;
}  // namespace engine

namespace QUORIX {

class DeveloperOptions : public engine::Component {
public:
    // Raised with true when developer mode is switched on, false when it is switched off.
    static inline KitEvent<bool> OnSwitchedDevMode;

    static constexpr float _delay = 5.0f;

    bool IsDown() const { return isDown_; }
    void SetIsDown(bool down) { isDown_ = down; }

    engine::Ref<engine::GameObject> _loginPanel;
    engine::Ref<engine::GameObject> _devModeOffButton;
    engine::Ref<engine::InputField> _passwordInputField;

    // The developer password's digest; taken from PasswordSource on first use when unset.
    static inline std::optional<PasswordDigest> Password;
    // Where the digest comes from: the game sets it (to its settings asset's digest); an empty
    // answer means none is configured.
    static inline std::function<std::optional<PasswordDigest>()> PasswordSource;

    void Update() override;
    void OnLoginButtonClick();
    void OnCancelButtonClick();
    void SwitchOffDeveloperMode();

    // For the content checks and tests: the state machine's two private parts.
    float timer() const { return _timer; }
    bool isLogin() const { return _isLogin; }

private:
    bool PasswordMatches(const std::string& typed) const;

    float _timer = 0;
    bool _isLogin = false;
    bool isDown_ = false;
};

}  // namespace QUORIX
