/*
 * Runs timed changes of an object's placement, scale or a plain number. Start queues a tween;
 * Begin, run at once or when the delay ends, captures the starting values and works out the
 * duration; Update then advances each tween and either has Apply write the value to the transform
 * or reports it through callbacks. Callbacks may start or stop tweens in the middle of Update, so
 * while `updating_` is set new tweens wait in `pending_` and stopped ones are only marked dead.
 * The end of Update erases the dead and takes in the waiting ones.
 */
#include "platform/core/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/easing.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// Catmull-Rom through the points, with the ends mirrored; `t` in [0, 1] over the whole path,
// spread by the length of each segment so the speed stays even.
Vec3 PathPoint(const std::vector<Vec3>& pts, float t) {
    if (pts.empty()) return {};
    if (pts.size() == 1) return pts[0];
    std::vector<float> lens(pts.size() - 1);
    float total = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) total += lens[i] = Distance(pts[i], pts[i + 1]);
    // Turns progress into a distance and walks the segments to find where it falls. For points at
    // x = 0, 1 and 4, the lengths are 1 and 3; t = 0.5 gives distance 2, which passes the first
    // segment and leaves 1 of 3 in the second, so u = 1/3.
    float d = Clamp01(t) * total;
    size_t seg = 0;
    while (seg + 1 < lens.size() && d > lens[seg]) d -= lens[seg++];
    // Two equal neighbouring points make a segment of length 0, where dividing would give NaN.
    float u = lens[seg] > 0 ? d / lens[seg] : 0;
    Vec3 p1 = pts[seg], p2 = pts[seg + 1];
    // The curve needs a neighbour on each side. At the ends the missing one is made by extending
    // the end segment by its own length, so a path of two points is a straight line.
    Vec3 p0 = seg > 0 ? pts[seg - 1] : p1 - (p2 - p1);
    Vec3 p3 = seg + 2 < pts.size() ? pts[seg + 2] : p2 + (p2 - p1);
    float u2 = u * u, u3 = u2 * u;
    return (p1 * 2.f + (p2 - p0) * u + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * u2 +
            (p1 * 3.f - p0 - p2 * 3.f + p3) * u3) *
           0.5f;
}

// Adds up short chords, 16 samples per point, because the curve between points is longer than the
// straight segments. The result serves to turn a speed into a duration.
float PathLength(const std::vector<Vec3>& pts) {
    float total = 0;
    const int samples = 16 * static_cast<int>(pts.size());
    Vec3 prev = PathPoint(pts, 0);
    for (int i = 1; i <= samples; ++i) {
        Vec3 p = PathPoint(pts, float(i) / samples);
        total += Distance(prev, p);
        prev = p;
    }
    return total;
}

// A sine that fades as it swings, with t as progress. It is exactly 0 at both ends, so the scale
// finishes on its base. At t = 0.075, a quarter of the period, an amplitude of 1 gives about 0.59.
float Punch(float amplitude, float t) {
    if (t <= 0 || t >= 1) return 0;
    const float period = 0.3f;
    return amplitude * std::pow(2.f, -10 * t) * std::sin(t * (2 * kPi) / period);
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * t; }

// Single axes override `position`, and what is not given keeps its current value: from (1, 2, 3)
// with only y = 5 the goal is (1, 5, 3).
Vec3 Pick(const TweenArgs& a, Vec3 current) {
    Vec3 to = a.position.value_or(current);
    if (a.x) to.x = *a.x;
    if (a.y) to.y = *a.y;
    if (a.z) to.z = *a.z;
    return to;
}

}  // namespace

TweenId TweenSystem::Start(GameObject& go, TweenKind kind, TweenArgs args) {
    Tween t;
    t.id = nextId_++;
    t.kind = kind;
    t.target = Ref<GameObject>(&go);
    // The delay and the ease name must be read before the next lines move `args` away.
    t.delayLeft = std::max(0.f, args.delay);
    t.ease = EaseByName(args.easetype);
    t.args = std::move(args);
    TweenId id{t.id};
    // Without a delay the starting values are those at this call. With one, Begin runs when the
    // delay ends, so changes made to the object in between are respected.
    if (t.delayLeft <= 0) Begin(t);
    // Update holds references into `tweens_`, and growing the vector could move its elements. A
    // tween started from a callback therefore waits and first advances in the next Update.
    if (updating_) pending_.push_back(std::move(t));
    else tweens_.push_back(std::move(t));
    return id;
}

