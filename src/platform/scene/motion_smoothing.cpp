/*
 * Keeps the last two fixed-step poses of each tracked transform and turns them into corrections
 * for drawing. OnFixedStepDone shifts the current pose to the previous one, BeginDraw blends each
 * pair by Alpha, and the Draw methods look the result up along the parent chain. The transforms
 * are only read, so game logic is unaffected. Corrections are keyed by raw address and stay in use
 * until the next BeginDraw or a scene unload.
 */
#include "platform/scene/motion_smoothing.h"

#include <algorithm>

#include "platform/scene/physics_components.h"
#include "platform/scene/render_components.h"

namespace engine {

MotionSmoothing::MotionSmoothing(World& w) : world_(w) { w.AddSystem(this); }
MotionSmoothing::~MotionSmoothing() { world_.RemoveSystem(this); }

float MotionSmoothing::Alpha() const {
    const Time& t = world_.time();
    // Written as a negated test so that NaN is caught along with zero and negative steps; 1
    // selects the last step's pose. Otherwise, 0.005 s into a 0.02 s step gives 0.25.
    if (!(t.fixedDeltaTime > 0)) return 1;
    return std::clamp(static_cast<float>((t.time - t.fixedTime) / t.fixedDeltaTime), 0.f, 1.f);
}

void MotionSmoothing::Track(Transform& t) {
    Vec3 p = t.position();
    Quat q = t.rotation();
    auto it = index_.find(&t);
    if (it != index_.end() && entries_[it->second].ref.Get() == &t) {
        Entry& e = entries_[it->second];
        if (e.seen == step_) return;  // a camera that is also a body
        e.prevPos = e.currPos;
        e.prevRot = e.currRot;
        e.currPos = p;
        e.currRot = q;
        e.seen = step_;
        return;
    }
    if (it != index_.end()) {
        // The address now belongs to a new object: start it afresh.
        entries_[it->second] = Entry{Ref<Transform>(&t), &t, p, p, q, q, step_};
        return;
    }
    // Both poses start equal, so BeginDraw skips the entry until a later step moves it.
    index_[&t] = entries_.size();
    entries_.push_back(Entry{Ref<Transform>(&t), &t, p, p, q, q, step_});
}

void MotionSmoothing::OnFixedStepDone(World& w) {
    // Raised before tracking, so an entry whose seen still differs afterwards was not visited in
    // this step.
    ++step_;
    for (Rigidbody* rb : w.FindObjectsOfType<Rigidbody>()) Track(rb->transform());
    for (Camera* cam : w.FindObjectsOfType<Camera>()) Track(cam->transform());
    // Objects that were not seen this step (destroyed, deactivated) are forgotten.
    size_t before = entries_.size();
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [this](const Entry& e) { return e.seen != step_ || !e.ref; }),
        entries_.end());
    // Erasing shifts the later entries, so their stored positions must be rebuilt; with nothing
    // erased they still hold.
    if (entries_.size() != before) {
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].t] = i;
    }
}

void MotionSmoothing::OnSceneUnloading(World&) {
    entries_.clear();
    index_.clear();
    corrections_.clear();
}

void MotionSmoothing::BeginDraw() {
    corrections_.clear();
    if (!enabled) return;
    const float a = Alpha();
    for (const Entry& e : entries_) {
        const Transform* t = e.ref.Get();
        if (!t || (e.prevPos == e.currPos && e.prevRot == e.currRot)) continue;
        // Moved outside the steps since the last one: drawn where it is.
        if (!(t->position() == e.currPos) || !(t->rotation() == e.currRot)) continue;
        if (Distance(e.prevPos, e.currPos) > kMaxStepDistance) continue;
        // The pose one step back plus `a` of the way to the last one: one step behind the
        // simulation, and continuous from frame to frame.
        Correction c;
        c.from = e.currPos;
        c.to = Lerp(e.prevPos, e.currPos, a);
        Quat drawn = Slerp(e.prevRot, e.currRot, a);
        c.turn = drawn * e.currRot.Inverse();
        // Read right to left: the step position goes to the origin, the turn is applied, and the
        // result is placed at the drawn position. Children therefore swing around the tracked
        // object instead of around the world origin.
        c.matrix = Mat4::TRS(c.to, c.turn, Vec3::One()) * Mat4::Translate(-1.0f * c.from);
        corrections_.emplace_back(t, c);
    }
    // Find does a binary search by address and needs this order.
    std::sort(corrections_.begin(), corrections_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
}

// The nearest tracked object wins. A camera under a body uses its own correction alone, since its
// recorded world poses already contain the body's motion.
const MotionSmoothing::Correction* MotionSmoothing::Find(const Transform& t) const {
    if (corrections_.empty()) return nullptr;
    for (const Transform* p = &t; p; p = p->parent()) {
        auto it = std::lower_bound(corrections_.begin(), corrections_.end(), p,
                                   [](const auto& x, const Transform* key) { return x.first < key; });
        if (it != corrections_.end() && it->first == p) return &it->second;
    }
    return nullptr;
}

Mat4 MotionSmoothing::DrawMatrix(const Transform& t) const {
    const Correction* c = Find(t);
    return c ? c->matrix * t.localToWorldMatrix() : t.localToWorldMatrix();
}

Vec3 MotionSmoothing::DrawPosition(const Transform& t) const {
    const Correction* c = Find(t);
    return c ? c->Apply(t.position()) : t.position();
}

Quat MotionSmoothing::DrawRotation(const Transform& t) const {
    const Correction* c = Find(t);
    return c ? (c->turn * t.rotation()).Normalized() : t.rotation();
}

}  // namespace engine
