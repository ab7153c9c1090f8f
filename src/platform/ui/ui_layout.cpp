/*
 * Walks the root canvases top down and turns them into one flat list of elements in draw order,
 * with their rectangles and matrices. Traverse serves two uses: with layout on it drives the
 * canvases and updates sliders, input fields and anchored positions on the way; with layout off it
 * leaves those steps out and only collects. Hit tests and screen boxes then work from the matrices
 * stored in the list, while GetScreenRect asks the RectTransform directly. The screen size lives
 * in UiSystem, so it has to be set before the layout that should use it.
 */
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_kind.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

// A canvas whose elements are drawn as one block. seq is the order of discovery and settles ties
// in sortingOrder.
struct Group {
    Canvas* canvas;
    size_t seq;
};

Canvas* CanvasOn(GameObject& go) {
    for (auto& c : go.components())
        if ((UiKindOf(c.get()) & kUiCanvas) && !c->IsDestroyPending()) return static_cast<Canvas*>(c.get());
    return nullptr;
}

// Adds every nested canvas with overrideSorting as a group of its own and keeps walking below it,
// so groups can nest. A disabled canvas ends the walk for its whole subtree. isGroupRoot skips the
// canvas on the starting object, which Traverse has already added.
void FindNestedGroups(GameObject& go, std::vector<Group>& groups, bool isGroupRoot) {
    if (Canvas* c = isGroupRoot ? nullptr : CanvasOn(go)) {
        if (!c->enabled()) return;
        if (c->overrideSorting) groups.push_back({c, groups.size()});
    }
    for (Transform* ch : go.transform().children())
        if (ch->gameObject().activeInHierarchy()) FindNestedGroups(ch->gameObject(), groups, false);
}

Mat4 LocalMatrix(const Transform& t) { return Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale()); }

// One top-down walk of a draw group: each element's rectangle comes from its parent's, so
// nothing is computed twice. With `layout`, sliders and input fields show their state and
// every element keeps its anchored position (before its own rectangle is taken).
struct Pass {
    bool layout;
    std::vector<UiElement>& out;

    void Visit(GameObject& go, Canvas* group, int depth, const UiRect& parentRect, const Mat4& parentMatrix,
               bool isGroupRoot) {
        // One look at each component (this runs for every element every frame).
        Canvas* canvas = nullptr;
        UiElement e;
        for (auto& c : go.components()) {
            Component* comp = c.get();
            uint32_t kind = UiKindOf(comp);
            if (!kind || comp->IsDestroyPending()) continue;
            if (kind & kUiRectTransform) {
                if (!e.rect) e.rect = static_cast<RectTransform*>(comp);
            } else if (kind & kUiCanvas) {
                if (!canvas) canvas = static_cast<Canvas*>(comp);
            } else if (layout && (kind & kUiSlider)) {
                // Runs before the children are visited, so whatever it changes on objects below is
                // picked up in this same walk.
                if (comp->enabled()) static_cast<Slider*>(comp)->UpdateVisuals();
            } else if (layout && (kind & kUiInputField)) {
                static_cast<InputField*>(comp)->UpdateDisplay();
            }
        }
        // Must agree with FindNestedGroups: a canvas with overrideSorting gets its own Visit from
        // Traverse, so going on here would list its elements twice.
        if (!isGroupRoot && canvas && (!canvas->enabled() || canvas->overrideSorting)) return;
        e.object = &go;
        e.canvas = group;
        e.depth = depth;
        bool root = canvas && canvas->isRootCanvas();
        if (root) {
            e.localRect = canvas->RootRect();
        } else if (e.rect) {
            // SyncIn has to come before RectIn, otherwise the rectangle would be taken from the
            // position before the sync.
            if (layout) e.rect->SyncIn(parentRect);
            e.localRect = e.rect->RectIn(parentRect);
        }
        // A group root has no visited parent in this walk, so its matrix comes from the Transform;
        // below it, the parent's matrix times the local one saves climbing the hierarchy again.
        e.localToWorld = isGroupRoot ? go.transform().localToWorldMatrix() : parentMatrix * LocalMatrix(go.transform());
        // Added before its children, which is what puts a parent underneath them.
        out.push_back(e);
        UiRect rect = e.localRect;
        Mat4 m = e.localToWorld;
        for (Transform* ch : go.transform().children())
            if (ch->gameObject().activeInHierarchy()) Visit(ch->gameObject(), group, depth + 1, rect, m, false);
    }
};

std::vector<Canvas*> RootCanvases(World& world) {
    std::vector<Canvas*> roots;
    for (Canvas* c : GetUiSystem(world).Canvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    return roots;
}

std::vector<UiElement> Traverse(World& world, bool layout) {
    std::vector<Canvas*> roots = RootCanvases(world);
    // All roots are driven before any group is collected, sorted or measured.
    if (layout)
        for (Canvas* c : roots) c->Drive();
    std::vector<Group> groups;
    for (Canvas* c : roots) {
        groups.push_back({c, groups.size()});
        FindNestedGroups(c->gameObject(), groups, true);
    }
    // Groups sort globally, not within their root: root A (order 0, seq 0), nested B (order 5, seq
    // 1) and root C (order 0, seq 2) come out as A, C, B.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.seq < b.seq;
    });
    std::vector<UiElement> out;
    Pass pass{layout, out};
    for (const Group& g : groups) {
        // The parent of a nested group belongs to another walk, so its rectangle is asked for
        // here. The identity matrix passed below is not read for a group root.
        RectTransform* rt = g.canvas->gameObject().GetComponent<RectTransform>();
        UiRect parentRect = rt ? rt->ParentRect() : UiRect{};
        pass.Visit(g.canvas->gameObject(), g.canvas, 0, parentRect, Mat4{}, true);
    }
    return out;
}

