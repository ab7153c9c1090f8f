// Bodies: falling and resting, character moves against walls, kinematic pieces, handles and
// the bit-for-bit repeatability of a run.
#include <cstring>

#include "platform/physics/physics_test_util.h"

namespace {

using namespace engine;
using namespace physics_test;

TEST(PhysicsBodies, FallingBoxLandsOnTheFloorAndFallsAsleep) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId box = AddDynamic(w, {0, 3, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}));
    // After 0.3 s of free fall the speed is about 2.9 m/s, so the -1 m/s check has plenty of room,
    // and the box is still in the air.
    StepFor(w, 0.3f);
    EXPECT_LT(w.GetLinearVelocity(box).y, -1.0f) << "it falls under gravity first";
    StepFor(w, 3.0f);
    Vec3 p = w.GetPosition(box);
    // The floor's top is y = 0, so a box at rest has its centre at its half height.
    EXPECT_NEAR(p.y, 0.25f, 0.02f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    EXPECT_LT(w.GetLinearVelocity(box).Length(), 0.05f);
    EXPECT_TRUE(w.IsSleeping(box));
    // The static floor does not count as awake, so a lone sleeping box brings the count to zero.
    EXPECT_EQ(w.GetAwakeBodyCount(), 0);
}

TEST(PhysicsBodies, CapsuleMovedIntoAWallStopsAtTheWall) {
    PhysicsWorld w;
    AddFloor(w);
    // Wall face at x = 2.
    AddStaticBox(w, {2.1f, 1.5f, 0}, {0.1f, 1.5f, 3});
    // The given position is that of the feet. The body's own position is the capsule centre, 0.9 m
    // higher, as the y check below shows.
    BodyId c = AddCharacter(w, {0, 0, 0});
    StepFor(w, 0.2f);
    const float speed = 5.0f;  // a run: 0.1 m per step against a 0.2 m wall
    for (int i = 0; i < 100; ++i) {
        // Each target starts from the current position, so blocked distance does not build up. The
        // loop asks for 10 m in all, while the wall leaves room for 1.6 m.
        w.MovePosition(c, w.GetPosition(c) + Vec3{speed * kDt, 0, 0});
        w.Step(kDt);
        // Checked on every step, so a capsule that passes the face for a moment and is pushed back
        // is caught too.
        ASSERT_LT(w.GetPosition(c).x, 2.0f) << "tunnelled at step " << i;
    }
    Vec3 p = w.GetPosition(c);
    // The capsule radius is 0.4 m, so its centre stops that far from the face at x = 2.
    EXPECT_NEAR(p.x, 2.0f - 0.4f, 0.06f) << "rests against the wall face";
    EXPECT_NEAR(p.y, 0.9f, 0.05f) << "stays on the floor";
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    Quat r = w.GetRotation(c);
    EXPECT_NEAR(r.w, 1.0f, 1e-4f) << "rotation locked: it does not topple";
}

TEST(PhysicsBodies, CapsuleMovePositionArrivesExactlyInTheOpen) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId c = AddCharacter(w, {0, 0, 0});
    // Lets the capsule settle before the start is recorded, so settling does not count in the
    // height check.
    StepFor(w, 0.5f);
    Vec3 start = w.GetPosition(c);
    for (int i = 0; i < 50; ++i) {
        // 3 m/s over a 0.02 s step is 0.06 m, and 50 such steps make the expected 3 m.
        w.MovePosition(c, w.GetPosition(c) + Vec3{0, 0, 3.0f * kDt});
        w.Step(kDt);
    }
    Vec3 p = w.GetPosition(c);
    EXPECT_NEAR(p.z - start.z, 3.0f, 0.01f) << "floor friction does not eat the walk";
    EXPECT_NEAR(p.y, start.y, 0.01f);
    // A move must not leave speed behind, or the character would glide on after the last request.
    EXPECT_NEAR(w.GetLinearVelocity(c).z, 0.0f, 1e-4f) << "the move's velocity is taken back";
}

