/*
 * Holds an editable line of UTF-8 text, with an edit session around it that selecting or
 * submitting the field opens. AppendText and Backspace work only while the session is open,
 * whereas SetText works at any time. Changes to the text raise onValueChanged, and closing the
 * session, also by deselecting or disabling the field, raises onEndEdit once. The text component
 * and placeholder are refreshed from the stored text before the event goes out, except in
 * CancelEdit, which refreshes them while closing.
 */
#include "platform/ui/input_field.h"

#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace engine {
namespace {

// Walks UTF-8, handing each well-formed character (code point and bytes) to `fn`; malformed
// bytes, overlong forms and surrogates are skipped.
template <class Fn>
void ForEachChar(std::string_view s, Fn fn) {
    // Smallest code point allowed per count of continuation bytes; C0 80 decodes to 0, below 0x80,
    // so it is rejected as overlong.
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size()) {
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : (c & (0x3Fu >> extra));
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (ok && extra > 0 && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            // Skip one byte only, so that in C3 41 the 'A' after the broken lead byte still gets
            // through.
            ++i;
            continue;
        }
        fn(cp, s.substr(i, size_t(extra) + 1));
        i += size_t(extra) + 1;
    }
}

bool Printable(uint32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0); }

}  // namespace

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Prefix(std::string_view s, size_t maxChars) {
    size_t n = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the first character too many, never inside one: "aéb" with
            // maxChars 2 keeps 3 bytes.
            if (n == maxChars) break;
            ++n;
        }
    }
    return std::string(s.substr(0, i));
}

void InputField::SetText(std::string value) {
    if (characterLimit > 0) value = Utf8Prefix(value, size_t(characterLimit));
    // Compared after the cut, so a value that differs only beyond the limit raises no event.
    if (value == text) return;
    text = std::move(value);
    UpdateDisplay();
    onValueChanged.Invoke(*this, "onValueChanged", Value::String(text));
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    textBeforeEdit_ = text;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before onEndEdit runs, so a handler that deactivates the field again returns at
    // once.
    focused_ = false;
    textBeforeEdit_.clear();
    UpdateDisplay();
    onEndEdit.Invoke(*this, "onEndEdit", Value::String(text));
}

void InputField::CancelEdit() {
    if (!focused_) return;
    if (text != textBeforeEdit_) {
        text = textBeforeEdit_;
        onValueChanged.Invoke(*this, "onValueChanged", Value::String(text));
    }
    DeactivateInputField();
}

bool InputField::AppendText(std::string_view utf8) {
    if (!focused_) return false;
    size_t length = Utf8Length(text);
    std::string add;
    bool full = false;
    ForEachChar(utf8, [&](uint32_t cp, std::string_view bytes) {
        if (full || !Printable(cp)) return;
        if (contentType == ContentType::IntegerNumber) {
            bool digit = cp >= '0' && cp <= '9';
            // length also counts characters accepted in this call, so "-5-3" typed into an empty
            // field gives "-53".
            bool sign = cp == '-' && length == 0;
            if (!digit && !sign) return;
        }
        if (characterLimit > 0 && length >= size_t(characterLimit)) {
            full = true;
            return;
        }
        add += bytes;
        ++length;
    });
    if (add.empty()) return false;
    text += add;
    UpdateDisplay();
    onValueChanged.Invoke(*this, "onValueChanged", Value::String(text));
    return true;
}

bool InputField::Backspace() {
    if (!focused_ || text.empty()) return false;
    // Steps back over continuation bytes so the whole last character goes: for "é" (C3 A9) i stops
    // at 1 and the erase starts at 0.
    size_t i = text.size();
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
    text.erase(i > 0 ? i - 1 : 0);
    UpdateDisplay();
    onValueChanged.Invoke(*this, "onValueChanged", Value::String(text));
    return true;
}

std::string InputField::DisplayText() const {
    // One star per character, not per byte.
    if (contentType == ContentType::Password) return std::string(Utf8Length(text), '*');
    return text;
}

void InputField::UpdateDisplay() {
    if (Text* t = textComponent.Get()) t->text = DisplayText();
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text.empty());
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::OnSubmit() { ActivateInputField(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

}  // namespace engine
