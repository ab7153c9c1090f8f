// Reading field values from scene JSON: one codec per field type, used by the registry.
// References to objects and components are resolved after every object of the file exists.
//
// This header brings the JSON parser with it: the files that declare fields (the Register*.cpp
// files, the engine's component registrations) and the codecs' own .cpp files include it. Other
// headers declare their codecs with field_codec_fwd.h only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/math.h"
#include "platform/core/field_codec_fwd.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/json/json_number.h"

namespace engine {

// Finds the object a reference path names: "/Root/Child" from the scene's roots, "./A/B" below
// the current object, "../A" from its parent, "~/A" below the instantiation root, "~" the root.
GameObject* ResolveObjectPath(World& world, const std::string& path, GameObject* self, GameObject* root);
// A stored template's prototype object (kept inactive, never ticked), loaded on first use.
GameObject* ResolveTemplate(World& world, const std::string& name, std::string& error);
std::string JsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
    static std::string TypeName() { return "bool"; }
    static bool Read(const Json& j, bool& out, LoadContext& ctx) {
        if (!j.is_boolean()) return ctx.Error("expected bool, found " + JsonTypeName(j));
        out = j.get<bool>();
        return true;
    }
};

template <>
struct FieldCodec<int> {
    static std::string TypeName() { return "int"; }
    static bool Read(const Json& j, int& out, LoadContext& ctx) {
        if (!j.is_number_integer()) return ctx.Error("expected int, found " + JsonTypeName(j));
        if (!JsonToInt32(j, out)) return ctx.Error("int out of 32-bit range: " + j.dump());
        return true;
    }
};

template <>
struct FieldCodec<float> {
    static std::string TypeName() { return "float"; }
    static bool Read(const Json& j, float& out, LoadContext& ctx) {
        if (!j.is_number()) return ctx.Error("expected number, found " + JsonTypeName(j));
        if (!JsonToFloat(j, out)) return ctx.Error("expected a number within the float range, found " + j.dump());
        return true;
    }
};

template <>
struct FieldCodec<double> {
    static std::string TypeName() { return "double"; }
    static bool Read(const Json& j, double& out, LoadContext& ctx) {
        if (!j.is_number()) return ctx.Error("expected number, found " + JsonTypeName(j));
        out = j.get<double>();
        return true;
    }
};

// {"key": "main.start"} in place of a string: the text of that key in the content's string table
// (text/strings.json), in the language scenes are built in. An unknown key is an error (the
// key itself is shown).
bool ReadTextKey(const Json& j, std::string& out, LoadContext& ctx);

template <>
struct FieldCodec<std::string> {
    static std::string TypeName() { return "string"; }
    static bool Read(const Json& j, std::string& out, LoadContext& ctx) {
        if (j.is_object()) return ReadTextKey(j, out, ctx);
        if (!j.is_string()) return ctx.Error("expected string, found " + JsonTypeName(j));
        out = j.get<std::string>();
        return true;
    }
};

bool ReadFloats(const Json& j, float* out, int n, const char* what, LoadContext& ctx);