// Takes all four corners because under rotation any of them can be the extreme one. World y points
// up, so on a 1920 high screen a corner at y 1900 lands at 20.
ScreenRect BoundsOnScreen(const UiElement& e, float screenH) {
    const UiRect& r = e.localRect;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Vec2 c : {r.min(), Vec2{r.x, r.y + r.height}, r.max(), Vec2{r.x + r.width, r.y}}) {
        Vec3 w = e.localToWorld.MultiplyPoint({c.x, c.y, 0});
        Vec2 s{w.x, screenH - w.y};
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// The list is dropped; only the changes made during the walk matter here.
void UiSystem::Layout() { Traverse(world_, true); }

// Writes the point as origin + a * right + b * up and solves for a and b. With origin (50,400),
// right (200,0), up (0,-100) and point (100,375), det is -20000 and both a and b are 0.25, so it
// is inside.
bool UiElementContains(const UiElement& e, Vec2 screen, float screenH) {
    const UiRect& r = e.localRect;
    auto map = [&](float x, float y) {
        Vec3 w = e.localToWorld.MultiplyPoint({x, y, 0});
        return Vec2{w.x, screenH - w.y};
    };
    Vec2 o = map(r.x, r.y);
    Vec2 up = map(r.x, r.y + r.height) - o;
    Vec2 right = map(r.x + r.width, r.y) - o;
    float det = right.x * up.y - right.y * up.x;
    // Written as a negated comparison so that a NaN determinant is rejected too.
    if (!(std::fabs(det) > 1e-6f)) return false;  // scaled to nothing: nothing to hit
    Vec2 d = screen - o;
    float a = (d.x * up.y - d.y * up.x) / det;
    float b = (right.x * d.y - right.y * d.x) / det;
    // Half open, so a point on the edge shared by two adjoining elements hits only one of them.
    return a >= 0 && a < 1 && b >= 0 && b < 1;
}

void SetUiScreenSize(World& world, float w, float h) { GetUiSystem(world).SetScreenSize(w, h); }
Vec2 UiScreenSize(World& world) { return GetUiSystem(world).ScreenSize(); }

void LayoutUi(World& world) { GetUiSystem(world).Layout(); }

void LayoutUi(World& world, float w, float h) {
    UiSystem& ui = GetUiSystem(world);
    ui.SetScreenSize(w, h);
    ui.Layout();
}

Vec2 UiWorldToScreen(World& world, Vec3 p) { return {p.x, GetUiSystem(world).ScreenSize().y - p.y}; }

Vec3 UiScreenToWorld(World& world, Vec2 s, float z) { return {s.x, GetUiSystem(world).ScreenSize().y - s.y, z}; }

ScreenRect GetScreenRect(RectTransform& rt) {
    Vec3 corners[4];
    rt.GetWorldCorners(corners);
    World& w = rt.world();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vec3& c : corners) {
        Vec2 s = UiWorldToScreen(w, c);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

ScreenRect GetScreenRect(GameObject& go) {
    if (RectTransform* rt = go.GetComponent<RectTransform>()) return GetScreenRect(*rt);
    Vec2 s = UiWorldToScreen(go.world(), go.transform().position());
    return {s.x, s.y, 0, 0};
}

Vec2 GetScreenCenter(GameObject& go) { return ScreenRectCenter(GetScreenRect(go)); }

std::vector<UiElement> CollectUiElements(World& world, bool withScreenRects) {
    std::vector<UiElement> out = Traverse(world, false);
    if (withScreenRects) {
        float h = GetUiSystem(world).ScreenSize().y;
        for (UiElement& e : out) e.screenRect = BoundsOnScreen(e, h);
    }
    return out;
}

std::vector<UiElement> LayoutAndCollectUi(World& world, bool withScreenRects) {
    std::vector<UiElement> out = Traverse(world, true);
    if (withScreenRects) {
        float h = GetUiSystem(world).ScreenSize().y;
        for (UiElement& e : out) e.screenRect = BoundsOnScreen(e, h);
    }
    return out;
}

UiLayout ComputeUiLayout(World& world, float w, float h) {
    GetUiSystem(world).SetScreenSize(w, h);
    return UiLayout(LayoutAndCollectUi(world, true));
}

// The pointer aims into this UiLayout's own list, so it must not outlive it.
const UiElement* UiLayout::Find(const GameObject* go) const {
    for (const UiElement& e : elements_)
        if (e.object == go) return &e;
    return nullptr;
}

// Paths are compared without their leading slash. A path with no other slash also matches by name
// at any depth, so "/Canvas" finds the first element in draw order named Canvas, not necessarily a
// root.
const UiElement* UiLayout::Find(std::string_view path) const {
    if (!path.empty() && path[0] == '/') path.remove_prefix(1);
    bool byName = path.find('/') == std::string_view::npos;
    for (const UiElement& e : elements_)
        if ((byName && e.object->name == path) || e.object->Path() == path) return &e;
    return nullptr;
}

}  // namespace engine
