// Headless layout and hit testing: where every UI element is on a screen of a given size,
// without a GPU. Draw order: canvases by sortingOrder (ties in scene order), inside a canvas
// depth first (an object before its children, children in sibling order). Inactive objects
// and everything under them are skipped.
//
//   auto layout = engine::ComputeUiLayout(world, 1080, 1920);
//   engine::ScreenRect r = layout.Find("/Canvas/Play")->screenRect;
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/input/input_event.h"
#include "platform/ui/ui_geometry.h"

namespace engine {

class Canvas;
class RectTransform;

struct UiElement {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;  // null for objects without one (laid out as a point)
    Canvas* canvas = nullptr;       // the canvas whose draw group holds it
    ScreenRect screenRect;          // bounding box on screen, pixels
    int depth = 0;                  // below its canvas
    UiRect localRect;               // its rectangle in its own space
    Mat4 localToWorld;              // its transform as of the pass (UI world = screen, y up)
};

class UiLayout {
public:
    explicit UiLayout(std::vector<UiElement> elements = {}) : elements_(std::move(elements)) {}
    const std::vector<UiElement>& elements() const { return elements_; }
    const UiElement* Find(const GameObject* go) const;
    // By object path ("/Canvas/Panel/Play") or name.
    const UiElement* Find(std::string_view path) const;

private:
    std::vector<UiElement> elements_;
};

// Sets the UI's screen size (pixels) and lays everything out for it.
void LayoutUi(World& world, float screenWidth, float screenHeight);
// Lays out for the current screen size.
void LayoutUi(World& world);
// Lays out for this screen size and lists every element in draw order.
UiLayout ComputeUiLayout(World& world, float screenWidth, float screenHeight);
// Lays out for the current screen size and lists the elements in draw order (one pass).
std::vector<UiElement> LayoutAndCollectUi(World& world, bool withScreenRects = false);
// Elements in draw order for the current layout (does not lay out again); screen rectangles
// are left empty without withScreenRects.
std::vector<UiElement> CollectUiElements(World& world, bool withScreenRects = true);

void SetUiScreenSize(World& world, float screenWidth, float screenHeight);
Vec2 UiScreenSize(World& world);

// The element's bounding box on screen for the current layout (a zero rect at the object's
// position without a RectTransform).
ScreenRect GetScreenRect(GameObject& go);
ScreenRect GetScreenRect(RectTransform& rt);
Vec2 GetScreenCenter(GameObject& go);
// UI world space (x right, y up, origin at the screen's bottom-left) to screen pixels and back.
Vec2 UiWorldToScreen(World& world, Vec3 p);
Vec3 UiScreenToWorld(World& world, Vec2 screen, float z = 0);
// Whether a screen point falls inside the element's rectangle as laid out (rotation and scale
// included; never for an element scaled to nothing). screenHeight as in UiScreenSize.
bool UiElementContains(const UiElement& e, Vec2 screen, float screenHeight);

}  // namespace engine
