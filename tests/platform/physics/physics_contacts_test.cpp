// Contact events: trigger entries and exits, collisions, run-time switches, order.
#include "platform/physics/physics_test_util.h"

namespace {

using namespace engine;
using namespace physics_test;

// A 2 m trigger cube standing on the floor at the origin, and a character coming from x = -3.
struct ZoneScene {
    PhysicsWorld w;
    ShapeId floor, zone, player;
    BodyId zoneBody, playerBody;
    EventLog log;
    // Builds floor, zone and player in that order and tags the two shapes with different user
    // data. Ten logged steps then let the character settle, still well outside the zone.
    ZoneScene() {
        AddFloor(w, &floor);
        zoneBody = AddStaticBox(w, {0, 1, 0}, {1, 1, 1}, 0, true, &zone);
        w.SetShapeUserData(zone, 77);
        playerBody = AddCharacter(w, {-3, 0, 0}, &player);
        w.SetShapeUserData(player, 42);
        for (int i = 0; i < 10; ++i) log.Step(w);
    }
    // Moves the player at a fixed velocity, one MovePosition per step, and logs the events of each
    // step. Each target starts from the current position, so a blocked player does not store up
    // distance.
    void Walk(Vec3 velocity, float seconds) {
        // Adding 0.5 rounds to the nearest step count. 1.2 / 0.02 may come out just under 60 in
        // floats, and plain truncation would then lose a step.
        int steps = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < steps; ++i) {
            w.MovePosition(playerBody, w.GetPosition(playerBody) + velocity * kDt);
            log.Step(w);
        }
    }
};

TEST(PhysicsContacts, WalkingThroughATriggerGivesOneBeginAndOneEnd) {
    ZoneScene s;
    // 60 steps of 0.05 m make 3 m. The zone's near face is at x = -1, so the 0.4 m capsule first
    // touches it at about x = -1.4.
    s.Walk({2.5f, 0, 0}, 1.2f);  // x from -3 to 0: inside
    EXPECT_EQ(s.log.Count(ContactKind::TriggerBegin, s.zone, s.player), 1);
    // Standing inside must not count as leaving.
    EXPECT_EQ(s.log.Count(ContactKind::TriggerEnd, s.zone, s.player), 0);
    s.Walk({2.5f, 0, 0}, 1.2f);  // out the other side at x = 3
    EXPECT_EQ(s.log.Count(ContactKind::TriggerBegin, s.zone, s.player), 1);
    EXPECT_EQ(s.log.Count(ContactKind::TriggerEnd, s.zone, s.player), 1);
    // Twice the time covers 6 m back to x = -3, which crosses the whole zone and gives a second
    // pair of events.
    s.Walk({-2.5f, 0, 0}, 2.4f);  // and back through
    EXPECT_EQ(s.log.Count(ContactKind::TriggerBegin, s.zone, s.player), 2);
    EXPECT_EQ(s.log.Count(ContactKind::TriggerEnd, s.zone, s.player), 2);
    EXPECT_EQ(s.log.Count(ContactKind::CollisionBegin, s.zone, s.player), 0) << "a trigger never collides";
    EXPECT_GT(s.w.GetPosition(s.playerBody).x, -3.1f);

    const ContactEvent* begin = nullptr;
    for (const ContactEvent& e : s.log.all) {
        // Keeps the address of the first begin inside the log, so the log must not grow while the
        // pointer is in use.
        if (e.kind == ContactKind::TriggerBegin && !begin) begin = &e;
        // The zone rests on the floor, but two static shapes never produce events.
        EXPECT_FALSE((e.a == s.zone && e.b == s.floor) || (e.a == s.floor && e.b == s.zone));
    }
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->a, s.zone) << "the trigger comes first";
    EXPECT_EQ(begin->b, s.player);
    EXPECT_EQ(begin->bodyA, s.zoneBody);
    EXPECT_EQ(begin->bodyB, s.playerBody);
    // The values set in ZoneScene must come back on the matching side: 77 for the zone, 42 for the
    // player.
    EXPECT_EQ(begin->userDataA, 77u);
    EXPECT_EQ(begin->userDataB, 42u);
}

