/*
 * Loads UI calls from JSON content and runs them when an event fires. Reading a call checks its
 * keys, records operation, component and argument, and leaves a deferred check that looks for the
 * operation on the target. In play, Invoke walks a copy of the calls, then a copy of the code
 * listeners, passing the call's own argument or the event's value, and adds up the receivers.
 * Malformed calls are load errors, while a call that reaches nothing only logs a warning.
 */
#include "platform/ui/ui_call.h"

#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// An empty `component` lets any component supply the operation; otherwise only those matching the
// name are asked.
bool HasOperation(GameObject& go, const std::string& component, const std::string& op) {
    for (auto& c : go.components()) {
        if (!component.empty() && !ComponentMatchesName(*c, component)) continue;
        const TypeInfo* t = Registry::Get().TypeOf(*c);
        if (t && t->FindOp(op)) return true;
    }
    return false;
}

bool ReadArgument(const Json& j, UiCall& out, LoadContext& ctx) {
    // Set up front and withdrawn again for null, so a null argument means the same as none and the
    // event's own value is passed.
    out.hasArgument = true;
    switch (j.type()) {
        case Json::value_t::boolean: out.argument = Value::Bool(j.get<bool>()); return true;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            int32_t v = 0;
            if (!JsonToInt32(j, v)) return ctx.Error("argument out of 32-bit range: " + j.dump());
            out.argument = Value::Int(v);
            return true;
        }
        case Json::value_t::number_float: {
            float f = 0;
            if (!JsonToFloat(j, f)) return ctx.Error("argument beyond the float range: " + j.dump());
            out.argument = Value::Float(f);
            return true;
        }
        case Json::value_t::string: out.argument = Value::String(j.get<std::string>()); return true;
        case Json::value_t::array: {
            Vec3 v;
            if (!ReadFloats(j, &v.x, 3, "[x, y, z]", ctx)) return false;
            out.argument = Value::Vector(v);
            return true;
        }
        case Json::value_t::object: {
            UiCall* slot = &out;
            // Stays a null object reference unless the callback below finds the target.
            slot->argument = Value::ObjectRef(nullptr);
            return ReadRefTarget(
                j, ctx,
                [slot](GameObject* go, const std::string& component) -> bool {
                    // False reports a reference that leads nowhere: no object, or an object
                    // without the named component.
                    if (!go) return false;
                    if (component.empty()) {
                        slot->argument = Value::ObjectRef(go);
                        return true;
                    }
                    // With several matching components, the first in the object's order is taken.
                    for (auto& c : go->components())
                        if (ComponentMatchesName(*c, component)) {
                            slot->argument = Value::ObjectRef(c.get());
                            return true;
                        }
                    return false;
                },
                "object reference");
        }
        case Json::value_t::null: out.hasArgument = false; return true;
        default: return ctx.Error("argument must be a bool, number, string, [x, y, z] or {\"ref\": ...}");
    }
}

}  // namespace