// Besides the start and goal, each kind sets `dist`, the amount to cover, in its own unit: world
// or local units, degrees, scale or plain value. It matters only when a speed is given.
void TweenSystem::Begin(Tween& t) {
    t.begun = true;
    GameObject* go = t.target.Get();
    if (!go) {
        t.dead = true;
        return;
    }
    Transform& tr = go->transform();
    const TweenArgs& a = t.args;
    float dist = 0;
    switch (t.kind) {
        case TweenKind::Move: {
            t.fromV = a.islocal ? tr.localPosition() : tr.position();
            t.toV = Pick(a, t.fromV);
            dist = Distance(t.fromV, t.toV);
            break;
        }
        case TweenKind::Path: {
            t.path = a.path;
            // A path runs through the given points alone and does not start from the object's
            // position. With no points, the current position becomes the single point and the
            // object stays put.
            if (t.path.empty()) t.path.push_back(a.islocal ? tr.localPosition() : tr.position());
            dist = PathLength(t.path);
            break;
        }
        case TweenKind::RotateTo: {
            t.fromV = a.islocal ? tr.localEulerAngles() : tr.eulerAngles();
            t.toV = Pick(a, t.fromV);
            // The axes turn together, so the one with the longest way decides how long a given
            // speed takes.
            dist = std::max({std::fabs(DeltaAngle(t.fromV.x, t.toV.x)), std::fabs(DeltaAngle(t.fromV.y, t.toV.y)),
                             std::fabs(DeltaAngle(t.fromV.z, t.toV.z))});
            break;
        }
        case TweenKind::RotateBy: {
            t.fromQ = a.islocal ? tr.localRotation() : tr.rotation();
            // The amount is kept as angles and scaled in Apply, so 720 degrees makes two full
            // turns; a goal rotation could not tell them from none.
            t.toV = a.amount;
            dist = std::max({std::fabs(a.amount.x), std::fabs(a.amount.y), std::fabs(a.amount.z)});
            break;
        }
        case TweenKind::LookTo: {
            t.fromQ = tr.rotation();
            Vec3 target = a.looktarget.value_or(tr.position() + tr.forward());
            Vec3 dir = target - tr.position();
            // Flattening the direction takes the target's height out of the heading.
            if (a.axis == "y") dir.y = 0;
            // A target at the object's own position gives no direction, so the current rotation
            // becomes the goal.
            t.toQ = dir.LengthSq() > 1e-10f ? Quat::LookRotation(dir) : t.fromQ;
            if (a.axis == "y") {
                // Only the heading changes: keep the current pitch and roll.
                Vec3 e = tr.eulerAngles();
                Vec3 te = t.toQ.EulerAngles();
                t.fromV = e;
                t.toV = {e.x, te.y, e.z};
            }
            dist = Angle(t.fromQ, t.toQ);
            break;
        }
        case TweenKind::Scale: {
            t.fromV = tr.localScale();
            t.toV = Pick(a, t.fromV);
            dist = Distance(t.fromV, t.toV);
            break;
        }
        case TweenKind::PunchScale:
        case TweenKind::ShakeScale:
            // The base is remembered because both effects add an offset to it each frame and
            // return to it at the end.
            t.punchBase = tr.localScale();
            dist = a.amount.Length();
            break;
        case TweenKind::Value: dist = std::fabs(a.to - a.from); break;
    }
    // A positive speed takes precedence over `time`: 10 units at speed 4 last 2.5 seconds.
    t.duration = a.speed && *a.speed > 0 ? dist / *a.speed : a.time;
    // Written as a negation so that NaN, for which every comparison is false, also becomes 0 along
    // with negative times.
    if (!(t.duration >= 0)) t.duration = 0;
}

