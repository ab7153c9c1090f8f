/*
 * Plays animation on scene objects in two separate ways. An Animator wraps a playback of a shared
 * controller: the setters feed it parameters, and a world system advances it each frame, after
 * which its clip events go out as messages to the object. A ClipPlayer runs one named clip at a
 * time from its own Update and turns child transforms relative to the rotations recorded in Awake.
 * Controllers and clip tables are cached by resolved path for the life of the process, so a file
 * edited later is not read again.
 */
#include "platform/scene/animation_components.h"

#include <map>

#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/clip_player.h"
#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace engine {

namespace {

// Controllers are shared by every animator that names them.
std::shared_ptr<const AnimatorController> LoadController(World& w, const std::string& name) {
    // Keyed by the resolved path, not the name, so the same name under another content folder gets
    // its own entry.
    static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
    std::string path = w.resources().Resolve("animation/" + name + ".json");
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    AnimatorControllerLoad load = LoadAnimatorController(path);
    auto c = std::make_shared<const AnimatorController>(std::move(load.controller));
    cache[path] = c;
    return c;
}

// Advances every animator after the frame tick and delivers their events.
class AnimationSystem : public WorldSystem {
public:
    // The system adds itself to the world and removes itself when destroyed, so the world must
    // outlive it.
    explicit AnimationSystem(World& w) : world_(w) { w.AddSystem(this); }
    ~AnimationSystem() override { world_.RemoveSystem(this); }
    void OnFrame(World& w, float dt) override {
        // An animator is left alone until its Start has been called, and while it is disabled its
        // time stands still.
        for (Animator* a : w.FindObjectsOfType<Animator>())
            if (a->enabled() && a->startCalled()) a->Advance(dt);
    }

private:
    World& world_;
};

}  // namespace

class AnimatorPlaybackHolder;

// An Animator does not tick by itself: AnimationSystem calls Advance, which keeps animation after
// the frame tick.
Animator::Animator() { ticks_ = false; }
// Defined here because the unique_ptr needs the complete AnimatorPlayback type to delete it, and
// the header only declares it.
Animator::~Animator() = default;

void Animator::Awake() {
    EnsureLoaded();
    // The result is dropped on purpose: the request is made so that the world has an
    // AnimationSystem, without which no frame would call Advance.
    world().Service<AnimationSystem>();
}

// Creates the playback once, on first need. The setters and Play call it too, so they work before
// Awake has run. Changing `controller` after that has no effect on this animator.
void Animator::EnsureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    playback_ = std::make_unique<AnimatorPlayback>(LoadController(world(), controller));
}

void Animator::SetFloat(const std::string& n, float v) {
    EnsureLoaded();
    playback_->SetFloat(n, v);
}
void Animator::SetBool(const std::string& n, bool v) {
    EnsureLoaded();
    playback_->SetBool(n, v);
}
void Animator::SetInteger(const std::string& n, int v) {
    EnsureLoaded();
    playback_->SetInt(n, v);
}
void Animator::SetTrigger(const std::string& n) {
    EnsureLoaded();
    playback_->SetTrigger(n);
}
void Animator::ResetTrigger(const std::string& n) {
    EnsureLoaded();
    playback_->ResetTrigger(n);
}
// The getters are const and do not load anything: before the playback exists they answer 0, false
// or an empty name.
float Animator::GetFloat(const std::string& n) const { return playback_ ? playback_->GetFloat(n) : 0.f; }
bool Animator::GetBool(const std::string& n) const { return playback_ && playback_->GetBool(n); }
int Animator::GetInteger(const std::string& n) const { return playback_ ? playback_->GetInt(n) : 0; }
void Animator::Play(const std::string& state, float t) {
    EnsureLoaded();
    playback_->Play(state, t);
}
std::string Animator::CurrentState() const { return playback_ ? std::string(playback_->CurrentStateName()) : ""; }
float Animator::CurrentNormalizedTime() const { return playback_ ? playback_->CurrentNormalizedTime() : 0.f; }
float Animator::rigWeight() const {
    // A Rig component found on this object or below it takes precedence over the weight computed
    // by the state machine.
    if (const Rig* rig = gameObject().GetComponentInChildren<Rig>(true)) return rig->weight;
    return playback_ ? playback_->RigWeight() : 0.f;
}

