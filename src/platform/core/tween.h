// Tweens: timed interpolations started on a scene object, with named arguments in the style the
// game's content and code use:
//
//   tween::MoveTo(stone, {.position = dest, .speed = 50, .oncomplete = "DamageItem",
//                         .oncompletetarget = item});
//
// Defaults: linear, 1 s, no delay, no loop, world space. A tween takes its starting values when
// its delay has passed. Completion and update callbacks name an operation that is called on every
// component of the target object that has it (the tween's own object when no target is given).
// Tweens die with their object and with the scene.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/core/value.h"

namespace engine {

enum class LoopType { None, Loop, PingPong };
enum class TweenKind { Move, Path, RotateTo, RotateBy, LookTo, Scale, PunchScale, ShakeScale, Value };

struct TweenArgs {
    // Target of move / scale / rotate-to (Euler degrees): either the whole vector or single axes
    // (an axis left out keeps its value).
    std::optional<Vec3> position;
    std::optional<float> x, y, z;
    // Points of a path tween (through every point; the first is usually the current position).
    std::vector<Vec3> path;
    // Rotate-by degrees, punch and shake amplitude.
    Vec3 amount{};
    // Look-to target point; axis "y" turns about the vertical axis only ("" = all axes).
    std::optional<Vec3> looktarget;
    std::string axis;
    // Value tweens.
    float from = 0, to = 0;

    float time = 1;              // seconds
    std::optional<float> speed;  // units (or degrees) per second; replaces time
    float delay = 0;             // seconds
    std::string easetype = "linear";
    LoopType looptype = LoopType::None;
    bool islocal = false;
    bool ignoretimescale = false;
    bool orienttopath = false;

    std::string oncomplete;
    Ref<GameObject> oncompletetarget;
    Value oncompleteparams;
    std::string onupdate;
    Ref<GameObject> onupdatetarget;
    // Code callbacks for engine-side users.
    std::function<void()> onCompleteFn;
    std::function<void(float)> onUpdateFn;
};

struct TweenId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
};

class TweenSystem {
public:
    TweenId Start(GameObject& go, TweenKind kind, TweenArgs args);
    // Stops every tween of the object (no callbacks).
    void Stop(GameObject& go);
    void Stop(TweenId id);
    void StopAll();
    int CountOn(const GameObject& go) const;
    int Count() const { return static_cast<int>(tweens_.size()); }
    bool IsRunning(TweenId id) const;
    // Advances every tween by the frame's scaled and unscaled seconds.
    void Update(float dt, float unscaledDt);
    // Drops tweens whose object is gone (called by the world after destruction).
    void Prune();

private:
    struct Tween {
        uint32_t id;
        TweenKind kind;
        TweenArgs args;
        Ref<GameObject> target;
        float elapsed = 0;  // time since the delay ended
        float delayLeft = 0;
        float duration = 1;
        bool begun = false;
        bool forward = true;
        float (*ease)(float) = nullptr;
        Vec3 fromV{}, toV{};
        Quat fromQ{}, toQ{};
        Vec3 punchBase{};
        std::vector<Vec3> path;
        bool dead = false;
    };
    void Begin(Tween& t);
    void Apply(Tween& t, float p);
    std::vector<Tween> tweens_;
    uint32_t nextId_ = 1;
    bool updating_ = false;
    std::vector<Tween> pending_;
};

namespace tween {
TweenId MoveTo(GameObject& go, TweenArgs args);
// Moves along args.path (Catmull-Rom through the points).
TweenId MoveToPath(GameObject& go, TweenArgs args);
TweenId RotateTo(GameObject& go, TweenArgs args);
TweenId RotateBy(GameObject& go, TweenArgs args);
TweenId LookTo(GameObject& go, TweenArgs args);
TweenId ScaleTo(GameObject& go, TweenArgs args);
TweenId PunchScale(GameObject& go, TweenArgs args);
TweenId ShakeScale(GameObject& go, TweenArgs args);
TweenId ValueTo(GameObject& go, TweenArgs args);
void Stop(GameObject& go);
int Count(const GameObject& go);
}  // namespace tween

}  // namespace engine