TEST(PhysicsContacts, DestroyingTheShapeInsideEndsTheTouch) {
    ZoneScene s;
    s.Walk({2.5f, 0, 0}, 1.2f);
    ASSERT_EQ(s.log.Count(ContactKind::TriggerBegin, s.zone, s.player), 1);
    // Destroyed between steps, with the touch still open. The end is reported by the next step.
    ASSERT_TRUE(s.w.DestroyBody(s.playerBody));
    // Steps the world directly, not through the log, so that ContactEvents holds this one step's
    // events.
    s.w.Step(kDt);
    const auto& events = s.w.ContactEvents();
    ASSERT_EQ(CountEvents(events, ContactKind::TriggerEnd, s.zone, s.player), 1);
    for (const ContactEvent& e : events) {
        if (e.kind != ContactKind::TriggerEnd) continue;
        EXPECT_FALSE(s.w.IsValid(e.b)) << "the id names the destroyed shape";
        EXPECT_EQ(e.userDataB, 42u) << "and its user data survives for the caller";
    }
    // The ended pair must be forgotten after it is reported, or the end would come up again on
    // each step.
    s.w.Step(kDt);
    EXPECT_TRUE(s.w.ContactEvents().empty()) << "ended once only";
}

TEST(PhysicsContacts, DestroyingOrDisablingTheTriggerEndsTheTouch) {
    ZoneScene s;
    s.Walk({2.5f, 0, 0}, 1.2f);
    // The player stands still during the whole test, so each begin and end below comes from
    // changing the zone alone.
    ASSERT_TRUE(s.w.SetShapeEnabled(s.zone, false));
    s.w.Step(kDt);
    EXPECT_EQ(CountEvents(s.w.ContactEvents(), ContactKind::TriggerEnd, s.zone, s.player), 1);
    // Enabling must find the overlap afresh and report a new begin, although nothing has moved.
    ASSERT_TRUE(s.w.SetShapeEnabled(s.zone, true));
    s.w.Step(kDt);
    EXPECT_EQ(CountEvents(s.w.ContactEvents(), ContactKind::TriggerBegin, s.zone, s.player), 1);
    ASSERT_TRUE(s.w.DestroyShape(s.zone));
    s.w.Step(kDt);
    EXPECT_EQ(CountEvents(s.w.ContactEvents(), ContactKind::TriggerEnd, s.zone, s.player), 1);
}

TEST(PhysicsContacts, ExitVolumeBlocksWhileSolidAndReportsEntryOnceItIsATrigger) {
    PhysicsWorld w;
    EventLog log;
    AddFloor(w);
    ShapeId exitShape, player;
    AddStaticBox(w, {2, 1.5f, 0}, {0.5f, 1.5f, 1.5f}, 0, false, &exitShape);  // face at x = 1.5
    BodyId body = AddCharacter(w, {0, 0, 0}, &player);
    // Walks in +x at 2 m/s, which is 0.04 m per step, using the same rounding to whole steps as
    // ZoneScene.
    auto walk = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            w.MovePosition(body, w.GetPosition(body) + Vec3{2.0f * kDt, 0, 0});
            log.Step(w);
        }
    };
    // 75 steps ask for 3 m, but the face at x = 1.5 stops a 0.4 m capsule near x = 1.1.
    walk(1.5f);
    EXPECT_LT(w.GetPosition(body).x, 1.5f - 0.4f + 0.06f) << "shut: the player cannot walk in";
    // The player keeps pressing against the face, and this must still be one collision, not one
    // per step.
    EXPECT_EQ(log.Count(ContactKind::CollisionBegin, exitShape, player), 1);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, exitShape, player), 0);

    // Switched while the player is touching the shape, so the open collision has to end and a
    // trigger touch has to take its place.
    ASSERT_TRUE(w.SetTrigger(exitShape, true));
    EXPECT_TRUE(w.IsTrigger(exitShape));
    // 25 steps carry the player 1 m, from about 1.1 to 2.1, well past the face that stopped it
    // before.
    walk(0.5f);
    EXPECT_EQ(log.Count(ContactKind::CollisionEnd, exitShape, player), 1);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, exitShape, player), 1);
    EXPECT_GT(w.GetPosition(body).x, 1.5f) << "open: the player walks in";
    // Another 0.6 m ends near x = 2.7. The volume's far face is at 2.5, so the 0.4 m capsule still
    // overlaps it and no second entry can occur.
    walk(0.3f);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, exitShape, player), 1) << "one entry, one begin";
}

