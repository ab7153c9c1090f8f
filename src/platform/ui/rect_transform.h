// RectTransform: the layout rectangle of a UI element, relative to its parent's rectangle.
//
// Layout rules (all in canvas units = reference pixels, y up):
//  - The parent's rectangle is its own rect(); the UI root's is the screen divided by the scale
//    factor, centred on the root's origin.
//  - anchorMin / anchorMax are fractions of the parent's rectangle. The element's size is
//    parentSize * (anchorMax - anchorMin) + sizeDelta, so with equal anchors sizeDelta is simply
//    the size, and with anchors (0,0)-(1,1) and sizeDelta (0,0) the element covers its parent.
//  - pivot is the fraction of the element's own rectangle that sits at its origin; rotation and
//    scale of the object's Transform happen about it.
//  - anchoredPosition is the pivot's offset from the anchor reference point (the point at
//    `pivot` between the two anchor points).
//
// The object's Transform is the one source of truth for where the element is: its localPosition
// IS the pivot's position in the parent's space (parent pivot at the origin), and the root's
// transform is driven so that world x/y are screen pixels with the origin at the bottom-left
// corner. anchoredPosition is a view of that localPosition: reading it gives
// localPosition.xy - anchor reference point, setting it moves localPosition. When the parent's
// rectangle, the anchors or the pivot change, Sync() moves localPosition so that
// anchoredPosition stays what it was. So tweens just work: a local move tween moves an element
// by canvas units, a scale or punch-scale tween scales it about its pivot, and a world move tween
// from one element to another element's world position lands exactly on it.
//
// Content: "anchoredPosition" (and "offsetMin"/"offsetMax" when given) place the element when
// it is created; the object's own "position" x/y is not used for UI elements (z is kept).
#pragma once

#include <limits>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/ui/ui_geometry.h"

namespace engine {

class Canvas;
void RegisterUiTypes();

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    // The pivot's offset from the anchor reference point, canvas units.
    Vec2 anchoredPosition();
    void SetAnchoredPosition(Vec2 p);
    // Lower-left corner relative to the lower-left anchor, upper-right corner relative to the
    // upper-right anchor. Setting one keeps the other corner in place.
    Vec2 offsetMin();
    Vec2 offsetMax();
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    // The element's rectangle in its own space (the pivot at the origin), canvas units.
    UiRect rect() const;
    Vec2 size() const { return rect().size(); }
    // Sets sizeDelta so that the rectangle has this size with the current anchors.
    void SetSize(Vec2 size);
    // axis 0 = horizontal, 1 = vertical.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Anchors (0,0)-(1,1) with zero offsets: cover the parent.
    void StretchToParent();
    // World-space corners (bottom-left, top-left, top-right, bottom-right).
    void GetWorldCorners(Vec3 out[4]) const;

    // The parent's rectangle in the parent's space (zero at the origin when there is none).
    UiRect ParentRect() const;
    // Where the pivot sits when anchoredPosition is zero, in the parent's space.
    Vec2 AnchorReference() const;
    // Keeps anchoredPosition across changes of the parent rectangle, anchors or pivot; applies
    // the content placement the first time. Called by the layout pass and every accessor.
    void Sync();

    // The same with the parent's rectangle already known (the layout pass works top down).
    UiRect RectIn(const UiRect& parentRect) const;
    Vec2 AnchorReferenceIn(const UiRect& parentRect) const;
    void SyncIn(const UiRect& parentRect);

    // The UI root this element belongs to (null outside any canvas).
    Canvas* canvas() const;

    void Awake() override;

private:
    friend void RegisterUiTypes();
    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
    Vec2 contentAnchoredPosition_{};
    Vec2 contentOffsetMin_{kUnset, kUnset};
    Vec2 contentOffsetMax_{kUnset, kUnset};
    bool synced_ = false;
    Ref<Transform> syncedParent_;
    bool hadParent_ = false;
    Vec2 syncedReference_{};
};

// The RectTransform of an object, or null.
RectTransform* RectOf(GameObject& go);

}  // namespace engine
