// The one reflection registry: each component type declares its content-settable fields and its
// operations that can be called by name. Scene files set fields through it; tween callbacks,
// timed calls, UI buttons and animation events call operations through it. Nothing else in the
// engine or the game parses field or operation names.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/field_codec_fwd.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace engine {

struct FieldInfo {
    std::string name;
    std::string typeName;
    // Reads a JSON value into the field; false with an error message in the context.
    std::function<bool(Component&, const Json&, LoadContext&)> read;
};

struct OpInfo {
    std::string name;
    std::function<void(Component&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<Component*(GameObject&)> add;  // null for abstract bases
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* FindField(std::string_view n) const;  // walks the base chain
    const OpInfo* FindOp(std::string_view n) const;        // walks the base chain
};

class Registry;

template <class T>
class TypeBuilder {
public:
    TypeBuilder(Registry& r, TypeInfo& info) : reg_(r), info_(info) {}

    template <class B>
    TypeBuilder& Base();

    // The member may belong to a base class of T. FieldCodec<F> must be complete here: the file
    // that declares fields includes field_codec.h (and the header of any codec of its own).
    template <class F, class C, class = std::enable_if_t<std::is_base_of_v<C, T>>>
    TypeBuilder& Field(std::string name, F C::*member) {
        FieldInfo fi;
        fi.name = std::move(name);
        fi.typeName = FieldCodec<F>::TypeName();
        fi.read = [member](Component& c, const Json& j, LoadContext& ctx) {
            return FieldCodec<F>::Read(j, static_cast<C&>(static_cast<T&>(c)).*member, ctx);
        };
        info_.fields.push_back(std::move(fi));
        return *this;
    }

    // Operations by name. Arguments are converted from the caller's Value.
    TypeBuilder& Op(std::string name, void (T::*fn)()) {
        return AddOp(std::move(name), [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); });
    }
    TypeBuilder& Op(std::string name, void (T::*fn)(float)) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.f); });
    }
    TypeBuilder& Op(std::string name, void (T::*fn)(int)) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.i); });
    }
    TypeBuilder& Op(std::string name, void (T::*fn)(bool)) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.b); });
    }
    TypeBuilder& Op(std::string name, void (T::*fn)(std::string)) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.s); });
    }
    TypeBuilder& Op(std::string name, void (T::*fn)(const Value&)) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v); });
    }
    TypeBuilder& Op(std::string name, void (T::*fn)(Object*)) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.obj.Get()); });
    }
    // A routine started by name runs as a sequence routine hosted by the component.
    TypeBuilder& Op(std::string name, Routine (T::*fn)()) {
        return AddOp(std::move(name),
                     [fn](Component& c, const Value&) { c.StartCoroutine((static_cast<T&>(c).*fn)()); });
    }
    TypeBuilder& Op(std::string name, std::function<void(T&, const Value&)> fn) {
        return AddOp(std::move(name), [fn](Component& c, const Value& v) { fn(static_cast<T&>(c), v); });
    }

private:
    TypeBuilder& AddOp(std::string name, std::function<void(Component&, const Value&)> fn) {
        info_.ops.push_back({std::move(name), std::move(fn)});
        return *this;
    }
    Registry& reg_;
    TypeInfo& info_;
};

class Registry {
public:
    // The process-wide registry.
    static Registry& Get();

    // Declares a component type; abstract types pass addable = false.
    template <class T>
    TypeBuilder<T> Type(std::string name, bool addable = true) {
        TypeInfo& info = Declare(std::move(name), typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            if (addable) info.add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        }
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return TypeBuilder<T>(*this, info);
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index t) const;
    // The most derived registered type of a component.
    const TypeInfo* TypeOf(const Component& c) const;
    // Calls the named operation on the component; false (and nothing happens) when the type has
    // no such operation.
    bool Call(Component& c, std::string_view op, const Value& arg = {}) const;
    // Calls the operation on every component of the object that has it (a message to the object).
    // Returns how many received it.
    int SendMessage(GameObject& go, std::string_view op, const Value& arg = {}) const;
    std::vector<std::string> TypeNames() const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

private:
    TypeInfo& Declare(std::string name, std::type_index t);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    info_.base = reg_.Find(typeid(B));
    return *this;
}

}  // namespace engine