TEST(PhysicsBodies, FastMoveIsSweptAndDoesNotPassAThinWall) {
    PhysicsWorld w;
    AddFloor(w);
    AddStaticBox(w, {2.05f, 1.5f, 0}, {0.05f, 1.5f, 3});  // 10 cm wall, face at x = 2
    BodyId c = AddCharacter(w, {0, 0, 0});
    StepFor(w, 0.2f);
    // The target lies beyond the wall, which spans x = 2 to 2.1. Testing for overlap just at the
    // end position would find nothing, so the way there has to be checked.
    w.MovePosition(c, w.GetPosition(c) + Vec3{4, 0, 0});  // 4 m in one step
    w.Step(kDt);
    // A few more steps, so that a capsule left inside the wall and then pushed out on the far side
    // also fails the test.
    StepFor(w, 0.2f);
    EXPECT_LT(w.GetPosition(c).x, 2.0f);
}

TEST(PhysicsBodies, CharacterKeepsFallingWhileMoved) {
    PhysicsWorld w;
    // There is no floor in this world, so nothing stops the fall.
    BodyId c = AddCharacter(w, {0, 10, 0});
    for (int i = 0; i < 25; ++i) {
        // The target repeats the current height. That must not be read as a request to stay there,
        // or gravity would be cancelled on each step.
        w.MovePosition(c, w.GetPosition(c) + Vec3{1.0f * kDt, 0, 0});
        w.Step(kDt);
    }
    // Half a second of free fall: v = g t = 4.9 m/s down.
    EXPECT_NEAR(w.GetLinearVelocity(c).y, -9.81f * 0.5f, 0.05f);
    EXPECT_NEAR(w.GetPosition(c).x, 0.5f, 0.01f);
}

TEST(PhysicsBodies, KinematicPieceSwitchedToDynamicStartsToFall) {
    PhysicsWorld w;
    AddFloor(w);
    BodyDef def;
    def.type = BodyType::Kinematic;
    def.position = {0, 2, 0};
    BodyId piece = w.CreateBody(def);
    w.CreateShape(piece, BoxShapeDef({0.1f, 0.1f, 0.1f}));
    StepFor(w, 1.0f);
    // Compared exactly, as a kinematic body must not drift at all. The extra parentheses stop the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(w.GetPosition(piece), (Vec3{0, 2, 0})) << "kinematic: gravity does not move it";
    EXPECT_TRUE(w.IsKinematic(piece));
    ASSERT_TRUE(w.SetKinematic(piece, false));
    EXPECT_EQ(w.GetBodyType(piece), BodyType::Dynamic);
    // In 0.2 s a body falls about 0.2 m, from 2 to roughly 1.8, which is below the 1.9 limit.
    StepFor(w, 0.2f);
    EXPECT_LT(w.GetPosition(piece).y, 1.9f);
    StepFor(w, 2.0f);
    EXPECT_NEAR(w.GetPosition(piece).y, 0.1f, 0.02f) << "and lands on the floor";
    // And back: a kinematic body holds still again.
    ASSERT_TRUE(w.SetKinematic(piece, true));
    Vec3 held = w.GetPosition(piece);
    // Lifted 1 m off the floor, so that nothing but the kinematic state can hold it up.
    w.SetPosition(piece, held + Vec3{0, 1, 0});
    StepFor(w, 0.5f);
    EXPECT_EQ(w.GetPosition(piece), (held + Vec3{0, 1, 0}));
}

