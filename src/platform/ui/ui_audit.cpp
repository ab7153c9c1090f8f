/*
 * Finds layout mistakes in what the UI would draw: text outside its rectangle, items off the
 * screen, and unrelated items covering each other. AuditUiLayout() builds the draw list, walks its
 * commands to give each source object a layer and an opacity, then gathers visible labels and
 * controls as items. Each item is checked alone first, then against the others in its layer. Sizes
 * are in screen pixels, and deviations up to the tolerance are ignored.
 */
#include "platform/ui/ui_audit.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_kind.h"
#include "platform/ui/ui_layout.h"

namespace engine {
namespace {

constexpr float kVisibleAlpha = 0.02f;  // fainter than this is not seen
constexpr float kBackdropAlpha = 0.3f;  // a whole-screen picture at least this opaque hides what is behind

std::string RectText(const ScreenRect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f, %.0f x %.0f)", r.x, r.y, r.width, r.height);
    return buf;
}

struct Item {
    const GameObject* object = nullptr;
    ScreenRect rect;
    ScreenRect text;  // labels only
    bool label = false;
    int layer = 0;
};

float OverlapOn(float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0); }

bool Related(const GameObject* a, const GameObject* b) {
    return a->transform().IsChildOf(&b->transform()) || b->transform().IsChildOf(&a->transform());
}

// Matches a listed object and everything below it. The '/' test stops partial names from matching:
// "Hud/Bar" covers "Hud/Bar/Fill" but not "Hud/Barrel".
bool Declared(const GameObject* go, const std::vector<std::string>& decoration) {
    if (decoration.empty()) return false;
    std::string path = go->Path();
    for (const std::string& d : decoration)
        if (path == d || (path.size() > d.size() && path.compare(0, d.size(), d) == 0 && path[d.size()] == '/'))
            return true;
    return false;
}

}  // namespace

std::string UiLayoutProblem::Describe() const {
    switch (kind) {
        case UiProblemKind::TextOverflow:
            return object + ": text " + RectText(text) + " overflows its rectangle " + RectText(rect);
        case UiProblemKind::Overlap:
            return object + " " + RectText(rect) + " overlaps " + other + " " + RectText(otherRect);
        case UiProblemKind::OffScreen:
            // The audit leaves text empty for controls, so a positive width tells a label from a
            // control.
            return object + ": " + (text.width > 0 ? "text " + RectText(text) : "control " + RectText(rect)) +
                   " is not wholly on the screen";
    }
    return object;
}

