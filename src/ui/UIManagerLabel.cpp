/*
 * Writes a text to a label and skips a null one.
 */
#include "platform/ui/text.h"
#include "ui/UIManager.h"

void UIManager::SetLabel(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}
