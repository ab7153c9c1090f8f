// UiEvent: what a button click, a slider change or an input field's end of edit calls. Content
// names operations (registered with the core Registry) on target objects:
//
//   "onClick": [{"target": {"ref": "/GameManager"}, "operation": "OnTapToStart"},
//               {"target": {"ref": "/Audio"}, "component": "AudioManager",
//                "operation": "MuteToggle", "argument": false}]
//
//  - "target": the object whose components receive the call (default: the object that holds
//    the event); "component": only components of that registered type (default: every
//    component that has the operation, as a message to the object);
//  - "argument": bool, number, string, [x, y, z] or an object reference {"ref": ...}; without
//    one the call receives the event's own value (the slider's value, the field's text).
// Code adds listeners with AddListener. A call whose target is gone or has no such operation
// does nothing and logs one warning naming the UI object, the event and the operation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/field_codec_fwd.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace engine {

struct UiCall {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    bool hasArgument = false;
    Value argument;
};

class UiEvent {
public:
    std::vector<UiCall> calls;

    void AddListener(std::function<void(const Value&)> fn) { listeners_.push_back(std::move(fn)); }
    void AddListener(std::function<void()> fn) {
        listeners_.push_back([f = std::move(fn)](const Value&) { f(); });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }

    // Runs the content calls, then the code listeners. `source` names the UI element in
    // warnings, `eventName` the event ("onClick"). Returns how many receivers were called.
    int Invoke(Component& source, const char* eventName, const Value& eventValue = {});

private:
    std::vector<std::function<void(const Value&)>> listeners_;
};

template <>
struct FieldCodec<UiCall> {
    static std::string TypeName() { return "UI call {target, operation, argument}"; }
    static bool Read(const Json& j, UiCall& out, LoadContext& ctx);
};

template <>
struct FieldCodec<UiEvent> {
    static std::string TypeName() { return "array of UI calls"; }
    static bool Read(const Json& j, UiEvent& out, LoadContext& ctx);
};

}  // namespace engine
