/*
 * Plays an animation state machine in normalized time, where 1 is one pass through a state.
 * Compile turns a controller's names into indices once, and playback then works on those indices
 * and a parallel array of parameter values. Each Update advances the current state and, during a
 * fade, the next one, collects the events they pass, finishes a completed fade and then takes at
 * most one transition. SamplePose turns the result into weighted clips without changing anything.
 * Parameters set between updates are therefore seen by the next Update's transition check.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/base/log.h"

namespace engine {

namespace {

// A looping state fires its events at most this many loops in one Update; a longer jump (a
// hitch of many seconds on a short clip) skips the rest rather than flooding the game with calls.
constexpr double kMaxLoopsPerUpdate = 64;
// Blend states hold at most this many motions (checked when the controller is validated).
constexpr size_t kMaxMotions = kMaxBlendMotions;

}  // namespace

// The controller with every name resolved to an index, shared by the animators that play it.
struct AnimatorPlayback::Compiled {
    // The pointer leads into the controller's own definitions, and the time is already divided by
    // the state length and clamped to 0..1.
    struct Event {
        float time;  // normalized
        const AnimationEventDef* def;
    };
    struct Motion {
        const std::string* clip;
        float length;
        float threshold;
    };
    struct State {
        const AnimatorStateDef* def;
        // Seconds for one pass of a single-clip state. For a blend state it only converts event
        // times given in seconds, since Advance works out the playing length from the weights.
        float length = 1;
        std::vector<Motion> motions;  // sorted by threshold; empty for a single-clip state
        int blendParameter = -1;
        std::vector<Event> events;  // sorted by time
    };
    struct Condition {
        int parameter;
        AnimatorConditionMode mode;
        float threshold;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = 0;
        std::vector<Condition> conditions;
        const AnimatorTransitionDef* def;
    };

    // Keeps alive the definitions and clip names that the raw pointers above refer to, so it must
    // be held as long as they are and not be changed.
    std::shared_ptr<const AnimatorController> controller;
    std::map<std::string, int, std::less<>> parameterIndex;
    std::map<std::string, int, std::less<>> stateIndex;
    std::vector<State> states;
    std::vector<Transition> transitions;
    // Indices into `transitions` in the controller's order, which is also their priority: the
    // first one that holds is taken.
    std::vector<int> anyTransitions;
    std::vector<std::vector<int>> transitionsFrom;  // per state
    // Stays -1 for a controller without states; playback then has no current state, and Update and
    // SamplePose produce nothing.
    int defaultState = -1;

    const std::string& Name() const { return controller->name; }
};

namespace {

// A positive length of its own wins, then the length of the first clip with that name, then 1
// second. With own 0 and a clip of 0.8 s the result is 0.8.
float LengthOf(const AnimatorController& c, const std::string& clip, float own) {
    if (own > 0) return own;
    for (const AnimationClipDef& def : c.clips)
        if (def.name == clip) return def.length;
    return 1;
}

std::shared_ptr<const AnimatorPlayback::Compiled> Compile(std::shared_ptr<const AnimatorController> controller) {
    if (!controller) controller = std::make_shared<AnimatorController>();
    // The at() lookups further down throw on an unknown name, so they run only on a controller
    // that passed this check or on the empty replacement.
    std::vector<std::string> errors = ValidateAnimatorController(*controller, controller->name);
    if (!errors.empty()) {
        for (const std::string& e : errors) log::Error(e);
        log::Error("AnimatorPlayback \"" + controller->name + "\": controller is not valid, playing an empty one");
        auto empty = std::make_shared<AnimatorController>();
        // The name is kept so that later warnings still tell which controller they concern.
        empty->name = controller->name;
        controller = empty;
    }

    auto out = std::make_shared<AnimatorPlayback::Compiled>();
    const AnimatorController& c = *controller;
    out->controller = controller;
    // The index is the position in the controller's list, and Reset lays out `values_` in the same
    // order, so one index serves both.
    for (size_t i = 0; i < c.parameters.size(); ++i) out->parameterIndex[c.parameters[i].name] = static_cast<int>(i);
    for (size_t i = 0; i < c.states.size(); ++i) out->stateIndex[c.states[i].name] = static_cast<int>(i);

    for (const AnimatorStateDef& def : c.states) {
        AnimatorPlayback::Compiled::State s;
        s.def = &def;
        if (!def.blendParameter.empty()) {
            s.blendParameter = out->parameterIndex.at(def.blendParameter);
            for (const BlendMotion& m : def.motions)
                s.motions.push_back({&m.clip, LengthOf(c, m.clip, m.length), m.threshold});
            // BlendWeights needs ascending thresholds. The stable sort keeps motions with equal
            // thresholds in their written order.
            std::stable_sort(s.motions.begin(), s.motions.end(),
                             [](const auto& a, const auto& b) { return a.threshold < b.threshold; });
            // Without a length of its own the state uses its first motion as written in the
            // controller, not the one with the lowest threshold.
            s.length = def.length > 0 ? def.length : LengthOf(c, def.motions.front().clip, def.motions.front().length);
        } else {
            s.length = LengthOf(c, def.clip, def.length);
        }
        auto addEvent = [&](const AnimationEventDef& e) {
            // An event at 0.5 s in a state of 2 s gets time 0.25. One placed past the end is moved
            // to 1, so it fires as the pass finishes.
            float t = e.timeInSeconds ? e.time / s.length : e.time;
            s.events.push_back({std::clamp(t, 0.0f, 1.0f), &e});
        };
        // Only a single-clip state takes over its clip's events; a blend state has just the events
        // defined on the state itself.
        for (const AnimationClipDef& clip : c.clips)
            if (def.blendParameter.empty() && clip.name == def.clip)
                for (const AnimationEventDef& e : clip.events) addEvent(e);
        for (const AnimationEventDef& e : def.events) addEvent(e);
        // Events at the same time keep their order, so those of the clip fire before those of the
        // state.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        out->states.push_back(std::move(s));
    }

    out->transitionsFrom.resize(out->states.size());
    for (const AnimatorTransitionDef& def : c.transitions) {
        AnimatorPlayback::Compiled::Transition t;
        t.def = &def;
        t.from = def.from == kAnyState ? -1 : out->stateIndex.at(def.from);
        t.to = out->stateIndex.at(def.to);
        for (const AnimatorCondition& cond : def.conditions)
            t.conditions.push_back({out->parameterIndex.at(cond.parameter), cond.mode, cond.threshold});
        // Taken before the push, so it is the position the new transition is about to get.
        int index = static_cast<int>(out->transitions.size());
        out->transitions.push_back(std::move(t));
        if (def.from == kAnyState) out->anyTransitions.push_back(index);
        else out->transitionsFrom[out->transitions.back().from].push_back(index);
    }

    // Without a named default the first state is the starting one.
    if (!c.states.empty()) out->defaultState = c.defaultState.empty() ? 0 : out->stateIndex.at(c.defaultState);
    return out;
}

// Weights of the motions of a 1D blend at parameter value `v` (motions sorted by threshold).
void BlendWeights(const std::vector<AnimatorPlayback::Compiled::Motion>& motions, float v, float* weights) {
    size_t n = motions.size();
    if (n == 0 || n > kMaxMotions) return;
    for (size_t i = 0; i < n; ++i) weights[i] = 0;
    // Written as a negated comparison so that NaN also ends here and selects the first motion.
    if (!(v > motions.front().threshold)) {
        weights[0] = 1;
        return;
    }
    if (v >= motions.back().threshold) {
        weights[n - 1] = 1;
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        float a = motions[i].threshold, b = motions[i + 1].threshold;
        // Two motions with equal thresholds can never satisfy this, so the division below never
        // has a zero divisor.
        if (v >= a && v < b) {
            // With thresholds 0 and 2 and a value of 0.5, f is 0.25 and the weights are 0.75 and
            // 0.25; the two always add up to 1.
            float f = (v - a) / (b - a);
            weights[i] = 1 - f;
            weights[i + 1] = f;
            return;
        }
    }
}

}  // namespace

AnimatorPlayback::AnimatorPlayback() : AnimatorPlayback(std::shared_ptr<const AnimatorController>{}) {}

AnimatorPlayback::AnimatorPlayback(AnimatorController controller)
    : AnimatorPlayback(std::make_shared<const AnimatorController>(std::move(controller))) {}

AnimatorPlayback::AnimatorPlayback(std::shared_ptr<const AnimatorController> controller)
    : compiled_(Compile(std::move(controller))) {
    Reset();
}

AnimatorPlayback::~AnimatorPlayback() = default;
AnimatorPlayback::AnimatorPlayback(const AnimatorPlayback&) = default;
AnimatorPlayback& AnimatorPlayback::operator=(const AnimatorPlayback&) = default;
AnimatorPlayback::AnimatorPlayback(AnimatorPlayback&&) noexcept = default;
AnimatorPlayback& AnimatorPlayback::operator=(AnimatorPlayback&&) noexcept = default;

const AnimatorController& AnimatorPlayback::Controller() const { return *compiled_->controller; }

// Puts parameters back to their defaults and restarts the default state at time 0, dropping any
// fade and uncollected events. Speed and rig weight are left as they were.
void AnimatorPlayback::Reset() {
    const AnimatorController& c = *compiled_->controller;
    values_.assign(c.parameters.size(), Value{});
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        values_[i].f = c.parameters[i].defaultFloat;
        values_[i].i = c.parameters[i].defaultInt;
        // Triggers share this flag with bools, but start unset whatever default the controller
        // states.
        values_[i].b = c.parameters[i].type == AnimatorParameterType::Bool && c.parameters[i].defaultBool;
    }
    transitioning_ = false;
    fadeElapsed_ = fadeDuration_ = 0;
    next_ = Playback{};
    current_ = Playback{};
    if (compiled_->defaultState >= 0) Start(current_, compiled_->defaultState, 0);
    events_.clear();
}

// Gives the index into `values_`, or -1 when the name is unknown or has another type; setters then
// do nothing and getters return zero or false. The warning key leaves out `use`, so a second kind
// of call with the same mistake is silent.
int AnimatorPlayback::Lookup(std::string_view name, AnimatorParameterType type, const char* use) const {
    auto it = compiled_->parameterIndex.find(name);
    const std::string& controller = compiled_->Name();
    if (it == compiled_->parameterIndex.end()) {
        log::WarningOnce("animator-parameter:" + controller + ":" + std::string(name),
                         "AnimatorPlayback \"" + controller + "\": unknown parameter \"" + std::string(name) + "\" (" +
                             use + " ignored)");
        return -1;
    }
    AnimatorParameterType actual = compiled_->controller->parameters[it->second].type;
    if (actual != type) {
        log::WarningOnce("animator-parameter-type:" + controller + ":" + std::string(name) + ":" + ToString(type),
                         "AnimatorPlayback \"" + controller + "\": parameter \"" + std::string(name) + "\" is a " +
                             ToString(actual) + ", not a " + ToString(type) + " (" + use + " ignored)");
        return -1;
    }
    return it->second;
}

void AnimatorPlayback::SetFloat(std::string_view name, float value) {
    int i = Lookup(name, AnimatorParameterType::Float, "SetFloat");
    if (i < 0) return;
    // The old value stays. A stored NaN would make every greater, less and equals condition fail.
    if (!std::isfinite(value)) {
        log::WarningOnce("animator-nan:" + compiled_->Name() + ":" + std::string(name),
                         "AnimatorPlayback \"" + compiled_->Name() + "\": non-finite value for \"" + std::string(name) +
                             "\" (SetFloat ignored)");
        return;
    }
    values_[i].f = value;
}
float AnimatorPlayback::GetFloat(std::string_view name) const {
    int i = Lookup(name, AnimatorParameterType::Float, "GetFloat");
    return i < 0 ? 0.0f : values_[i].f;
}
void AnimatorPlayback::SetBool(std::string_view name, bool value) {
    int i = Lookup(name, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) values_[i].b = value;
}
bool AnimatorPlayback::GetBool(std::string_view name) const {
    int i = Lookup(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && values_[i].b;
}
void AnimatorPlayback::SetInt(std::string_view name, int value) {
    int i = Lookup(name, AnimatorParameterType::Int, "SetInt");
    if (i >= 0) values_[i].i = value;
}
int AnimatorPlayback::GetInt(std::string_view name) const {
    int i = Lookup(name, AnimatorParameterType::Int, "GetInt");
    return i < 0 ? 0 : values_[i].i;
}
// The trigger stays set over any number of updates until a transition that uses it is taken, or
// ResetTrigger or Reset clears it.
void AnimatorPlayback::SetTrigger(std::string_view name) {
    int i = Lookup(name, AnimatorParameterType::Trigger, "SetTrigger");
    if (i >= 0) values_[i].b = true;
}
void AnimatorPlayback::ResetTrigger(std::string_view name) {
    int i = Lookup(name, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) values_[i].b = false;
}
bool AnimatorPlayback::IsTriggerSet(std::string_view name) const {
    int i = Lookup(name, AnimatorParameterType::Trigger, "IsTriggerSet");
    return i >= 0 && values_[i].b;
}
bool AnimatorPlayback::HasParameter(std::string_view name) const {
    return compiled_->parameterIndex.find(name) != compiled_->parameterIndex.end();
}

void AnimatorPlayback::SetSpeed(float speed) {
    // The negated comparison also rejects NaN. Zero is allowed and freezes both the states and a
    // running fade.
    if (!(speed >= 0) || !std::isfinite(speed)) {
        log::WarningOnce(
            "animator-speed:" + compiled_->Name(),
            "AnimatorPlayback \"" + compiled_->Name() + "\": speed must be a number >= 0 (SetSpeed ignored)");
        return;
    }
    speed_ = speed;
}

void AnimatorPlayback::SetRigWeight(float weight) {
    rigWeight_ = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

std::string_view AnimatorPlayback::CurrentStateName() const {
    if (current_.state < 0) return {};
    return compiled_->states[current_.state].def->name;
}

std::string_view AnimatorPlayback::NextStateName() const {
    if (!transitioning_ || next_.state < 0) return {};
    return compiled_->states[next_.state].def->name;
}

// Counts whole loops too: 2.25 means two passes are done and the third is a quarter through.
float AnimatorPlayback::CurrentNormalizedTime() const { return static_cast<float>(current_.time); }

void AnimatorPlayback::Start(Playback& playback, int state, double time) {
    playback.state = state;
    playback.time = playback.prevTime = time;
    // Marks that no time has been played yet, so the first Advance also fires an event lying
    // exactly on the start time.
    playback.fresh = true;
}

void AnimatorPlayback::Play(std::string_view stateName, float normalizedTime) {
    auto it = compiled_->stateIndex.find(stateName);
    if (it == compiled_->stateIndex.end()) {
        log::WarningOnce("animator-state:" + compiled_->Name() + ":" + std::string(stateName),
                         "AnimatorPlayback \"" + compiled_->Name() + "\": unknown state \"" + std::string(stateName) +
                             "\" (Play ignored)");
        return;
    }
    // Playing a state directly cuts off any fade. Events before the given start time in that pass
    // are not fired.
    transitioning_ = false;
    next_ = Playback{};
    Start(current_, it->second, std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f);
}

// Moves one playback forward and collects the events it passes. Current and next state both go
// through here, so during a fade the events of both are reported.
void AnimatorPlayback::Advance(Playback& playback, double deltaTime) {
    const Compiled::State& s = compiled_->states[playback.state];
    double length = s.length;
    if (!s.motions.empty()) {
        float weights[kMaxMotions];
        size_t n = std::min(s.motions.size(), kMaxMotions);
        BlendWeights(s.motions, values_[s.blendParameter].f, weights);
        // The length follows the blend: weights 0.75 and 0.25 on motions of 1 s and 2 s give 1.25
        // s. It is worked out anew on each advance, so changing the parameter changes the pace.
        length = 0;
        for (size_t i = 0; i < n; ++i) length += weights[i] * s.motions[i].length;
    }
    double prev = playback.time;
    // Seconds become passes: 0.1 s at speed 1 in a state of 0.5 s adds 0.2. The lower bound avoids
    // dividing by zero.
    double cur = prev + deltaTime * s.def->speed / std::max(length, 1e-6);
    bool loop = s.def->loop;
    if (loop && cur - prev > kMaxLoopsPerUpdate) {
        log::WarningOnce("animator-jump:" + compiled_->Name(), "AnimatorPlayback \"" + compiled_->Name() +
                                                                   "\": one update ran over more than 64 loops of \"" +
                                                                   s.def->name +
                                                                   "\"; the events of the extra loops are skipped");
        // Only the window for events is shortened; the playback time still moves the full
        // distance.
        prev = cur - kMaxLoopsPerUpdate;
    }
    bool fresh = playback.fresh;
    if (!s.events.empty()) {
        // Each k is one pass whose events lie at k + time. A state that does not loop has only
        // pass 0, so its events are not repeated when its time runs beyond 1.
        double firstLoop = loop ? std::floor(prev) : 0;
        double lastLoop = loop ? std::floor(cur) : 0;
        for (double k = firstLoop; k <= lastLoop; k += 1) {
            for (const Compiled::Event& e : s.events) {
                double at = k + e.time;
                // The start is excluded and the end included, so an event on the border of two
                // updates fires once. From 1.9 to 2.3, an event at 0.25 is tested at 1.25 and
                // 2.25, and only the second fires.
                bool passed = (at > prev || (fresh && at >= prev)) && at <= cur;
                if (!passed) continue;
                const AnimationEventDef& d = *e.def;
                events_.push_back({s.def->name, d.operation, d.parameterKind, d.stringParameter, d.floatParameter,
                                   d.intParameter, e.time});
            }
        }
    }
    // The unshortened start is stored, because ExitTimeHolds looks at the whole step of this
    // advance.
    playback.prevTime = playback.time;
    playback.time = cur;
    playback.fresh = false;
}

// All conditions must hold, and an empty list does. Triggers are only read here; Take clears them,
// so a transition held back by its exit time does not use them up.
bool AnimatorPlayback::ConditionsHold(int transition) const {
    for (const Compiled::Condition& c : compiled_->transitions[transition].conditions) {
        const Value& v = values_[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::True:
            case AnimatorConditionMode::Trigger: ok = v.b; break;
            case AnimatorConditionMode::False: ok = !v.b; break;
            case AnimatorConditionMode::Greater:
            case AnimatorConditionMode::Less:
            case AnimatorConditionMode::Equals:
            case AnimatorConditionMode::NotEqual: {
                bool isInt = compiled_->controller->parameters[c.parameter].type == AnimatorParameterType::Int;
                double value = isInt ? v.i : v.f;
                // Int parameters are compared with a rounded threshold: 2.6 acts as 3, so an
                // equals condition can match a whole number.
                double threshold = isInt ? std::round(c.threshold) : c.threshold;
                if (c.mode == AnimatorConditionMode::Greater) ok = value > threshold;
                else if (c.mode == AnimatorConditionMode::Less) ok = value < threshold;
                else if (c.mode == AnimatorConditionMode::Equals) ok = value == threshold;
                else ok = value != threshold;
                break;
            }
        }
        if (!ok) return false;
    }
    return true;
}

bool AnimatorPlayback::ExitTimeHolds(int transition, const Playback& playback) const {
    const AnimatorTransitionDef& def = *compiled_->transitions[transition].def;
    if (!def.hasExitTime) return true;
    double exit = def.exitTime;
    // Without looping, the exit time keeps holding once reached, so conditions that come true
    // later can still start the transition.
    if (!compiled_->states[playback.state].def->loop) return playback.time >= exit;
    // A looping state offers its exit time once per loop: the first exitTime + k after the last
    // advance's start must have been reached by its end.
    double prev = playback.prevTime, cur = playback.time;
    if (cur < exit) return false;
    // With exit time 0.75 and a step from 1.5 to 1.8, the next exit point is 0.75 + 0 + 1 = 1.75,
    // which was reached. A step starting exactly at 1.75 looks for 2.75, so one exit point is not
    // offered twice.
    double at = prev < exit ? exit : exit + std::floor(prev - exit) + 1;
    return at <= cur;
}

void AnimatorPlayback::Take(int transition) {
    const Compiled::Transition& t = compiled_->transitions[transition];
    // Clears only the triggers this transition asked for; others stay set for later transitions.
    for (const Compiled::Condition& c : t.conditions)
        if (compiled_->controller->parameters[c.parameter].type == AnimatorParameterType::Trigger)
            values_[c.parameter].b = false;
    // Without a duration the target replaces the current state at once, and a running fade is
    // dropped.
    if (t.def->duration <= 0) {
        transitioning_ = false;
        next_ = Playback{};
        Start(current_, t.to, 0);
        return;
    }
    // When a fade is interrupted, its incoming state becomes the outgoing one and the older state
    // is dropped, since only two playbacks are kept.
    if (transitioning_) current_ = next_;
    Start(next_, t.to, 0);
    transitioning_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = t.def->duration;
}

void AnimatorPlayback::EvaluateTransitions() {
    int active = transitioning_ ? next_.state : current_.state;
    // During a fade the incoming state counts as the active one. This reference is not used after
    // Take, which overwrites the playbacks.
    const Playback& activePlayback = transitioning_ ? next_ : current_;
    // Any-state transitions come before the state's own and can also interrupt a fade.
    for (int t : compiled_->anyTransitions) {
        const Compiled::Transition& tr = compiled_->transitions[t];
        // Without this, a condition that stays true would restart the same state on every update.
        if (tr.to == active && !tr.def->canTransitionToSelf) continue;
        if (ConditionsHold(t) && ExitTimeHolds(t, activePlayback)) {
            Take(t);
            return;
        }
    }
    // The state's own transitions wait until the fade has ended.
    if (transitioning_) return;
    for (int t : compiled_->transitionsFrom[current_.state]) {
        if (ExitTimeHolds(t, current_) && ConditionsHold(t)) {
            Take(t);
            return;
        }
    }
}

void AnimatorPlayback::Update(float deltaTime) {
    // Events last for one update only, so they have to be read before the next call.
    events_.clear();
    if (current_.state < 0) return;
    // A negative, zero or non-finite step counts as no time, but transitions are still checked, so
    // a parameter change takes effect.
    double dt = (std::isfinite(deltaTime) && deltaTime > 0) ? static_cast<double>(deltaTime) * speed_ : 0.0;
    Advance(current_, dt);
    if (transitioning_) {
        Advance(next_, dt);
        // The fade runs on the same scaled time as the states, so at speed 2 a fade of 0.4 s takes
        // 0.2 s.
        fadeElapsed_ += dt;
        if (fadeElapsed_ >= fadeDuration_) {
            // Done before the transition check, so the state that has just become current can
            // already leave through its own transitions in this update.
            current_ = next_;
            next_ = Playback{};
            transitioning_ = false;
        }
    }
    // Comes after the advance, so a newly entered state is shown at its start and first moves on
    // the next update.
    EvaluateTransitions();
}

void AnimatorPlayback::AppendState(std::vector<PoseSample>& out, const Playback& playback, float weight) const {
    if (weight <= 0) return;
    const Compiled::State& s = compiled_->states[playback.state];
    double t = playback.time;
    // A looping state uses the fraction, 2.25 giving 0.25, while others hold at 1 after their end.
    float nt = s.def->loop ? static_cast<float>(t - std::floor(t)) : static_cast<float>(std::min(t, 1.0));
    if (s.motions.empty()) {
        out.push_back({s.def->name, s.def->clip, nt, weight});
        return;
    }
    float weights[kMaxMotions];
    size_t n = std::min(s.motions.size(), kMaxMotions);
    BlendWeights(s.motions, values_[s.blendParameter].f, weights);
    // The fade weight is shared out among the motions: 0.5 times a blend weight of 0.25 gives
    // 0.125. Motions without weight are left out.
    for (size_t i = 0; i < n; ++i)
        if (weights[i] > 0) out.push_back({s.def->name, *s.motions[i].clip, nt, weight * weights[i]});
}

void AnimatorPlayback::SamplePose(std::vector<PoseSample>& out) const {
    out.clear();
    if (current_.state < 0) return;
    if (!transitioning_) {
        AppendState(out, current_, 1);
        return;
    }
    // Take starts a fade only with a positive duration, so the divisor is not zero. At 0.1 s of
    // 0.4 s, f is 0.25 and the outgoing state keeps 0.75.
    float f = static_cast<float>(std::clamp(fadeElapsed_ / fadeDuration_, 0.0, 1.0));
    AppendState(out, current_, 1 - f);
    AppendState(out, next_, f);
}

// Creates a new vector on each call; the overload above lets a caller reuse one from frame to
// frame.
std::vector<PoseSample> AnimatorPlayback::SamplePose() const {
    std::vector<PoseSample> out;
    SamplePose(out);
    return out;
}

}  // namespace engine
