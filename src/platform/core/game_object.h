// GameObject: a scene object with a name, tag, layer, active flag, a transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace engine {

struct SourceNode;

class GameObject : public Object {
public:
    explicit GameObject(World& world, std::string name = "GameObject");
    ~GameObject() override;

    World& world() const { return *world_; }
    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // Adds a component of type T (default-constructed); its creation hook runs at once when the
    // object is active in the hierarchy.
    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_->children())
            if (T* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // "Root/Child/Leaf", for messages that name an object.
    std::string Path() const;

    // Where this object came from in content, so it can be cloned (null for objects built in code).
    const std::shared_ptr<const SourceNode>& source() const { return source_; }
    void SetSource(std::shared_ptr<const SourceNode> s) { source_ = std::move(s); }

    bool isPrototype() const { return prototype_; }

private:
    friend class World;
    friend class Transform;
    Component* Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || activeInHierarchy_)
            for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_->children()) ch->gameObject().CollectInChildren<T>(out, includeInactive);
    }

    World* world_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool prototype_ = false;
    bool dontDestroyOnLoad_ = false;
    size_t slot_ = static_cast<size_t>(-1);
    std::shared_ptr<const SourceNode> source_;
};

}  // namespace engine
