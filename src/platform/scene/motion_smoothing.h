// Fixed-step drawing: bodies and cameras move on the 0.02 s physics steps, but a display shows
// frames at its own rate (60, 90, 120, 144 Hz). Drawing each frame at the last step's pose
// makes motion judder (at 90 Hz about every other frame repeats the one before it), so the
// renderer asks here for the pose to draw: the pose interpolated between the last two physics
// steps by how far game time has run into the next one. Game logic never sees these poses; it
// keeps reading the transforms, which stay on the steps.
//
//   auto& smooth = engine::MotionSmoothing::Of(world);   // registers itself on first use
//   smooth.BeginDraw();                                  // once per drawn frame, after the step
//   Mat4 model = smooth.DrawMatrix(renderer->transform());
//
// Tracked: the object of every active Rigidbody and Camera. Its children are drawn with it (a
// mesh under the player's body moves with the body). A tracked object that something moved
// outside the physics steps since the last one (a tween, a teleport, a new parent) is drawn
// where it is; so is one that jumped farther than kMaxStepDistance in one step.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace engine {

class MotionSmoothing : public WorldSystem {
public:
    // Metres per physics step above which a move is a jump, drawn without interpolation.
    static constexpr float kMaxStepDistance = 2.0f;

    explicit MotionSmoothing(World& w);
    ~MotionSmoothing() override;
    static MotionSmoothing& Of(World& w) { return w.Service<MotionSmoothing>(); }

    // Off: every object is drawn at its transform (the last step's pose).
    bool enabled = true;

    // How far game time has run into the next physics step, 0..1.
    float Alpha() const;
    // Works out this frame's poses; call once per drawn frame, after the world's step.
    void BeginDraw();
    // The world matrix to draw the object with, and its drawn world position and rotation: its
    // own, carried along with its nearest tracked ancestor (or itself) as that one is drawn.
    Mat4 DrawMatrix(const Transform& t) const;
    Vec3 DrawPosition(const Transform& t) const;
    Quat DrawRotation(const Transform& t) const;
    // Objects tracked now (tests).
    size_t TrackedCount() const { return entries_.size(); }

    void OnFixedStepDone(World& w) override;
    void OnSceneUnloading(World&) override;

private:
    struct Entry {
        Ref<Transform> ref;
        const Transform* t = nullptr;
        Vec3 prevPos, currPos;
        Quat prevRot, currRot;
        uint64_t seen = 0;
    };
    // How a drawn object is moved from where it stands to where it is drawn.
    struct Correction {
        Vec3 from, to;  // the step's pose position and the drawn one
        Quat turn;      // drawn rotation times the step's inverse
        Mat4 matrix;
        Vec3 Apply(Vec3 p) const { return turn * (p - from) + to; }
    };
    void Track(Transform& t);
    const Correction* Find(const Transform& t) const;

    World& world_;
    std::vector<Entry> entries_;
    std::unordered_map<const Transform*, size_t> index_;
    std::vector<std::pair<const Transform*, Correction>> corrections_;  // sorted by object
    uint64_t step_ = 0;
};

}  // namespace engine