std::vector<UiLayoutProblem> AuditUiLayout(World& world, float screenWidth, float screenHeight,
                                           const UiAuditOptions& options) {
    UiDrawList list = BuildUiDrawList(world, screenWidth, screenHeight);
    // A negative tolerance is treated as 0, since it would report items that merely come close to
    // an edge.
    const float W = list.screenSize.x, H = list.screenSize.y, tol = std::max(0.f, options.tolerance);

    // Layers in draw order, and the layer each drawn object first shows in.
    std::unordered_map<const GameObject*, int> layerOf;
    std::unordered_map<const GameObject*, float> opacityOf;
    int layer = 0;
    for (const UiDrawCommand& c : list.commands) {
        const GameObject* src = nullptr;
        float alpha = 0;
        if (c.kind == UiDrawKind::Quad) {
            const UiQuad& q = list.quads[c.index];
            src = q.source;
            alpha = q.color.a;
            // A rotated quad does not count as covering the screen, because its rect does not
            // describe the area it really covers.
            bool whole = q.rect.x <= tol && q.rect.y <= tol && q.rect.x + q.rect.width >= W - tol &&
                         q.rect.y + q.rect.height >= H - tol && q.rotation == 0;
            // Raised before the backdrop itself is recorded, so a backdrop shares the new layer
            // with what is drawn after it. A dialog over a dimmed screen is therefore not compared
            // with the controls behind the dimming.
            if (whole && alpha >= kBackdropAlpha) ++layer;
        } else {
            src = list.texts[c.index].source;
            alpha = list.texts[c.index].color.a;
        }
        if (!src) continue;
        // emplace keeps the first layer when an object draws several times, while the opacity
        // below takes the strongest of its draws, starting from 0 for a new key.
        layerOf.emplace(src, layer);
        opacityOf[src] = std::max(opacityOf[src], alpha);
    }

    std::vector<Item> items;
    for (const UiTextRun& r : list.texts) {
        if (!r.source || r.color.a < kVisibleAlpha || r.layout.size.x <= 0) continue;
        Item it;
        it.object = r.source;
        it.rect = r.rect;
        // The area the laid-out text really takes up, as opposed to rect, the label's own
        // rectangle.
        it.text = {r.position.x, r.position.y, r.layout.size.x, r.layout.size.y};
        it.label = true;
        it.layer = layerOf[r.source];
        items.push_back(it);
    }
    for (const UiElement& e : CollectUiElements(world, true)) {
        bool control = false;
        const GameObject* shown = e.object;
        for (auto& comp : e.object->components())
            if ((UiKindOf(comp.get()) & kUiSelectable) && comp->enabled() && !comp->IsDestroyPending()) {
                control = true;
                // A control may draw through a graphic on another object, so visibility and layer
                // are looked up on that object, while the problem is still reported under the
                // control's own path.
                if (auto* s = static_cast<Selectable*>(comp.get()); s->targetGraphic)
                    shown = &s->targetGraphic->gameObject();
            }
        if (!control || e.screenRect.width <= 0 || e.screenRect.height <= 0) continue;
        // A control whose graphic drew nothing, or drew too faintly, is left out. An entry found
        // here also exists in layerOf, as both maps are filled together.
        auto op = opacityOf.find(shown);
        if (op == opacityOf.end() || op->second < kVisibleAlpha) continue;
        Item it;
        it.object = e.object;
        it.rect = e.screenRect;
        it.layer = layerOf[shown];
        items.push_back(it);
    }

    std::vector<UiLayoutProblem> out;
    auto path = [](const GameObject* go) { return go->Path(); };
    for (const Item& it : items) {
        if (it.label) {
            bool over = it.text.x < it.rect.x - tol || it.text.y < it.rect.y - tol ||
                        it.text.x + it.text.width > it.rect.x + it.rect.width + tol ||
                        it.text.y + it.text.height > it.rect.y + it.rect.height + tol;
            if (over) out.push_back({UiProblemKind::TextOverflow, path(it.object), "", it.rect, {}, it.text});
        }
        // Labels are judged by their text, so a rectangle reaching past the screen edge is no
        // problem while the words stay inside.
        const ScreenRect& r = it.label ? it.text : it.rect;
        if (r.x < -tol || r.y < -tol || r.x + r.width > W + tol || r.y + r.height > H + tol)
            out.push_back(
                {UiProblemKind::OffScreen, path(it.object), "", it.rect, {}, it.label ? it.text : ScreenRect{}});
    }
    // Starting j after i reports each pair once. The cost grows with the square of the item count.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item &a = items[i], &b = items[j];
            // One object can yield both a label and a control, and a button's caption lies on its
            // button by design; neither counts as an overlap.
            if (a.layer != b.layer || a.object == b.object || Related(a.object, b.object)) continue;
            if (Declared(a.object, options.decoration) || Declared(b.object, options.decoration)) continue;
            float ox = OverlapOn(a.rect.x, a.rect.x + a.rect.width, b.rect.x, b.rect.x + b.rect.width);
            float oy = OverlapOn(a.rect.y, a.rect.y + a.rect.height, b.rect.y, b.rect.y + b.rect.height);
            // Both axes must overlap by more than the tolerance, so items that only share an edge
            // pass. Labels take part with their whole rectangle here, not just their text.
            if (ox > tol && oy > tol)
                out.push_back({UiProblemKind::Overlap, path(a.object), path(b.object), a.rect, b.rect, {}});
        }
    return out;
}

}  // namespace engine
