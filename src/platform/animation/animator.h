// AnimatorPlayback: plays one AnimatorController for one character. Parameters are set by name, Update
// advances the state machine by the frame time, and the events whose time was passed are read
// afterwards as a list (nothing is called from inside Update). Also carries the aiming rig's weight
// and samples the pose for the renderer. Headless by nature: it keeps parameters, states and event
// timing only; no skeleton, no scene.
//
// Depends on engine_base (logging) and animator_controller.h.
//
// Timing rules:
//  - At most one transition is taken per Update, after the playing states have advanced; the new
//    state starts at normalized time 0 and advances from the next Update on.
//  - "any" transitions are checked first, also during a cross-fade (they may interrupt it); a
//    state's own transitions only when no cross-fade runs. Within each group the content's order
//    decides. A transition's triggers are consumed when it is taken.
//  - An event fires exactly once for each pass of its state's time over the event's time, also
//    when one Update jumps over it; a looping state fires it again on every loop. An event at time
//    0 fires on the first Update after the state starts. During a cross-fade both states fire.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/animation/pose_sample.h"

namespace engine {

// An event that fired during the last Update.
struct AnimationEvent {
    std::string state;      // the state whose time passed the event
    std::string operation;  // the operation to call
    AnimationEventParameter parameterKind = AnimationEventParameter::None;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    float time = 0;  // the event's normalized time within the state
};

class AnimatorPlayback {
public:
    // An animator without a controller: every parameter is unknown, no state plays.
    AnimatorPlayback();
    // Shares `controller`; a controller that fails validation is logged and replaced by an empty one.
    explicit AnimatorPlayback(std::shared_ptr<const AnimatorController> controller);
    explicit AnimatorPlayback(AnimatorController controller);
    ~AnimatorPlayback();
    AnimatorPlayback(const AnimatorPlayback&);
    AnimatorPlayback& operator=(const AnimatorPlayback&);
    AnimatorPlayback(AnimatorPlayback&&) noexcept;
    AnimatorPlayback& operator=(AnimatorPlayback&&) noexcept;

    const AnimatorController& Controller() const;

    // Parameters. An unknown name or a name of another type is logged once and ignored (getters
    // then return 0 / false).
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInt(std::string_view name, int value);
    int GetInt(std::string_view name) const;
    void SetTrigger(std::string_view name);  // stays set until a transition consumes it
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Advances by `deltaTime` seconds (scaled by Speed); negative or non-finite times count as 0.
    void Update(float deltaTime);
    // Events fired by the last Update, in the order their times were passed.
    const std::vector<AnimationEvent>& Events() const { return events_; }

    // The playing state (the one fading out during a cross-fade); empty without states.
    std::string_view CurrentStateName() const;
    bool IsInState(std::string_view name) const { return !name.empty() && CurrentStateName() == name; }
    // Normalized time of the playing state: the integer part counts completed loops; a state that
    // does not loop keeps counting past 1 while it stays.
    float CurrentNormalizedTime() const;
    bool IsInTransition() const { return transitioning_; }
    // The state fading in during a cross-fade; empty otherwise.
    std::string_view NextStateName() const;

    // Jumps to a state at once (cancelling any cross-fade); unknown names are logged once.
    void Play(std::string_view stateName, float normalizedTime = 0);
    // Parameters back to their defaults, triggers unset, the default state from time 0.
    void Reset();

    // Playback speed factor of the whole controller, >= 0 (1 = authored speed).
    void SetSpeed(float speed);
    float Speed() const { return speed_; }

    // Weight of the aiming rig layer, clamped to 0..1.
    void SetRigWeight(float weight);
    float RigWeight() const { return rigWeight_; }

    // The clips that make up the current pose, with weights summing to 1 (empty without states).
    void SamplePose(std::vector<PoseSample>& out) const;
    std::vector<PoseSample> SamplePose() const;

    struct Compiled;

private:
    struct Playback {
        int state = -1;
        double time = 0;      // normalized, unbounded
        double prevTime = 0;  // time before the last advance
        bool fresh = true;    // no Update has advanced it yet: events at its start time fire
    };
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };

    int Lookup(std::string_view name, AnimatorParameterType type, const char* use) const;
    void Advance(Playback& playback, double deltaTime);
    void EvaluateTransitions();
    bool ConditionsHold(int transition) const;
    bool ExitTimeHolds(int transition, const Playback& playback) const;
    void Take(int transition);
    void Start(Playback& playback, int state, double time);
    void AppendState(std::vector<PoseSample>& out, const Playback& playback, float weight) const;

    std::shared_ptr<const Compiled> compiled_;
    std::vector<Value> values_;
    Playback current_;
    Playback next_;
    bool transitioning_ = false;
    double fadeElapsed_ = 0;
    double fadeDuration_ = 0;
    float speed_ = 1;
    float rigWeight_ = 0;
    std::vector<AnimationEvent> events_;
};

}  // namespace engine
