/*
 * Builds scene objects around a transform that is their first component, and tells the world about
 * components attached later and changes of the active flag.
 */
#include "platform/core/game_object.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world) {
    // The transform is added directly rather than through Attach, so OnComponentAdded is not
    // called for it.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->typeName_ = "Transform";
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    if (raw->typeName_.empty())
        if (const TypeInfo* ti = Registry::Get().TypeOf(*raw)) raw->typeName_ = ti->name;
    // The object owns the component before the world is told, so code run from there can already
    // find it.
    components_.push_back(std::move(c));
    world_->OnComponentAdded(raw);
    return raw;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    world_->RefreshActive(this);
}

std::string GameObject::Path() const {
    std::string p = name;
    for (const Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

}  // namespace engine