std::vector<Animator::PoseLayer> Animator::Pose() const {
    std::vector<PoseLayer> out;
    if (!playback_) return out;
    // The names are copied into strings, so the returned layers do not depend on the playback
    // staying unchanged.
    for (const PoseSample& s : playback_->SamplePose())
        out.push_back({std::string(s.state), std::string(s.clip), s.normalizedTime, s.weight});
    return out;
}

void Animator::Advance(float dt) {
    EnsureLoaded();
    // Passed on every time, so a change to the public `speed` field counts from the next advance.
    playback_->SetSpeed(speed);
    playback_->Update(dt);
    // Copy: an event's operation may change this animator.
    std::vector<AnimationEvent> events = playback_->Events();
    // An event's operation may destroy this object. The reference is tested before each message,
    // and once it is empty the function returns without touching any member again.
    Ref<GameObject> self(&gameObject());
    for (const AnimationEvent& e : events) {
        if (!self) return;
        // Stays a default Value for an event without a parameter.
        Value arg;
        switch (e.parameterKind) {
            case AnimationEventParameter::None: break;
            case AnimationEventParameter::String: arg = Value::String(e.stringParameter); break;
            case AnimationEventParameter::Float: arg = Value::Float(e.floatParameter); break;
            case AnimationEventParameter::Int: arg = Value::Int(e.intParameter); break;
        }
        world().SendMessage(*self, e.operation, arg);
    }
}

// --- ClipPlayer ----------------------------------------------------------------------------

namespace {

// Clip tables are shared by every clip player that names them (parsed once per file).
const std::vector<ClipDef>& LoadClipTableFor(World& w, const std::string& name) {
    // The function returns a reference into this map. That is sound because adding entries to a
    // std::map does not move the existing ones.
    static std::map<std::string, std::vector<ClipDef>> cache;
    std::string path = w.resources().Resolve("animation/" + name + ".json");
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    return cache[path] = LoadClipTable(path).clips;
}

}  // namespace

// Rebuilds the clip list from `clips` and resolves the tracks to transforms. A clip missing from
// the table is still added with the defaults (1 s, speed 1, looping), so it can be played but
// turns nothing.
void ClipPlayer::Awake() {
    infos_.clear();
    targets_.clear();
    // Null means that no table was named, in which case missing definitions are normal and give no
    // warning.
    const std::vector<ClipDef>* defs = table.empty() ? nullptr : &LoadClipTableFor(world(), table);
    for (auto& n : clips) {
        ClipInfo info{n, 1, 1, true, {}};
        const ClipDef* def = nullptr;
        // The search does not stop at a match, so the last definition wins if a table repeats a
        // name.
        if (defs)
            for (const ClipDef& d : *defs)
                if (d.name == n) def = &d;
        if (defs && !def)
            log::WarningOnce(
                "clip-table:" + gameObject().Path() + n,
                gameObject().Path() + ": the clip \"" + n + "\" is not in the clip table \"" + table + "\"");
        if (def) {
            info.length = def->length;
            info.speed = def->speed;
            info.loop = def->loop;
            info.tracks = def->tracks;
            for (const ClipTrack& t : def->tracks) {
                // Clips that turn the same object share one target, so its rest rotation is
                // recorded once.
                if (targets_.count(t.path)) continue;
                Transform* target = transform().Find(t.path);
                if (!target) {
                    log::WarningOnce("clip-track:" + gameObject().Path() + t.path,
                                     gameObject().Path() + ": clip \"" + n + "\" turns \"" + t.path +
                                         "\", which is not below this object; the track is ignored");
                    continue;
                }
                // The rotation at this moment becomes the rest pose that track angles are added
                // to.
                targets_[t.path] = {Ref<Transform>(target), target->localRotation()};
            }
        }
        infos_.push_back(std::move(info));
    }
    if (playAutomatically && !infos_.empty()) Play(infos_[0].name);
}

