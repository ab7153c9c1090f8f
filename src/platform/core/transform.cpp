/*
 * Stores placement relative to the parent and derives world values by recursing up the parent
 * chain, so moving a parent needs no update of its children. World setters do the reverse: they
 * convert the wanted value into the parent's space and store it as local. SetParent keeps three
 * things in step: the parent pointer, the parents' child lists and the world's list of roots. A
 * prototype without a parent is left out of that list.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace engine {

void Transform::Changed() {}

void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; }
void Transform::SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; }

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

// Turns the world point into the parent's space, so the result depends on the parent's placement
// at the time of the call.
void Transform::SetPosition(Vec3 p) { localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p; }

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    return parent_->rotation() * localRotation_;
}

void Transform::SetRotation(Quat q) {
    q = q.Normalized();
    // Solves parent * local = q for the local rotation. Normalizing again keeps rounding from the
    // product out of the stored value.
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q;
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplies scales axis by axis and ignores rotations, so under a rotated parent with uneven
// scale it only approximates the real stretch.
Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    return Scale(parent_->lossyScale(), localScale_);
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Scale comes first, then rotation, then translation, at each level up to the root. With scale 2,
// no rotation and position (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0).
Vec3 Transform::TransformPoint(Vec3 p) const {
    Vec3 local = localRotation_ * Scale(localScale_, p) + localPosition_;
    return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint in the opposite order: the ancestors first, then this object's
// translation, rotation and scale. In the same example, (7 - 1) / 2 gives back 3.
Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vec3 d = localRotation_.Inverse() * (inParent - localPosition_);
    // An axis scaled to 0 has no inverse; it yields 0 instead of infinity or NaN.
    auto safe = [](float v, float s) { return s != 0 ? v / s : 0.f; };
    return {safe(d.x, localScale_.x), safe(d.y, localScale_.y), safe(d.z, localScale_.z)};
}

void Transform::Rotate(Vec3 eulerDeg, bool world) {
    Quat q = Quat::Euler(eulerDeg);
    // Multiplying on the left turns about world axes, on the right about the object's own axes.
    if (world) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // A target within about a millionth of a unit gives no usable direction, so the rotation is
    // left alone.
    if (d.LengthSq() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // The world placement must be read before the links change, since it is computed through the
    // old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    GameObject& go = gameObject();
    World& w = go.world();
    if (parent_) {
        auto& ch = parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    } else if (!go.isPrototype()) {
        w.RemoveRoot(&go);
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else if (!go.isPrototype()) w.AddRoot(&go);
    // The setters now work against the new parent. Scale is divided by the parent's world scale: a
    // world scale of 2 under a parent of 4 is stored as 0.5. Where the parent's axis is 0, the old
    // world scale is stored undivided.
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        auto safe = [](float v, float s) { return s != 0 ? v / s : v; };
        localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    }
    w.RefreshActive(&go);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Walks one path segment at a time, looking at direct children only, so a bare name does not reach
// grandchildren. ".." steps up to the parent, while "." and empty segments are skipped, which
// makes "/a//b" equal to "a/b". An empty path returns this object.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        const Transform* next = nullptr;
        if (seg == "..") next = cur->parent_;
        else
            for (Transform* c : cur->children_)
                if (c->gameObject().name == seg) {
                    // The first child with the name wins, and the walk does not come back to try a
                    // later one of the same name.
                    next = c;
                    break;
                }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// An object without a parent reports 0, whatever its place among the world's roots.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& ch = parent_->children_;
    return static_cast<int>(std::find(ch.begin(), ch.end(), this) - ch.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& ch = parent_->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    // Clamped after the removal, so the index refers to the list without this object. Moving A to
    // 5 in A, B, C clamps to 2 and gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(ch.size()));
    ch.insert(ch.begin() + index, this);
}

// The object counts as a child of itself, and a null `other` gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

}  // namespace engine
