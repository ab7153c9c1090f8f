// InputField: a one-line text entry. Pressing it (or Tab, or Enter while selected) gives it the
// keyboard focus; typed text is appended (printable characters only, at most characterLimit
// characters when it is above 0), Backspace removes the last character; Enter or Tab ends the
// edit, and so do Escape (which restores the text from before the edit) and pressing
// elsewhere. onValueChanged receives the text after each change, onEndEdit when an edit ends.
// The text shows in textComponent (as '*' per character with ContentType::Password); the
// placeholder is enabled while the text is empty. The text of a password field is never logged.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/ref.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_call.h"

namespace engine {

class Text;
class Graphic;

enum class ContentType { Standard, Password, IntegerNumber };

class InputField : public Selectable, public PointerClickHandler, public SubmitHandler {
public:
    std::string text;
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0;  // characters (not bytes); 0 = no limit
    ContentType contentType = ContentType::Standard;
    UiEvent onValueChanged;
    UiEvent onEndEdit;

    // Replaces the text (cut to characterLimit); onValueChanged runs when it changed.
    void SetText(std::string value);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    // Ends the edit (onEndEdit runs) if it was focused.
    void DeactivateInputField();
    // Typing while focused: appends what fits and is allowed; true when anything was added.
    bool AppendText(std::string_view utf8);
    // Removes the last character while focused; true when one was removed.
    bool Backspace();
    // Escape: restores the text from before the edit and ends it.
    void CancelEdit();
    // What textComponent shows.
    std::string DisplayText() const;
    // Writes DisplayText into textComponent and shows or hides the placeholder.
    void UpdateDisplay();

    void OnSelect() override;
    void OnDeselect() override;
    void OnPointerClick(PointerEventData&) override {}
    void OnSubmit() override;
    void OnDisable() override;

private:
    bool focused_ = false;
    std::string textBeforeEdit_;
};

// UTF-8 helpers the field uses (exposed for tests): the number of characters, and `s` cut to
// at most `maxChars` characters.
size_t Utf8Length(std::string_view s);
std::string Utf8Prefix(std::string_view s, size_t maxChars);

}  // namespace engine
