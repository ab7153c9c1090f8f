/*
 * Keeps one TypeInfo per component type name, reachable by name or by C++ type, and runs
 * operations by name on components. Declare creates or resets an entry, which the type builder
 * then fills. Call goes from the component's dynamic type to its entry and up the base chain to
 * the operation, and SendMessage repeats that over one object's components.
 */
#include "platform/core/registry.h"

namespace engine {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // The type itself is searched before its bases, so a derived field hides a base field of the
    // same name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& o : t->ops)
            if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::Get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::Declare(std::string name, std::type_index t) {
    auto it = byName_.find(name);
    // An existing entry is reused in place, so base pointers held by derived types stay valid.
    if (it != byName_.end()) {
        // Declaring again (a second world in the same process) starts the type afresh.
        it->second->fields.clear();
        it->second->ops.clear();
        it->second->type = t;
        byType_[t] = it->second.get();
        return *it->second;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = t;
    TypeInfo* raw = info.get();
    byName_.emplace(std::move(name), std::move(info));
    byType_[t] = raw;
    return *raw;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

// typeid gives the exact class, so a component of an unregistered subclass gets null even when its
// base is registered.
const TypeInfo* Registry::TypeOf(const Component& c) const { return Find(std::type_index(typeid(c))); }

bool Registry::Call(Component& c, std::string_view op, const Value& arg) const {
    const TypeInfo* t = TypeOf(c);
    if (!t) return false;
    const OpInfo* o = t->FindOp(op);
    if (!o) return false;
    o->call(c, arg);
    return true;
}

int Registry::SendMessage(GameObject& go, std::string_view op, const Value& arg) const {
    int n = 0;
    // Collect first: the operation may add or remove components.
    std::vector<Ref<Component>> targets;
    for (auto& c : go.components())
        if (!c->IsDestroyPending()) targets.emplace_back(c.get());
    // A component destroyed by an earlier call reads as null and is skipped; one added during the
    // pass is not called.
    for (auto& r : targets)
        if (Component* c = r.Get())
            if (Call(*c, op, arg)) ++n;
    return n;
}

std::vector<std::string> Registry::TypeNames() const {
    std::vector<std::string> out;
    for (auto& [n, t] : byName_) out.push_back(n);
    return out;
}

}  // namespace engine
