/*
 * Works out a UI element's rectangle from its ancestors on demand and keeps the object's
 * localPosition in step with it. Rectangle queries climb the parents until a root canvas, or a
 * parent without a rectangle, ends the walk. Sync compares the current anchor reference with the
 * remembered one and shifts localPosition by the difference. Position accessors sync first, so
 * anchor, pivot or parent changes are absorbed before a position is read or written.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"

namespace engine {
namespace {

Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

bool IsRootCanvasObject(const GameObject& go) {
    Canvas* c = go.GetComponent<Canvas>();
    return c && c->isRootCanvas();
}

}  // namespace

RectTransform* RectOf(GameObject& go) { return go.GetComponent<RectTransform>(); }

UiRect RectTransform::ParentRect() const {
    Transform* p = transform().parent();
    if (!p) return {};
    GameObject& pg = p->gameObject();
    // A nested canvas is not a root and falls through to its RectTransform.
    if (Canvas* c = pg.GetComponent<Canvas>(); c && c->isRootCanvas()) return c->RootRect();
    if (RectTransform* prt = pg.GetComponent<RectTransform>()) return prt->rect();
    return {};
}

UiRect RectTransform::rect() const {
    if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) return c->RootRect();
    return RectIn(ParentRect());
}

// For a 400 x 200 parent, anchors (0,0)-(1,0.5), sizeDelta (-20, 10) and a centred pivot, the size
// is 380 x 110 and the lower-left corner (-190, -55).
UiRect RectTransform::RectIn(const UiRect& pr) const {
    Vec2 size = Mul(pr.size(), anchorMax - anchorMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::AnchorReference() const { return AnchorReferenceIn(ParentRect()); }

Vec2 RectTransform::AnchorReferenceIn(const UiRect& pr) const {
    Vec2 a = anchorMin + Mul(anchorMax - anchorMin, pivot);
    return pr.min() + Mul(pr.size(), a);
}

void RectTransform::Sync() {
    if (IsRootCanvasObject(gameObject())) {
        synced_ = true;
        return;
    }
    SyncIn(ParentRect());
}

void RectTransform::SyncIn(const UiRect& parentRect) {
    Transform& t = transform();
    Transform* parent = t.parent();
    Vec2 ref = AnchorReferenceIn(parentRect);
    auto remember = [&] {
        syncedParent_ = Ref<Transform>(parent);
        hadParent_ = parent != nullptr;
        syncedReference_ = ref;
    };
    if (!synced_) {
        // First placement: content's anchoredPosition (and offsets) win over the object's x/y.
        synced_ = true;
        Vec3 lp = t.localPosition();
        t.SetLocalPosition({ref.x + contentAnchoredPosition_.x, ref.y + contentAnchoredPosition_.y, lp.z});
        // Must come before the offset setters: they call Sync again and rely on synced_ and
        // syncedReference_ being set already.
        remember();
        if (!std::isnan(contentOffsetMin_.x)) SetOffsetMin(contentOffsetMin_);
        if (!std::isnan(contentOffsetMax_.x)) SetOffsetMax(contentOffsetMax_);
        contentOffsetMin_ = contentOffsetMax_ = {kUnset, kUnset};
        return;
    }
    // hadParent_ still reveals a change when the stored reference reads null and there is no
    // parent now.
    bool parentChanged = syncedParent_.Get() != parent || hadParent_ != (parent != nullptr);
    if (parentChanged) {
        // A re-parented element keeps its local placement; its anchored position follows from it.
        remember();
        return;
    }
    // If the reference moves from 0 to 50, a local x of 30 becomes 80 and the anchored x stays 30.
    if (ref != syncedReference_) {
        Vec3 lp = t.localPosition();
        t.SetLocalPosition({lp.x + ref.x - syncedReference_.x, lp.y + ref.y - syncedReference_.y, lp.z});
        syncedReference_ = ref;
    }
}

Vec2 RectTransform::anchoredPosition() {
    Sync();
    if (IsRootCanvasObject(gameObject())) return {};
    Vec3 lp = transform().localPosition();
    return Vec2{lp.x, lp.y} - syncedReference_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Sync();
    if (IsRootCanvasObject(gameObject())) return;
    Vec3 lp = transform().localPosition();
    transform().SetLocalPosition({syncedReference_.x + p.x, syncedReference_.y + p.y, lp.z});
}

Vec2 RectTransform::offsetMin() { return anchoredPosition() - Mul(sizeDelta, pivot); }
Vec2 RectTransform::offsetMax() { return anchoredPosition() + Mul(sizeDelta, Vec2{1, 1} - pivot); }

// With size 100, pivot 0.5 and position 0, setting -30 gives off = 20, size 80 and position 10, so
// the upper-right edge stays at 50.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 ap = anchoredPosition();
    Vec2 off = v - (ap - Mul(sizeDelta, pivot));
    sizeDelta = sizeDelta - off;
    SetAnchoredPosition(ap + Mul(off, Vec2{1, 1} - pivot));
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 ap = anchoredPosition();
    Vec2 off = v - (ap + Mul(sizeDelta, Vec2{1, 1} - pivot));
    sizeDelta = sizeDelta + off;
    SetAnchoredPosition(ap + Mul(off, pivot));
}

void RectTransform::SetSize(Vec2 size) {
    Sync();
    sizeDelta = size - Mul(ParentRect().size(), anchorMax - anchorMin);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vec2 s = rect().size();
    if (axis == 0) s.x = size;
    else s.y = size;
    SetSize(s);
}

void RectTransform::StretchToParent() {
    // Syncing first uses up any pending content offsets, which would otherwise change sizeDelta
    // after it is zeroed below.
    Sync();
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    SetAnchoredPosition({0, 0});
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    UiRect r = rect();
    const Transform& t = transform();
    out[0] = t.TransformPoint({r.x, r.y, 0});
    out[1] = t.TransformPoint({r.x, r.y + r.height, 0});
    out[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
    out[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

Canvas* RectTransform::canvas() const {
    Canvas* c = gameObject().GetComponentInParent<Canvas>();
    return c ? c->rootCanvas() : nullptr;
}

void RectTransform::Awake() { Sync(); }

}  // namespace engine
