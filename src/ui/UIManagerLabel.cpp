#include "ui/UIManager.h"

// Until the UI toolkit's text label is linked in, labels are not written.
void __attribute__((weak)) UIManager::SetLabel(engine::Text*, const std::string&) {}
