/*
 * Keeps the UI state of one world: screen size, regular and bold fonts, painted sprites and the
 * list of canvases. Fonts and sprites are made on first request and then reused. Canvases are held
 * as references that can go empty, and each call to Canvases clears out the dead ones.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/procedural_sprites.h"
#include "platform/ui/sprite.h"

namespace engine {

UiSystem::UiSystem(World& world) : world_(world) {
    regular_.paths = DefaultFontPaths(false);
    bold_.paths = DefaultFontPaths(true);
    world_.AddSystem(this);
}

// The world clears its system list before it destroys its services, so there is nothing to
// unhook here.
UiSystem::~UiSystem() = default;

// NaN, infinity and anything below 1 become 1, so a 0 x 1920 window counts as 1 x 1920 and later
// divisions by the size stay finite.
void UiSystem::SetScreenSize(float width, float height) {
    auto sane = [](float v) { return std::isfinite(v) ? std::max(1.f, v) : 1.f; };
    screen_ = {sane(width), sane(height)};
}

void UiSystem::SetFontPaths(std::vector<std::string> regular, std::vector<std::string> bold) {
    // Fresh slots also reset tried, so the next GetFont loads from the new paths.
    regular_ = FontSlot{};
    bold_ = FontSlot{};
    regular_.paths = std::move(regular);
    bold_.paths = std::move(bold);
}

Font* UiSystem::Load(FontSlot& slot, const char* what) {
    if (!slot.tried) {
        // Set before loading, so a failure is logged once and not retried on every request.
        slot.tried = true;
        std::string error;
        slot.font = SharedFont(slot.paths, &error);
        if (!slot.font)
            log::Error(std::string("UI ") + what + " font could not be loaded, so text labels using it draw nothing (" +
                       error + ")");
    }
    return slot.font.get();
}

std::shared_ptr<Sprite> UiSystem::BuiltinSprite(const std::string& name, float scale) {
    auto key = std::make_pair(name, scale);
    auto it = painted_.find(key);
    if (it != painted_.end()) return it->second;
    auto sprite = MakeBuiltinSprite(name, scale);
    painted_[key] = sprite;
    return sprite;
}

Font* UiSystem::GetFont(bool bold) {
    if (!bold) return Load(regular_, "regular");
    if (Font* f = Load(bold_, "bold")) return f;
    Font* regular = Load(regular_, "regular");
    if (regular) log::WarningOnce("ui-bold-fallback", "UI bold font missing; bold text uses the regular font");
    return regular;
}

// Compacts in place while listing: keep never passes i, so no unread entry is overwritten and the
// order survives.
std::vector<Canvas*> UiSystem::Canvases() {
    std::vector<Canvas*> out;
    size_t keep = 0;
    for (size_t i = 0; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i].Get();
        if (!c) continue;  // destroyed: drop it
        canvases_[keep++] = canvases_[i];
        out.push_back(c);
    }
    canvases_.resize(keep);
    return out;
}

void UiSystem::AddCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.Get() == c) return;
    canvases_.emplace_back(c);
}

void UiSystem::RemoveCanvas(Canvas* c) {
    canvases_.erase(
        std::remove_if(canvases_.begin(), canvases_.end(), [c](const Ref<Canvas>& r) { return r.Get() == c; }),
        canvases_.end());
}

UiSystem& GetUiSystem(World& world) { return world.Service<UiSystem>(); }

}  // namespace engine