TEST(PhysicsContacts, TriggerTurnedSolidPushesNothingOutButCollidesAgain) {
    ZoneScene s;
    s.Walk({2.5f, 0, 0}, 1.2f);
    ASSERT_TRUE(s.w.SetTrigger(s.zone, false));
    // One step is enough for both changes: the trigger touch ends and a collision begins for the
    // same pair.
    s.log.Step(s.w);
    EXPECT_EQ(s.log.Count(ContactKind::TriggerEnd, s.zone, s.player), 1);
    EXPECT_EQ(s.log.Count(ContactKind::CollisionBegin, s.zone, s.player), 1);
}

TEST(PhysicsContacts, LandingBeginsOneCollisionWithSpeedAndNormal) {
    PhysicsWorld w;
    EventLog log;
    ShapeId floor, box;
    AddFloor(w, &floor);
    AddDynamic(w, {0, 1.25f, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}), &box);  // drops 1 m
    // 150 steps are 3 s. The fall itself takes under half a second, so most of the run watches the
    // resting box for repeated events.
    for (int i = 0; i < 150; ++i) log.Step(w);
    ASSERT_EQ(log.Count(ContactKind::CollisionBegin, floor, box), 1);
    EXPECT_EQ(log.Count(ContactKind::CollisionEnd, floor, box), 0) << "resting contact does not flicker";
    const ContactEvent* e = nullptr;
    for (const ContactEvent& x : log.all) {
        // Exactly one begin was checked above, so this picks that single event.
        if (x.kind == ContactKind::CollisionBegin) e = &x;
    }
    ASSERT_NE(e, nullptr);
    // The floor was created before the box, so its shape has the lower slot.
    EXPECT_EQ(e->a, floor) << "the lower slot comes first";
    // A 1 m drop ends at about 4.43 m/s. Each step adds about 0.2 m/s, so the speed at impact
    // depends on where the step falls, and the tolerance allows for that.
    EXPECT_NEAR(e->relativeSpeed, std::sqrt(2 * 9.81f * 1.0f), 0.35f);
    EXPECT_NEAR(e->normal.y, 1.0f, 1e-3f) << "from the floor toward the box";
    EXPECT_NEAR(e->point.y, 0.0f, 0.1f);
}

TEST(PhysicsContacts, AKinematicBodyEntersAStaticTrigger) {
    PhysicsWorld w;
    ShapeId zone, guard;
    AddStaticBox(w, {0, 1, 0}, {1, 1, 1}, 0, true, &zone);
    // Neither body is dynamic here, but a moving kinematic body must still be noticed by a static
    // trigger.
    BodyId body = AddCharacter(w, {-3, 0, 0}, &guard, true);
    EventLog log;
    for (int i = 0; i < 120; ++i) {  // from x = -3 to x = 4.2
        // 120 steps of 0.06 m carry the body 7.2 m, in at one side of the zone and out at the
        // other.
        w.MovePosition(body, w.GetPosition(body) + Vec3{3.0f * kDt, 0, 0});
        log.Step(w);
    }
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zone, guard), 1);
    EXPECT_EQ(log.Count(ContactKind::TriggerEnd, zone, guard), 1);
}