TEST(PhysicsBodies, KinematicMovePushesADynamicBox) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId box = AddDynamic(w, {1.0f, 0.25f, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}));
    // The last argument makes the character kinematic, so the box cannot slow it down.
    BodyId pusher = AddCharacter(w, {-1, 0, 0}, nullptr, true);
    StepFor(w, 0.5f);
    for (int i = 0; i < 60; ++i) {
        // 60 steps of 0.04 m carry the pusher 2.4 m, from x = -1 to 1.4, past the place where the
        // box started.
        w.MovePosition(pusher, w.GetPosition(pusher) + Vec3{2.0f * kDt, 0, 0});
        w.Step(kDt);
    }
    EXPECT_NEAR(w.GetPosition(pusher).x, -1.0f + 2.4f, 1e-4f) << "kinematic: goes exactly where it is sent";
    // 0.4 m is the pusher's radius, so the box's centre must lie beyond its front, at x = 1.8 or
    // more.
    EXPECT_GT(w.GetPosition(box).x, w.GetPosition(pusher).x + 0.4f) << "the box was pushed ahead";
}

TEST(PhysicsBodies, BoxOnAStillKinematicPlatformSleepsAndWakesWhenItMoves) {
    PhysicsWorld w;
    BodyDef def;
    def.type = BodyType::Kinematic;
    def.position = {0, 1, 0};
    BodyId platform = w.CreateBody(def);
    w.CreateShape(platform, BoxShapeDef({1, 0.1f, 1}));
    // The platform's top is at y = 1.1, so the box starts 5 cm above it and comes to rest with its
    // centre at 1.35.
    BodyId box = AddDynamic(w, {0, 1.4f, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}));
    StepFor(w, 2.0f);
    EXPECT_NEAR(w.GetPosition(box).y, 1.35f, 0.02f);
    EXPECT_TRUE(w.IsSleeping(box)) << "a kinematic body standing still does not keep it awake";
    for (int i = 0; i < 50; ++i) {
        // 50 steps of 2 cm raise the platform by 1 m. Without waking, the box would stay at 1.35
        // while the platform moved up into it.
        w.MovePosition(platform, w.GetPosition(platform) + Vec3{0, 1.0f * kDt, 0});
        w.Step(kDt);
    }
    EXPECT_FALSE(w.IsSleeping(box));
    EXPECT_NEAR(w.GetPosition(box).y, 2.35f, 0.05f) << "lifted by the platform";
}

TEST(PhysicsBodies, DestroyedBodyHandleIsStaleEverywhere) {
    QuietLog quiet;
    PhysicsWorld w;
    BodyId a = AddDynamic(w, {0, 1, 0}, SphereShapeDef(0.5f));
    // Taken while the body is still alive, since its shapes can no longer be listed through the
    // handle afterwards.
    ShapeId s = w.GetBodyShapes(a).at(0);
    ASSERT_TRUE(w.DestroyBody(a));
    EXPECT_FALSE(w.IsValid(a));
    EXPECT_FALSE(w.IsValid(s)) << "its shapes go with it";
    // From here on, each call with the stale handle must be refused and report it through its
    // return value.
    EXPECT_FALSE(w.DestroyBody(a));
    EXPECT_FALSE(w.SetPosition(a, {1, 1, 1}));
    EXPECT_FALSE(w.MovePosition(a, {1, 1, 1}));
    EXPECT_FALSE(w.SetLinearVelocity(a, {1, 0, 0}));
    EXPECT_FALSE(w.AddForce(a, {1, 0, 0}));
    EXPECT_FALSE(w.SetKinematic(a, true));
    EXPECT_FALSE(w.SetBodyEnabled(a, false));
    // Getters have no failure flag; for a stale handle they return a zero vector.
    EXPECT_EQ(w.GetPosition(a), Vec3{});
    EXPECT_EQ(w.GetLinearVelocity(a), Vec3{});
    EXPECT_TRUE(w.GetBodyShapes(a).empty());
    EXPECT_TRUE(w.CreateShape(a, SphereShapeDef(1)).IsNull());
    EXPECT_FALSE(w.SetTrigger(s, true));
    EXPECT_FALSE(w.DestroyShape(s));
    EXPECT_EQ(w.GetLayer(s), -1);

    // The slot is reused with a new generation: the old handle must not reach the new body.
    BodyId b = AddDynamic(w, {5, 5, 5}, SphereShapeDef(0.5f));
    // The new body has to land in the freed slot, otherwise the checks on the old handle would not
    // test the generation at all.
    EXPECT_EQ(b.index, a.index);
    EXPECT_NE(b.generation, a.generation);
    EXPECT_FALSE(w.IsValid(a));
    EXPECT_FALSE(w.SetPosition(a, {0, 0, 0}));
    EXPECT_EQ(w.GetPosition(b), (Vec3{5, 5, 5}));
    EXPECT_FALSE(w.IsValid(BodyId{}));
    // An index far beyond the slots in use must be rejected, not read out of bounds.
    EXPECT_FALSE(w.IsValid(BodyId{999, 1}));
    EXPECT_EQ(w.GetBodyCount(), 1);
}

