// Component: a behaviour attached to a scene object. The world calls the lifecycle hooks in the
// engine's order (creation, enable, first frame, physics step, frame tick, late tick, contacts,
// disable, destroy, quit). Components keep public fields that content sets through the registry.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
class World;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its scene object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // The registered type name ("" until the registry has named it).
    const std::string& TypeName() const { return typeName_; }

    // Lifecycle hooks (all optional).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(Collision&) {}
    virtual void OnCollisionExit(Collision&) {}
    // Engine-side components (colliders, renderers...) hear about activation changes here even
    // when they are not behaviours with enable/disable semantics of their own.
    virtual void OnActiveChanged(bool /*activeInHierarchy*/) {}

    // Starts a sequence routine hosted by this component; it runs at once until its first wait.
    // Returns an empty id when the routine finished without waiting or could not start (an
    // inactive host starts nothing).
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    // Stops every sequence routine hosted by this component.
    void StopAllCoroutines();

    bool awakeCalled() const { return awakeCalled_; }

protected:
    // Components that never use the per-frame hooks (data holders: transforms, colliders,
    // renderers...) clear this in their constructor, so the frame loop skips them.
    bool ticks_ = true;

public:
    bool startCalled() const { return startCalled_; }

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool awakeCalled_ = false;
    bool startCalled_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    size_t slot_ = static_cast<size_t>(-1);
    size_t tickSlot_ = static_cast<size_t>(-1);
};

}  // namespace engine