TEST(PhysicsContacts, AStillKinematicBodyTeleportedIntoATriggerIsSeen) {
    PhysicsWorld w;
    ShapeId zone, probe;
    AddStaticBox(w, {0, 1, 0}, {1, 1, 1}, 0, true, &zone);
    BodyId body = AddCharacter(w, {5, 0, 0}, &probe, true);
    EventLog log;
    for (int i = 0; i < 20; ++i) log.Step(w);  // long enough to fall asleep
    // Places the body without a sweep, so it is inside the zone at once. The height of 0.9 is the
    // capsule's centre when its feet are at y = 0.
    w.SetPosition(body, {0, 0.9f, 0});
    log.Step(w);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zone, probe), 1);
    // Lets the body stand still inside the zone before it jumps out, so leaving is tested from
    // rest as well.
    for (int i = 0; i < 20; ++i) log.Step(w);
    w.SetPosition(body, {5, 0.9f, 0});
    log.Step(w);
    EXPECT_EQ(log.Count(ContactKind::TriggerEnd, zone, probe), 1);
    // Neither the wait nor the second jump may have added another entry.
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zone, probe), 1);
}

TEST(PhysicsContacts, TriggerRidingABodyMeetsStaticWalls) {
    PhysicsWorld w;
    ShapeId wall;
    AddStaticBox(w, {2, 1, 0}, {0.1f, 1, 2}, 0, false, &wall);
    BodyDef def;
    def.type = BodyType::Kinematic;
    def.position = {0, 1, 0};
    BodyId body = w.CreateBody(def);
    ShapeDef sensor = SphereShapeDef(0.5f);
    sensor.isTrigger = true;
    // With a 0.5 m radius, the sensor's front starts at x = 1.5, and 20 steps of 2 cm bring it to
    // the wall's near face at 1.9.
    sensor.localPosition = {1, 0, 0};  // reaches 1.5 m ahead of the body
    // Here the trigger is the moving shape and the wall is the solid one, the reverse of the zone
    // tests.
    ShapeId sense = w.CreateShape(body, sensor);
    EventLog log;
    for (int i = 0; i < 20; ++i) {
        w.MovePosition(body, w.GetPosition(body) + Vec3{1.0f * kDt, 0, 0});
        log.Step(w);
    }
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, sense, wall), 1);
}

TEST(PhysicsContacts, CompoundChildrenAreReportedByName) {
    PhysicsWorld w;
    ShapeId floor, zoneLeft, zoneRight;
    AddFloor(w, &floor);
    // The zones cover 0.6 to 1.4 in height and are centred at x = -1 and x = 1, so each lies in
    // the path of one block.
    AddStaticBox(w, {-1, 1, 0}, {0.4f, 0.4f, 0.4f}, 0, true, &zoneLeft);
    AddStaticBox(w, {1, 1, 0}, {0.4f, 0.4f, 0.4f}, 0, true, &zoneRight);
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.position = {0, 3, 0};
    BodyId body = w.CreateBody(def);
    ShapeDef left = BoxShapeDef({0.2f, 0.2f, 0.2f});
    left.localPosition = {-1, 0, 0};
    // Copies the block and changes nothing but the side, so the two can be told apart by their
    // shape ids alone.
    ShapeDef right = left;
    right.localPosition = {1, 0, 0};
    // The bar is 1.6 m long and fills the space between the blocks' inner faces at x = -0.8 and
    // 0.8. At 5 cm half height it stays clear of the floor.
    ShapeDef bar = BoxShapeDef({0.8f, 0.05f, 0.05f});
    ShapeId l = w.CreateShape(body, left);
    ShapeId r = w.CreateShape(body, right);
    ShapeId b = w.CreateShape(body, bar);
    EventLog log;
    for (int i = 0; i < 150; ++i) log.Step(w);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zoneLeft, l), 1);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zoneRight, r), 1);
    // Each zone must name the block that fell through it, not just any shape of the body.
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zoneLeft, r), 0);
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zoneRight, l), 0);
    EXPECT_EQ(log.Count(ContactKind::CollisionBegin, floor, l), 1);
    EXPECT_EQ(log.Count(ContactKind::CollisionBegin, floor, r), 1);
    EXPECT_EQ(log.Count(ContactKind::CollisionBegin, floor, b), 0) << "the bar hangs above the floor";
    // The body rests on its two blocks at their half height of 0.2, which leaves the bar's
    // underside 0.15 m above the floor.
    EXPECT_NEAR(w.GetPosition(body).y, 0.2f, 0.03f);
}

