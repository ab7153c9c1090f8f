// The UI's per-world state: the screen size the UI is laid out for and the fonts text labels
// use. Made on first use (World::Service) and registered as a world system, so the layout is
// brought up to date at the end of every frame's late step. Headless: nothing here needs a GPU.
//
//   engine::GetUiSystem(world).SetScreenSize(w, h);   // the app, whenever the drawable changes
//
// Fonts come from engine::DefaultFontPaths() (DejaVu from fonts-dejavu-core); a font that cannot
// be found is logged once as an error naming every path searched, and text then draws nothing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/core/world_system.h"
#include "platform/font/font.h"

namespace engine {

class Canvas;
class Sprite;

class UiSystem : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    // Screen (drawable) size in pixels; sizes below 1 are taken as 1. Default 1080 x 1920.
    void SetScreenSize(float width, float height);
    Vec2 ScreenSize() const { return screen_; }

    // The regular or bold font, loaded on first use; null when no font file could be loaded
    // (bold falls back to the regular font with one warning).
    Font* GetFont(bool bold = false);
    // Replaces the search paths (tests, custom builds); fonts load again on next use.
    void SetFontPaths(std::vector<std::string> regular, std::vector<std::string> bold);

    // The built-in picture of that name painted at `scale` times its base size (kept for
    // reuse); null for a name that is not built in.
    std::shared_ptr<Sprite> BuiltinSprite(const std::string& name, float scale);

    // Places the UI roots for the current screen, keeps every element's anchored position across
    // parent-size changes and updates slider visuals. Cheap enough to call before every use.
    void Layout();

    void OnLateFrame(World&, float) override { Layout(); }

    // Canvases that are enabled and active, in the order they were enabled (scene order for a
    // loaded scene). Canvases add and remove themselves.
    std::vector<Canvas*> Canvases();
    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);

private:
    struct FontSlot {
        std::vector<std::string> paths;
        std::shared_ptr<Font> font;  // shared with the renderer: one bake per atlas
        bool tried = false;
    };
    Font* Load(FontSlot& slot, const char* what);

    World& world_;
    Vec2 screen_{1080, 1920};
    std::vector<Ref<Canvas>> canvases_;
    FontSlot regular_, bold_;
    std::map<std::pair<std::string, float>, std::shared_ptr<Sprite>> painted_;
};

// The world's UI system (made and registered on first call).
UiSystem& GetUiSystem(World& world);

}  // namespace engine
