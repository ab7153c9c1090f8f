/*
 * Collapses an exhibit by letting its pieces fall in a stored order. That order is prepared
 * beforehand: ArrangeAllBricks gathers the active descendants and sorts them into _allBricks, and
 * ToggleBricks previews the front of that list. DestroySkeleton only walks the list, so an empty
 * one means that nothing falls.
 */
#include "props/GetObjects.h"

#include <algorithm>
#include <cmath>

#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/scene/services.h"

namespace {
constexpr int kSelection = 0;
// The pieces nearest to this plane fall first.
constexpr float kCollapsePlaneZ = -50.0f;

// Walks depth first, adding a child before its own children; the starting transform is not added.
// An inactive child is skipped with its whole subtree, even if objects below it are active
// themselves.
void CollectActive(engine::Transform& parent, std::vector<engine::Ref<engine::Transform>>& out) {
    for (engine::Transform* child : parent.children()) {
        if (!child->gameObject().activeSelf()) continue;
        out.emplace_back(child);
        CollectActive(*child, out);
    }
}
}  // namespace

// The routine is suspended between pieces, and the component may be destroyed meanwhile. The loop
// therefore tests self before it touches _allBricks again.
engine::Routine GetObjects::DestroySkeleton() {
    engine::Ref<GetObjects> self(this);
    for (size_t i = 0; self && i < _allBricks.size(); ++i) {
        if (engine::Transform* piece = _allBricks[i].Get()) {
            engine::GameObject& go = piece->gameObject();
            // A piece placed with a (kinematic) body of its own is let go instead of getting a second one.
            if (engine::Rigidbody* body = go.GetComponent<engine::Rigidbody>()) body->SetKinematic(false);
            else go.AddComponent<engine::Rigidbody>();
        } else {
            engine::log::WarningOnce("pieces-missing:" + gameObject().Path(),
                                     "Exhibit " + gameObject().Path() + " lists a piece that does not exist; skipped");
        }
        // Pulses fall on indices 0, 4, 8 and so on. A missing piece keeps its index and its frame,
        // so gaps do not shift the rhythm.
        if (i % 4 == 0) engine::haptics::Pulse(kSelection);
        co_await engine::NextFrame{};
    }
}

void GetObjects::ArrangeAllBricks() {
    std::vector<engine::Ref<engine::Transform>> found;
    CollectActive(transform(), found);
    // Distance counts on both sides of the plane: a piece at z = -48 (distance 2) comes before one
    // at z = -55 (distance 5). Being stable, the sort leaves pieces at equal distance in hierarchy
    // order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::fabs(a->position().z - kCollapsePlaneZ) < std::fabs(b->position().z - kCollapsePlaneZ);
    });
    _allBricks = std::move(found);
}

void GetObjects::ToggleBricks() {
    for (auto& piece : _allBricks) QUORIX::Extentions::Hide(piece.Get());
    // A negative setting counts as 0, which also keeps the conversion to size_t from giving a huge
    // number. The loop stops at the list's end if the setting exceeds it.
    const size_t shown = static_cast<size_t>(std::max(0, _startingBrickIndex));
    for (size_t i = 0; i < shown && i < _allBricks.size(); ++i) QUORIX::Extentions::Show(_allBricks[i].Get());
}