TEST(PhysicsContacts, EndsComeBeforeBeginsWithinAStep) {
    PhysicsWorld w;
    ShapeId zoneA, zoneB, probe;
    AddStaticBox(w, {-2, 0, 0}, {1, 1, 1}, 0, true, &zoneA);
    AddStaticBox(w, {2, 0, 0}, {1, 1, 1}, 0, true, &zoneB);
    BodyDef def;
    def.type = BodyType::Kinematic;
    def.position = {-2, 0, 0};
    BodyId body = w.CreateBody(def);
    probe = w.CreateShape(body, SphereShapeDef(0.3f));
    // The probe starts inside zone A, so a single step is enough to open that touch.
    w.Step(kDt);
    ASSERT_EQ(CountEvents(w.ContactEvents(), ContactKind::TriggerBegin, zoneA, probe), 1);
    // One jump leaves A and enters B, so both events have to come from the same step and their
    // order can be seen.
    w.SetPosition(body, {2, 0, 0});
    w.Step(kDt);
    const auto& e = w.ContactEvents();
    // Fatal, because the two entries are read by index below. It also rules out extra events, such
    // as a contact on the way across.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, ContactKind::TriggerEnd);
    EXPECT_EQ(e[0].a, zoneA);
    EXPECT_EQ(e[1].kind, ContactKind::TriggerBegin);
    EXPECT_EQ(e[1].a, zoneB);
}

TEST(PhysicsContacts, OverlappingTriggersIgnoreEachOther) {
    PhysicsWorld w;
    AddStaticBox(w, {0, 0, 0}, {1, 1, 1}, 0, true);
    BodyDef def;
    def.type = BodyType::Kinematic;
    BodyId body = w.CreateBody(def);
    ShapeDef sensor = SphereShapeDef(0.5f);
    // Both shapes are triggers, and such a pair must produce no event at all.
    sensor.isTrigger = true;
    w.CreateShape(body, sensor);
    for (int i = 0; i < 5; ++i) {
        w.Step(kDt);
        // Checked on every step, so an event that shows up once and is gone again would be caught.
        EXPECT_TRUE(w.ContactEvents().empty());
    }
}

TEST(PhysicsContacts, BoxAsleepInsideATriggerStaysInside) {
    PhysicsWorld w;
    EventLog log;
    ShapeId zone, box;
    AddFloor(w);
    AddStaticBox(w, {0, 1, 0}, {1, 1, 1}, 0, true, &zone);
    // Starts inside the zone and falls to y = 0.25. The zone covers heights from 0 to 2, so the
    // box overlaps it all the way down.
    BodyId b = AddDynamic(w, {0, 1, 0}, BoxShapeDef({0.25f, 0.25f, 0.25f}), &box);
    // 250 steps are 5 s, enough for the box to land, fall asleep and then stay asleep for a while.
    for (int i = 0; i < 250; ++i) log.Step(w);
    EXPECT_TRUE(w.IsSleeping(b));
    EXPECT_EQ(log.Count(ContactKind::TriggerBegin, zone, box), 1);
    // A sleeping body is at rest, not gone, so falling asleep must not be reported as leaving.
    EXPECT_EQ(log.Count(ContactKind::TriggerEnd, zone, box), 0);
}

}  // namespace
