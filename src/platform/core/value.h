// Value: the parameter of an operation called by name (a tween's completion or update callback,
// a timed call, a UI button, an animation event).
#pragma once

#include <string>

#include "platform/base/math.h"
#include "platform/core/ref.h"

namespace engine {

struct Value {
    enum class Kind { None, Bool, Int, Float, String, Vec3, Object };
    Kind kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Vec3 v{};
    Ref<Object> obj;

    Value() = default;
    static Value Bool(bool x) {
        Value r;
        r.kind = Kind::Bool;
        r.b = x;
        r.i = x;
        r.f = x;
        return r;
    }
    static Value Int(int x) {
        Value r;
        r.kind = Kind::Int;
        r.i = x;
        r.f = float(x);
        return r;
    }
    static Value Float(float x) {
        Value r;
        r.kind = Kind::Float;
        r.f = x;
        r.i = int(x);
        return r;
    }
    static Value String(std::string x) {
        Value r;
        r.kind = Kind::String;
        r.s = std::move(x);
        return r;
    }
    static Value Vector(Vec3 x) {
        Value r;
        r.kind = Kind::Vec3;
        r.v = x;
        return r;
    }
    static Value ObjectRef(Object* o) {
        Value r;
        r.kind = Kind::Object;
        r.obj = Ref<Object>(o);
        return r;
    }
};

}  // namespace engine