// Computes the value for progress `p` from what Begin captured, not from the previous frame, so
// steps do not accumulate errors. `p` runs from 1 down to 0 on the way back of a ping-pong.
void TweenSystem::Apply(Tween& t, float p) {
    GameObject* go = t.target.Get();
    if (!go) return;
    Transform& tr = go->transform();
    const TweenArgs& a = t.args;
    float e = t.ease(p);
    switch (t.kind) {
        case TweenKind::Move: {
            Vec3 v = Lerp(t.fromV, t.toV, e);
            if (a.islocal) tr.SetLocalPosition(v);
            else tr.SetPosition(v);
            break;
        }
        case TweenKind::Path: {
            Vec3 v = PathPoint(t.path, e);
            if (a.orienttopath) {
                // Looks slightly ahead on the curve for the facing direction. At the end both
                // points coincide, and the check below keeps the last rotation instead of using a
                // zero direction.
                Vec3 ahead = PathPoint(t.path, std::min(1.f, e + 0.01f));
                if ((ahead - v).LengthSq() > 1e-8f) tr.SetRotation(Quat::LookRotation(ahead - v));
            }
            if (a.islocal) tr.SetLocalPosition(v);
            else tr.SetPosition(v);
            break;
        }
        case TweenKind::RotateTo: {
            Vec3 v{LerpAngle(t.fromV.x, t.toV.x, e), LerpAngle(t.fromV.y, t.toV.y, e),
                   LerpAngle(t.fromV.z, t.toV.z, e)};
            if (a.islocal) tr.SetLocalEulerAngles(v);
            else tr.SetEulerAngles(v);
            break;
        }
        case TweenKind::RotateBy: {
            // The turn is multiplied on the right of the starting rotation, so it goes about the
            // object's own axes.
            Quat q = t.fromQ * Quat::Euler(t.toV * e);
            if (a.islocal) tr.SetLocalRotation(q);
            else tr.SetRotation(q);
            break;
        }
        case TweenKind::LookTo: {
            if (a.axis == "y") {
                tr.SetEulerAngles({t.fromV.x, LerpAngle(t.fromV.y, t.toV.y, e), t.fromV.z});
            } else {
                tr.SetRotation(Slerp(t.fromQ, t.toQ, e));
            }
            break;
        }
        case TweenKind::Scale: tr.SetLocalScale(Lerp(t.fromV, t.toV, e)); break;
        case TweenKind::PunchScale:
            // Uses the raw progress and not the eased `e`, as Punch has its own curve; the ease
            // setting has no effect on punch and shake.
            tr.SetLocalScale(t.punchBase + Vec3{Punch(a.amount.x, p), Punch(a.amount.y, p), Punch(a.amount.z, p)});
            break;
        case TweenKind::ShakeScale: {
            if (p >= 1) {
                tr.SetLocalScale(t.punchBase);
                break;
            }
            Random& r = SharedRandom();
            // The random range shrinks in step with progress: an amount of 0.4 allows up to 0.1
            // either way at p = 0.75. At p = 1 the branch above restores the base exactly.
            Vec3 amt = a.amount * (1 - p);
            tr.SetLocalScale(t.punchBase +
                             Vec3{r.Range(-amt.x, amt.x), r.Range(-amt.y, amt.y), r.Range(-amt.z, amt.z)});
            break;
        }
        case TweenKind::Value: break;  // value tweens report through their callbacks (Update)
    }
}

void TweenSystem::Update(float dt, float unscaledDt) {
    updating_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.dead) continue;
        if (!t.target) {
            // A tween whose target is gone ends quietly, without its completion callbacks.
            t.dead = true;
            continue;
        }
        float step = t.args.ignoretimescale ? unscaledDt : dt;
        if (!t.begun) {
            t.delayLeft -= step;
            if (t.delayLeft > 0) continue;
            // The part of the frame left after the delay counts as play time: a delay of 0.1 and a
            // step of 0.25 start the tween at 0.15.
            step = -t.delayLeft;
            Begin(tweens_[i]);
        }
        Tween& tw = tweens_[i];
        // Begin marks the tween dead when it finds no target.
        if (tw.dead) continue;
        tw.elapsed += step;
        // A duration of 0 finishes in the first Update that reaches it, and avoids dividing by
        // zero.
        float p = tw.duration > 0 ? std::min(1.f, tw.elapsed / tw.duration) : 1.f;
        // Ping-pong runs the curve backwards on the way home.
        float applied = tw.forward ? p : 1 - p;
        if (tw.kind == TweenKind::Value) {
            TweenArgs& a = tw.args;
            float e = tw.ease(applied);
            float v = a.from + (a.to - a.from) * e;
            // The last report is the exact end value, free of rounding and of whatever the ease
            // returns there.
            if (p >= 1) v = tw.forward ? a.to : a.from;
            if (a.onUpdateFn) a.onUpdateFn(v);
            if (!a.onupdate.empty()) {
                GameObject* go = tw.target.Get();
                // Messages go to the tween's own target unless another receiver was named.
                GameObject* cb = a.onupdatetarget ? a.onupdatetarget.Get() : go;
                if (cb) cb->world().SendMessage(*cb, a.onupdate, Value::Float(v));
            }
        } else {
            Apply(tw, applied);
        }
        Tween& t2 = tweens_[i];
        // The update callbacks above may have stopped this tween; it then ends without completing.
        if (t2.dead || p < 1) continue;
        switch (t2.args.looptype) {
            case LoopType::None: {
                // Marked dead before the callbacks run, so IsRunning and CountOn no longer include
                // it when they ask.
                t2.dead = true;
                // Copy what the callbacks need: they may start tweens and grow the list.
                std::function<void()> fn = t2.args.onCompleteFn;
                std::string op = t2.args.oncomplete;
                // Held as a Ref and resolved only after `fn` has run, since `fn` may destroy the
                // receiver.
                Ref<GameObject> cbTarget = t2.args.oncompletetarget ? t2.args.oncompletetarget : t2.target;
                Value param = t2.args.oncompleteparams;
                if (fn) fn();
                if (!op.empty())
                    if (GameObject* cb = cbTarget.Get()) cb->world().SendMessage(*cb, op, param);
                break;
            }
            // Restarts from the values captured by Begin, without repeating the delay. Time beyond
            // the end of the round is dropped.
            case LoopType::Loop: t2.elapsed = 0; break;
            case LoopType::PingPong:
                t2.elapsed = 0;
                t2.forward = !t2.forward;
                break;
        }
    }
    updating_ = false;
    // Erasing waits until the loop is over, when no index or reference into the vector is in use.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }), tweens_.end());
    for (auto& t : pending_) tweens_.push_back(std::move(t));
    pending_.clear();
}