template <>
struct FieldCodec<Vec2> {
    static std::string TypeName() { return "vector2"; }
    static bool Read(const Json& j, Vec2& out, LoadContext& ctx) { return ReadFloats(j, &out.x, 2, "[x, y]", ctx); }
};
template <>
struct FieldCodec<Vec3> {
    static std::string TypeName() { return "vector3"; }
    static bool Read(const Json& j, Vec3& out, LoadContext& ctx) { return ReadFloats(j, &out.x, 3, "[x, y, z]", ctx); }
};
template <>
struct FieldCodec<Color> {
    static std::string TypeName() { return "colour"; }
    static bool Read(const Json& j, Color& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Quat> {
    static std::string TypeName() { return "rotation (Euler degrees)"; }
    static bool Read(const Json& j, Quat& out, LoadContext& ctx) {
        Vec3 e;
        if (!ReadFloats(j, &e.x, 3, "[x, y, z] Euler degrees", ctx)) return false;
        out = Quat::Euler(e);
        return true;
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string TypeName() { return "enum " + EnumNames<E>::Name(); }
    static bool Read(const Json& j, E& out, LoadContext& ctx) {
        if (j.is_number_integer()) {
            int v = 0;
            if (!JsonToInt32(j, v)) return ctx.Error("no value " + j.dump() + " in " + TypeName());
            for (auto& [n, val] : EnumNames<E>::Table())
                if (val == v) {
                    out = static_cast<E>(v);
                    return true;
                }
            return ctx.Error("no value " + std::to_string(v) + " in " + TypeName());
        }
        if (j.is_string()) {
            auto s = j.get<std::string>();
            for (auto& [n, val] : EnumNames<E>::Table())
                if (n == s) {
                    out = static_cast<E>(val);
                    return true;
                }
            std::string names;
            for (auto& [n, val] : EnumNames<E>::Table()) names += (names.empty() ? "" : ", ") + n;
            return ctx.Error("unknown " + TypeName() + " value \"" + s + "\" (expected one of " + names + ")");
        }
        return ctx.Error("expected " + TypeName() + " name, found " + JsonTypeName(j));
    }
};

// Object and component references: {"ref": "/Path/To/Object"} (optionally "component": "Type"
// to pick a component by registered type), {"template": "name"} for a stored template, or null.
bool ReadRefTarget(const Json& j, LoadContext& ctx,
                   std::function<bool(GameObject*, const std::string& component)> assign, const std::string& expected);
bool ComponentMatchesName(const Component& c, const std::string& typeName);

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static std::string TypeName() {
        if constexpr (std::is_same_v<T, GameObject>) return "scene object reference";
        else if constexpr (std::is_same_v<T, Transform>) return "transform reference";
        else return "component reference";
    }
    static bool Read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        out.Reset();
        Ref<T>* slot = &out;
        return ReadRefTarget(
            j, ctx,
            [slot](GameObject* go, const std::string& component) -> bool {
                if (!go) return false;
                if constexpr (std::is_same_v<T, GameObject>) {
                    *slot = Ref<GameObject>(go);
                    return true;
                } else if constexpr (std::is_same_v<T, Transform>) {
                    *slot = Ref<Transform>(&go->transform());
                    return true;
                } else {
                    for (auto& c : go->components()) {
                        auto* t = dynamic_cast<T*>(c.get());
                        if (t && (component.empty() || ComponentMatchesName(*c, component))) {
                            *slot = Ref<T>(t);
                            return true;
                        }
                    }
                    return false;
                }
            },
            TypeName());
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string TypeName() { return std::string("array of ").append(FieldCodec<T>::TypeName()); }
    static bool Read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
        // Appended rather than "literal" + std::string&&, which GCC 12 misreports (-Warray-bounds).
        if (!j.is_array())
            return ctx.Error(std::string("expected ").append(TypeName()).append(", found ").append(JsonTypeName(j)));
        out.clear();
        out.resize(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope s(ctx, std::to_string(i));
            ok = FieldCodec<T>::Read(j[i], out[i], ctx) && ok;
        }
        return ok;
    }
};

// Shared resources (materials, textures, clips, ...) by name: any type with a static kKind and
// registered with the resource store.
std::shared_ptr<void> LoadResourceByName(World& world, const std::string& kind, const std::string& name,
                                         std::string& error);

template <class R>
struct FieldCodec<std::shared_ptr<R>, std::void_t<decltype(R::kKind)>> {
    static std::string TypeName() { return std::string(R::kKind) + " name"; }
    static bool Read(const Json& j, std::shared_ptr<R>& out, LoadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (!j.is_string()) {
            std::string message = "expected ";
            message += TypeName();
            message += ", found ";
            message += JsonTypeName(j);
            return ctx.Error(message);
        }
        std::string err;
        auto p = LoadResourceByName(*ctx.world, R::kKind, j.get<std::string>(), err);
        if (!p) return ctx.Error(err);
        out = std::static_pointer_cast<R>(p);
        return true;
    }
};

}  // namespace engine
