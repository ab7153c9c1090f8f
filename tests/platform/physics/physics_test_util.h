// Shared scene pieces for the physics tests: a world stepped at the game's fixed 0.02 s.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/log.h"
#include "platform/physics/physics_world.h"

namespace physics_test {

using namespace engine;

constexpr float kDt = 0.02f;

inline BodyId AddStaticBox(PhysicsWorld& w, Vec3 position, Vec3 halfExtents, int layer = 0, bool trigger = false,
                           ShapeId* shapeOut = nullptr) {
    BodyDef def;
    def.position = position;
    BodyId body = w.CreateBody(def);
    ShapeDef shape = BoxShapeDef(halfExtents);
    shape.layer = layer;
    shape.isTrigger = trigger;
    ShapeId s = w.CreateShape(body, shape);
    if (shapeOut) *shapeOut = s;
    return body;
}

// A 40 x 1 x 40 m floor whose top is at y = 0.
inline BodyId AddFloor(PhysicsWorld& w, ShapeId* shapeOut = nullptr) {
    return AddStaticBox(w, {0, -0.5f, 0}, {20, 0.5f, 20}, 0, false, shapeOut);
}

inline BodyId AddDynamic(PhysicsWorld& w, Vec3 position, const ShapeDef& shape, ShapeId* shapeOut = nullptr,
                         float mass = 1.0f) {
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.position = position;
    def.mass = mass;
    BodyId body = w.CreateBody(def);
    ShapeId s = w.CreateShape(body, shape);
    if (shapeOut) *shapeOut = s;
    return body;
}

// A character: capsule 0.4 m radius, 1.8 m tall, standing on y = 0, rotation locked upright.
inline BodyId AddCharacter(PhysicsWorld& w, Vec3 feet, ShapeId* shapeOut = nullptr, bool kinematic = false) {
    BodyDef def;
    def.type = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
    def.position = feet + Vec3{0, 0.9f, 0};
    def.mass = 70.0f;
    def.freezeRotationX = def.freezeRotationY = def.freezeRotationZ = true;
    BodyId body = w.CreateBody(def);
    ShapeId s = w.CreateShape(body, CapsuleShapeDef(0.4f, 1.8f));
    if (shapeOut) *shapeOut = s;
    return body;
}

inline void StepFor(PhysicsWorld& w, float seconds) {
    int steps = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < steps; ++i) w.Step(kDt);
}

// Events of one kind naming the given pair (in either order).
inline int CountEvents(const std::vector<ContactEvent>& events, ContactKind kind, ShapeId x, ShapeId y) {
    int n = 0;
    for (const ContactEvent& e : events) {
        if (e.kind == kind && ((e.a == x && e.b == y) || (e.a == y && e.b == x))) ++n;
    }
    return n;
}

// Collects every event over many steps.
struct EventLog {
    std::vector<ContactEvent> all;
    void Step(PhysicsWorld& w) {
        w.Step(kDt);
        all.insert(all.end(), w.ContactEvents().begin(), w.ContactEvents().end());
    }
    int Count(ContactKind kind, ShapeId x, ShapeId y) const { return CountEvents(all, kind, x, y); }
};

// Keeps the tests' output free of the expected error lines.
struct QuietLog {
    QuietLog() : was(log::IsQuiet()) {
        log::SetQuiet(true);
        log::ResetOnce();
    }
    ~QuietLog() { log::SetQuiet(was); }
    bool was;
};

}  // namespace physics_test