// Ends the object's tweens where they are: no jump to the goal and no completion callbacks. Inside
// Update the marks suffice, and the erasing is left to its end.
void TweenSystem::Stop(GameObject& go) {
    for (auto& t : tweens_)
        if (t.target.RawPtr() == &go) t.dead = true;
    for (auto& t : pending_)
        if (t.target.RawPtr() == &go) t.dead = true;
    if (!updating_) Prune();
}

void TweenSystem::Stop(TweenId id) {
    for (auto& t : tweens_)
        if (t.id == id.value) t.dead = true;
    for (auto& t : pending_)
        if (t.id == id.value) t.dead = true;
    if (!updating_) Prune();
}

void TweenSystem::StopAll() {
    for (auto& t : tweens_) t.dead = true;
    for (auto& t : pending_) t.dead = true;
    if (!updating_) Prune();
}

// Counts tweens still waiting for their delay as well as those in `pending_`.
int TweenSystem::CountOn(const GameObject& go) const {
    int n = 0;
    for (auto& t : tweens_) n += !t.dead && t.target.Get() == &go;
    for (auto& t : pending_) n += !t.dead && t.target.Get() == &go;
    return n;
}

bool TweenSystem::IsRunning(TweenId id) const {
    for (auto& t : tweens_)
        if (t.id == id.value && !t.dead) return true;
    for (auto& t : pending_)
        if (t.id == id.value && !t.dead) return true;
    return false;
}

// Does nothing during Update, where erasing would shift the elements under its loop. Otherwise it
// also removes tweens whose target is gone.
void TweenSystem::Prune() {
    if (updating_) return;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead || !t.target; }),
                  tweens_.end());
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Tween& t) { return t.dead || !t.target; }),
                   pending_.end());
}

namespace tween {
static TweenId StartOn(GameObject& go, TweenKind k, TweenArgs a) {
    return go.world().tweens().Start(go, k, std::move(a));
}
// Giving waypoints turns the move into a path tween, and the single goal in `position`, `x`, `y`
// or `z` is then not used.
TweenId MoveTo(GameObject& go, TweenArgs a) {
    return StartOn(go, a.path.empty() ? TweenKind::Move : TweenKind::Path, std::move(a));
}
TweenId MoveToPath(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::Path, std::move(a)); }
TweenId RotateTo(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::RotateTo, std::move(a)); }
TweenId RotateBy(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::RotateBy, std::move(a)); }
TweenId LookTo(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::LookTo, std::move(a)); }
TweenId ScaleTo(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::Scale, std::move(a)); }
TweenId PunchScale(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::PunchScale, std::move(a)); }
TweenId ShakeScale(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::ShakeScale, std::move(a)); }
TweenId ValueTo(GameObject& go, TweenArgs a) { return StartOn(go, TweenKind::Value, std::move(a)); }
void Stop(GameObject& go) { go.world().tweens().Stop(go); }
int Count(const GameObject& go) { return go.world().tweens().CountOn(go); }
}  // namespace tween

}  // namespace engine
