// The page the game runs in, when it runs in a browser: the address's query parameters, messages
// shown to the player above the game, and the hook automation reads (window.havoc). On the
// desktop there is no page: no parameters, messages stay in the log, the hook is not offered.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine::page {

// The query parameters of the page's address, in order, decoded ("?autoplay=win&seed=3").
std::vector<std::pair<std::string, std::string>> QueryParameters();

// Shows `text` on the page until the player dismisses it, and in the browser's console.
void ShowMessage(const std::string& text);

// What window.havoc.report() returns (JSON lines, one per attempt) and window.havoc.state()
// (one JSON object: what is on screen now); empty functions withdraw them.
void SetReportSource(std::function<std::string()> report);
void SetStateSource(std::function<std::string()> state);

// After each drawn frame, with the milliseconds the game worked on it (input, step, draw);
// `levelLoaded` when the frame started a level. The page keeps the figures for measurements
// (window.havoc.firstFrameMs, frameWorkMs, levelSwitchMs).
void FrameDrawn(double workMs, bool levelLoaded);

}  // namespace engine::page
