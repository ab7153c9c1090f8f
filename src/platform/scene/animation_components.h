// Animation on scene objects: the Animator (a state machine from content/animation/<name>.json
// driven by named float, bool, int and trigger parameters; its clip events call an operation
// by name on the object's components), the aiming Rig (a blend weight 0..1) and the ClipPlayer
// (named clips, each with its own playback speed).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/clip_player.h"
#include "platform/core/game_object.h"

namespace engine {

class AnimatorPlayback;

class Animator : public Component {
public:
    Animator();
    ~Animator() override;
    std::string controller = "character";  // content/animation/<controller>.json
    float speed = 1;

    void SetFloat(const std::string& name, float v);
    void SetBool(const std::string& name, bool v);
    void SetInteger(const std::string& name, int v);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    float GetFloat(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    void Play(const std::string& state, float normalizedTime = 0);
    std::string CurrentState() const;
    float CurrentNormalizedTime() const;
    // States with their blend weights, for drawing a pose.
    struct PoseLayer {
        std::string state, clip;
        float normalizedTime = 0, weight = 0;
    };
    std::vector<PoseLayer> Pose() const;
    float rigWeight() const;

    void Awake() override;
    // Advances the state machine and delivers its events (called by the animation system).
    void Advance(float dt);

private:
    std::unique_ptr<AnimatorPlayback> playback_;
    bool loaded_ = false;
    void EnsureLoaded();
};

// Animation-rigging layer: the aiming pose blended in by weight.
class Rig : public Component {
public:
    Rig() { ticks_ = false; }
    float weight = 0;
    // The aimed arm points along this object's forward (straight ahead of the figure when absent).
    Ref<Transform> aim;
};

struct ClipInfo {
    std::string name;
    float length = 1;
    float speed = 1;
    bool loop = true;
    std::vector<ClipTrack> tracks;
};

// Named clips, each with its own playback speed. With a `table` (content/animation/<table>.json,
// the clip table format of platform/animation/clip_player.h) the clips take their lengths, looping
// and tracks from it: while a clip plays, its tracks turn the objects below this one.
class ClipPlayer : public Component {
public:
    std::vector<std::string> clips;  // content-set names, each 1 s long at speed 1 unless the table says
    std::string table;
    bool playAutomatically = false;
    void Play(const std::string& name);
    void Stop();
    bool IsPlaying(const std::string& name = "") const;
    // Playback speed of a named clip.
    void SetSpeed(const std::string& name, float speed);
    float GetSpeed(const std::string& name) const;
    const std::string& current() const { return current_; }
    float time() const { return time_; }
    void Awake() override;
    void Update() override;

private:
    struct Target {
        Ref<Transform> transform;
        Quat rest;
    };
    void ApplyTracks();
    std::vector<ClipInfo> infos_;
    std::map<std::string, Target> targets_;  // by track path
    ClipInfo* Find(const std::string& name);
    const ClipInfo* Find(const std::string& name) const;
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
};

void RegisterAnimationComponents();

}  // namespace engine
