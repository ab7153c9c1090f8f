// Components used by the engine-core tests, recording what happened to them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/field_codec.h"
#include "platform/core/world.h"

namespace core_test {

// Being a static inside an inline function, the list is one object for all sources that include
// this header. It keeps growing until a test clears it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Hooks that run once or rarely are journaled by name, which records their order; the per-frame
// ones only count, so they don't flood the journal.
class Recorder : public engine::Component {
public:
    // Read when a hook runs, so a later change affects only later entries.
    std::string label = "r";
    int ticks = 0, fixedTicks = 0;
    // A start value the tests never send, which tells "not called yet" from a received 0.
    float lastValue = -1;
    int calls = 0;
    engine::Ref<engine::GameObject> other;
    engine::Ref<engine::Transform> otherTransform;
    std::vector<engine::Ref<Recorder>> peers;
    float speed = 0;
    engine::Color tint;
    engine::Vec3 offset;
    std::vector<int> numbers;
    bool flag = false;

    void Awake() override { Journal().push_back(label + ".Awake"); }
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }
    void Start() override { Journal().push_back(label + ".Start"); }
    void FixedUpdate() override { ++fixedTicks; }
    void Update() override { ++ticks; }
    void OnDisable() override { Journal().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
    void OnApplicationQuit() override { Journal().push_back(label + ".OnApplicationQuit"); }
    void Ping() { ++calls; }
    void SetValue(float v) { lastValue = v; }
};

// The names given here are those that scene files and calls by name use; a member left out, such
// as ticks, can't be set from a scene. Fixtures call this before every test, so registering the
// type again has to be harmless.
inline void RegisterTestTypes() {
    engine::Registry::Get()
        .Type<Recorder>("Recorder")
        .Field("label", &Recorder::label)
        .Field("other", &Recorder::other)
        .Field("otherTransform", &Recorder::otherTransform)
        .Field("peers", &Recorder::peers)
        .Field("speed", &Recorder::speed)
        .Field("tint", &Recorder::tint)
        .Field("offset", &Recorder::offset)
        .Field("numbers", &Recorder::numbers)
        .Field("flag", &Recorder::flag)
        .Op("Ping", &Recorder::Ping)
        .Op("SetValue", &Recorder::SetValue);
}

}  // namespace core_test