// Sets each rotation from the rest pose and the sampled angles, not from the current rotation, so
// repeated frames do not accumulate. Tracks whose target was not found in Awake, or is gone since,
// are skipped.
void ClipPlayer::ApplyTracks() {
    const ClipInfo* i = Find(current_);
    if (!i) return;
    for (const ClipTrack& t : i->tracks) {
        auto it = targets_.find(t.path);
        if (it == targets_.end()) continue;
        if (Transform* target = it->second.transform.Get())
            target->SetLocalRotation(it->second.rest * Quat::Euler(SampleTrack(t, time_, i->length, i->loop)));
    }
}

ClipInfo* ClipPlayer::Find(const std::string& name) {
    for (auto& i : infos_)
        if (i.name == name) return &i;
    return nullptr;
}
const ClipInfo* ClipPlayer::Find(const std::string& name) const {
    for (auto& i : infos_)
        if (i.name == name) return &i;
    return nullptr;
}

// Starts the clip from time 0, even if it is already playing. An unknown name warns and leaves the
// current clip running.
void ClipPlayer::Play(const std::string& name) {
    if (!Find(name)) {
        log::WarningOnce("clip:" + gameObject().Path() + name,
                         "The clip \"" + name + "\" is not on the clip player of " + gameObject().Path());
        return;
    }
    current_ = name;
    time_ = 0;
    playing_ = true;
}

// Keeps the time and the turned objects as they are; nothing returns to the rest pose.
void ClipPlayer::Stop() { playing_ = false; }

// An empty name asks whether any clip is playing.
bool ClipPlayer::IsPlaying(const std::string& name) const { return playing_ && (name.empty() || name == current_); }

void ClipPlayer::SetSpeed(const std::string& name, float s) {
    if (ClipInfo* i = Find(name)) i->speed = s;
    else {
        // An unknown name gets an entry of its own, 1 s long and looping, so the speed is
        // remembered and the name becomes playable.
        infos_.push_back({name, 1, s, true});
    }
}

float ClipPlayer::GetSpeed(const std::string& name) const {
    const ClipInfo* i = Find(name);
    return i ? i->speed : 1.f;
}

void ClipPlayer::Update() {
    if (!playing_) return;
    const ClipInfo* i = Find(current_);
    if (!i) return;
    // With length 1 and speed 2, a step of 0.1 s from time 0.9 gives 1.1: a looping clip goes on
    // at 0.1, while a non-looping one is held at 1 and stops.
    time_ += world().time().deltaTime * i->speed;
    if (time_ >= i->length) {
        if (i->loop) time_ = std::fmod(time_, i->length);
        else {
            time_ = i->length;
            playing_ = false;
        }
    }
    // Runs in the frame where a clip ends as well, so the objects finish exactly on its last pose.
    ApplyTracks();
}

// The strings are the field names under which the registry knows these members; renaming one
// breaks the content that uses it.
void RegisterAnimationComponents() {
    auto& r = Registry::Get();
    r.Type<Animator>("Animator").Field("controller", &Animator::controller).Field("speed", &Animator::speed);
    r.Type<Rig>("Rig").Field("weight", &Rig::weight).Field("aim", &Rig::aim);
    r.Type<ClipPlayer>("ClipPlayer")
        .Field("clips", &ClipPlayer::clips)
        .Field("table", &ClipPlayer::table)
        .Field("playAutomatically", &ClipPlayer::playAutomatically);
}

}  // namespace engine