bool FieldCodec<UiCall>::Read(const Json& j, UiCall& out, LoadContext& ctx) {
    // Starting from a fresh call keeps no field of an earlier load when `out` is reused.
    out = UiCall{};
    if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
    // Unknown keys are errors, so a misspelt "argument" cannot quietly turn into a call with the
    // event's value.
    for (auto& [key, v] : j.items())
        if (key != "target" && key != "component" && key != "operation" && key != "argument") {
            LoadContext::Scope s(ctx, key);
            return ctx.Error("unknown key \"" + key + "\" (expected target, component, operation, argument)");
        }
    auto op = j.find("operation");
    if (op == j.end() || !op->is_string() || op->get<std::string>().empty()) {
        LoadContext::Scope s(ctx, "operation");
        return ctx.Error("a UI call needs \"operation\": the name of an operation");
    }
    out.operation = op->get<std::string>();
    if (auto c = j.find("component"); c != j.end()) {
        LoadContext::Scope s(ctx, "component");
        if (!c->is_string()) return ctx.Error("\"component\" must be a type name");
        out.component = c->get<std::string>();
        if (!Registry::Get().Has(out.component)) return ctx.Error("unknown component type \"" + out.component + "\"");
    }
    // A bad argument does not end the read: the target is still read and the check still queued,
    // so one load can report both errors.
    bool ok = true;
    if (auto a = j.find("argument"); a != j.end()) {
        LoadContext::Scope s(ctx, "argument");
        ok = ReadArgument(*a, out, ctx);
    }
    UiCall* slot = &out;
    if (auto t = j.find("target"); t != j.end() && !t->is_null()) {
        LoadContext::Scope s(ctx, "target");
        // Read stands before `&& ok` because the other order would skip it after a bad argument.
        ok = FieldCodec<Ref<GameObject>>::Read(*t, out.target, ctx) && ok;
    } else {
        // A missing target and a null one both mean the object being loaded.
        out.target = Ref<GameObject>(ctx.self);
    }
    // Once references are resolved, say early when nothing on the target has the operation
    // (the click would otherwise fail silently in play). Components added by code later can
    // still make it work, so this is a warning.
    std::string where = ctx.file + ": " + ctx.Pointer();
    // `slot` points into the caller's UiCall, which must keep its address until the deferred
    // checks have run. `where` is captured as text because the context's pointer moves on as
    // loading continues. A null target and prototypes are passed over.
    ctx.deferred.push_back([slot, where](LoadContext&) {
        GameObject* go = slot->target.Get();
        if (go && !go->isPrototype() && !HasOperation(*go, slot->component, slot->operation))
            log::WarningOnce(
                "ui-call-check:" + where + ":" + slot->operation,
                where + ": no component of " + go->Path() + " has the operation \"" + slot->operation + "\"");
    });
    return ok;
}

int UiEvent::Invoke(Component& source, const char* eventName, const Value& eventValue) {
    int n = 0;
    // A call can change this event or even destroy the element holding it: work from copies
    // and do not touch `this` or `source` after the first call.
    std::vector<UiCall> calls = this->calls;
    auto listeners = listeners_;
    std::string sourcePath = source.gameObject().Path();
    for (const UiCall& c : calls) {
        const Value& arg = c.hasArgument ? c.argument : eventValue;
        GameObject* go = c.target.Get();
        if (!go) {
            log::WarningOnce(
                "ui-call-target:" + sourcePath + ":" + eventName + ":" + c.operation,
                sourcePath + ": " + eventName + " calls \"" + c.operation + "\" on an object that is gone");
            // Only this call is dropped; later calls and the listeners still run.
            continue;
        }
        int got = 0;
        if (c.component.empty()) {
            got = Registry::Get().SendMessage(*go, c.operation, arg);
        } else {
            // The matches are collected as references before the first call, since an operation
            // may add or remove components while the list is being walked. Each is looked up again
            // just before its turn, so one destroyed by an earlier call is skipped.
            std::vector<Ref<Component>> targets;
            for (auto& comp : go->components())
                if (!comp->IsDestroyPending() && ComponentMatchesName(*comp, c.component))
                    targets.emplace_back(comp.get());
            for (auto& r : targets)
                if (Component* comp = r.Get())
                    if (Registry::Get().Call(*comp, c.operation, arg)) ++got;
        }
        if (got == 0)
            log::WarningOnce("ui-call-op:" + sourcePath + ":" + eventName + ":" + c.operation,
                             sourcePath + ": " + eventName + " calls \"" + c.operation + "\" but no component of " +
                                 go->Path() + (c.component.empty() ? "" : " (" + c.component + ")") + " has it");
        n += got;
    }
    for (auto& fn : listeners) {
        fn(eventValue);
        ++n;
    }
    // Counts receivers, not calls: one call reaching three components plus one listener gives 4.
    return n;
}

bool FieldCodec<UiEvent>::Read(const Json& j, UiEvent& out, LoadContext& ctx) {
    // Only the content calls are read; listeners added by code stay as they are.
    return FieldCodec<std::vector<UiCall>>::Read(j, out.calls, ctx);
}

}  // namespace engine