TEST(PhysicsBodies, DestroyingAShapeOfAMovingBodyKeepsTheRest) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId body = AddDynamic(w, {0, 2, 0}, BoxShapeDef({0.5f, 0.5f, 0.5f}));
    ShapeDef second = SphereShapeDef(0.3f);
    // The sphere hangs 1 m below the origin, so its lowest point is 1.3 m below. At y = 2 it
    // starts 0.7 m above the floor.
    second.localPosition = {0, -1, 0};
    ShapeId sphere = w.CreateShape(body, second);
    ASSERT_TRUE(w.IsValid(sphere));
    // The box was made together with the body, so it is the first shape in the list.
    ShapeId box = w.GetBodyShapes(body).at(0);
    // Were the sphere removed by mistake, the body would come to rest at 0.5 on the box and fail
    // the height check.
    ASSERT_TRUE(w.DestroyShape(box));
    EXPECT_EQ(w.GetBodyShapes(body).size(), 1u);
    StepFor(w, 3.0f);
    // Resting on the sphere alone, which sits 1 m below the body origin.
    EXPECT_NEAR(w.GetPosition(body).y, 1.3f, 0.03f);
}

TEST(PhysicsBodies, GravityCanBeSwitchedOffPerBody) {
    PhysicsWorld w;
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.position = {0, 5, 0};
    def.useGravity = false;
    BodyId floating = w.CreateBody(def);
    w.CreateShape(floating, SphereShapeDef(0.5f));
    StepFor(w, 1.0f);
    EXPECT_EQ(w.GetPosition(floating), (Vec3{0, 5, 0}));
    // The body has hung still for a second and may have fallen asleep, yet gravity must act again
    // at once. Half a second of fall takes it from 5 to about 3.8.
    w.SetGravityEnabled(floating, true);
    StepFor(w, 0.5f);
    EXPECT_LT(w.GetPosition(floating).y, 4.0f);
}

TEST(PhysicsBodies, DisabledBodyLeavesTheWorldAndComesBack) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId box = AddDynamic(w, {0, 0.25f, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}));
    StepFor(w, 1.0f);
    // The ray runs from y = 5 down to y = -5, so it crosses the box's top at 0.5 before it reaches
    // the floor at 0.
    EXPECT_EQ(w.Raycast({0, 5, 0}, {0, -1, 0}, 10)->body, box) << "the box is the first thing a ray meets";
    w.SetBodyEnabled(box, false);
    auto hit = w.Raycast({0, 5, 0}, {0, -1, 0}, 10);
    // The floor is still there, so the ray must hit something. The check is fatal because the hit
    // is read next.
    ASSERT_TRUE(hit);
    EXPECT_NE(hit->body, box);
    Vec3 before = w.GetPosition(box);
    StepFor(w, 1.0f);
    EXPECT_EQ(w.GetPosition(box), before) << "a disabled body is not simulated";
    w.SetBodyEnabled(box, true);
    EXPECT_EQ(w.Raycast({0, 5, 0}, {0, -1, 0}, 10)->body, box);
}

