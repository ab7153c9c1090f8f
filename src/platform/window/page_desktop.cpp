/*
 * Desktop versions of the page calls: the query list is empty and whatever is passed in is
 * dropped.
 */
#include "platform/window/page.h"

namespace engine::page {

std::vector<std::pair<std::string, std::string>> QueryParameters() { return {}; }
void ShowMessage(const std::string&) {}
void SetReportSource(std::function<std::string()>) {}
void SetStateSource(std::function<std::string()>) {}
void FrameDrawn(double, bool) {}

}  // namespace engine::page