TEST(PhysicsBodies, RemovingTheFloorWakesWhatSleptOnIt) {
    PhysicsWorld w;
    ShapeId floorShape;
    AddFloor(w, &floorShape);
    BodyId box = AddDynamic(w, {0, 0.25f, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}));
    StepFor(w, 3.0f);
    // Fatal, since a box that is still awake would fall anyway and prove nothing about waking.
    ASSERT_TRUE(w.IsSleeping(box));
    w.SetShapeEnabled(floorShape, false);
    // Half a second of fall is about 1.2 m, which takes the box from 0.25 to nearly -1.
    StepFor(w, 0.5f);
    EXPECT_LT(w.GetPosition(box).y, -0.5f);
}

// A small pile: three boxes dropped, a kinematic sweeper and a walking character.
std::vector<float> RunScene(bool queries = true) {
    PhysicsWorld w;
    AddFloor(w);
    AddStaticBox(w, {3, 1, 0}, {0.2f, 1, 2});
    std::vector<BodyId> bodies;
    for (int i = 0; i < 3; ++i) {
        BodyDef def;
        def.type = BodyType::Dynamic;
        // Each box starts 0.6 m higher than the one before, shifted and tilted a little more, so
        // the pile tumbles instead of stacking neatly.
        def.position = {0.1f * i, 1.0f + 0.6f * i, 0.05f * i};
        def.rotation = Quat::Euler(10.0f * i, 20.0f * i, 5.0f);
        BodyId b = w.CreateBody(def);
        w.CreateShape(b, BoxShapeDef({0.25f, 0.25f, 0.25f}));
        bodies.push_back(b);
    }
    // Kinematic, so it goes through the pile at a fixed pace: 200 steps of 0.03 m take it from x =
    // -2 to 4.
    BodyId sweeper = AddCharacter(w, {-2, 0, 0.2f}, nullptr, true);
    BodyId walker = AddCharacter(w, {0, 0, -2});
    bodies.push_back(sweeper);
    bodies.push_back(walker);
    std::vector<float> out;
    for (int step = 0; step < 200; ++step) {
        w.MovePosition(sweeper, w.GetPosition(sweeper) + Vec3{1.5f * kDt, 0, 0});
        w.MovePosition(walker, w.GetPosition(walker) + Vec3{2.0f * kDt, 0, 1.0f * kDt});
        w.Step(kDt);
        // The results are thrown away. The calls are there to show whether asking alone disturbs
        // later steps.
        if (queries && step % 10 == 0) {
            w.OverlapSphere({0, 0.5f, 0}, 1.0f);
            w.Raycast({0, 5, 0}, {0, -1, 0});
        }
        // Events are read after each step, so a change in their order or timing shows up as well
        // as a different end state.
        for (const ContactEvent& e : w.ContactEvents()) {
            out.push_back(static_cast<float>(e.kind));
            out.push_back(static_cast<float>(e.a.index));
            out.push_back(static_cast<float>(e.b.index));
            out.push_back(e.relativeSpeed);
        }
    }
    for (BodyId b : bodies) {
        Vec3 p = w.GetPosition(b);
        Quat q = w.GetRotation(b);
        Vec3 v = w.GetLinearVelocity(b);
        // Five bodies give 50 floats. The size check in the test below asks for more than 8 beyond
        // that, which means at least three contact events.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z});
    }
    return out;
}

TEST(PhysicsBodies, TwoIdenticalRunsAreBitIdentical) {
    std::vector<float> first = RunScene();
    std::vector<float> second = RunScene();
    // Fatal, because memcmp reads the first list's size from both buffers.
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers but
    // differ here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The scene does move: the sweeper hits the pile and the walker walks.
    EXPECT_GT(first.size(), 5u * 10u + 8u);
}

TEST(PhysicsBodies, QueriesBetweenStepsDoNotChangeTheSimulation) {
    std::vector<float> asked = RunScene(true);
    std::vector<float> quiet = RunScene(false);
    ASSERT_EQ(asked.size(), quiet.size());
    EXPECT_EQ(std::memcmp(asked.data(), quiet.data(), asked.size() * sizeof(float)), 0);
}

}  // namespace
