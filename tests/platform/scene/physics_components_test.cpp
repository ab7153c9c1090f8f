/*
 * Runs bodies, colliders and triggers through fixed physics steps in one small room and checks
 * where they end up and which contacts are reported. The fixture loads the room for each test and
 * adds a component to the player that records contacts as strings. Tests then push the player with
 * small moves, each followed by a step, or query the world directly.
 */
#include <gtest/gtest.h>

#include "game_library.h"
#include "platform/scene/physics_components.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Notes each contact in order as a kind plus the other object's tag, so a test can compare the
// whole sequence at once.
class ContactLog : public Component {
public:
    std::vector<std::string> events;
    void OnTriggerEnter(Collider& c) override { events.push_back("enter:" + c.gameObject().tag); }
    void OnTriggerExit(Collider& c) override { events.push_back("exit:" + c.gameObject().tag); }
    void OnCollisionEnter(Collision& c) override { events.push_back("hit:" + c.gameObject->tag); }
};

// The floor's top is at y = 0, the wall fills z from 4.5 to 5.5 and the trigger zone fills x from
// -6 to -4.
const char* kRoom = R"({"objects": [
  {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Wall", "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [20, 2, 1]}]},
  {"name": "Zone", "tag": "RuinTransform", "position": [-5, 1, 0],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
  {"name": "Player", "tag": "Player", "position": [0, 1, 0],
   "components": [{"type": "Rigidbody", "freezeRotation": true, "mass": 60},
                  {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}]}
]})";

}  // namespace

class PhysicsComponents : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        // A failed load ends the setup and skips the test body, so the lookups below never run on
        // a missing player.
        ASSERT_TRUE(w.LoadText(kRoom)) << w->LastLoadErrors()[0];
        player = w->Find("Player");
        rb = player->GetComponent<Rigidbody>();
        log = player->AddComponent<ContactLog>();
    }
    // Moves the player at `speed` m/s along `dir` for `seconds`, as the locomotion does.
    void Walk(Vec3 dir, float speed, float seconds) {
        // At speed 5 each step asks for 0.1 m, so 2 s is 100 steps and 10 m if nothing is in the
        // way. The next target starts from where the body really is, so blocked distance does not
        // add up.
        for (int i = 0; i < int(seconds / 0.02f); ++i) {
            rb->MovePosition(rb->position() + dir * (speed * 0.02f));
            w->Step(0.02f);
        }
    }
    havoc_test::TestWorld w;
    GameObject* player = nullptr;
    Rigidbody* rb = nullptr;
    ContactLog* log = nullptr;
};

TEST_F(PhysicsComponents, AWalkingBodyStopsAtTheWall) {
    Walk({0, 0, 1}, 5, 2.0f);
    float z = player->transform().position().z;
    // The wall's near face is at 4.5 and the capsule's radius is 0.4, so its centre stops near
    // 4.1.
    EXPECT_LT(z, 4.5f - 0.4f + 0.05f) << "the capsule stays in front of the wall";
    EXPECT_GT(z, 3.5f);
    EXPECT_NEAR(player->transform().position().y, 0.9f, 0.1f) << "standing on the floor";
}

TEST_F(PhysicsComponents, TriggerContactsReachComponentsWithTheOtherTag) {
    // 60 steps of 0.1 m take the player to x = -6, inside the zone, and the same number bring it
    // back out: one enter and one exit.
    Walk({-1, 0, 0}, 5, 1.2f);
    Walk({1, 0, 0}, 5, 1.2f);
    std::vector<std::string> triggers;
    // Solid contacts, such as the one with the floor, are logged too and are left out here.
    for (auto& e : log->events)
        if (e.rfind("enter", 0) == 0 || e.rfind("exit", 0) == 0) triggers.push_back(e);
    EXPECT_EQ(triggers, (std::vector<std::string>{"enter:RuinTransform", "exit:RuinTransform"}));
}

TEST_F(PhysicsComponents, AVolumeSwitchedToTriggerLetsTheBodyThrough) {
    GameObject* wall = w->Find("Wall");
    wall->GetComponent<BoxCollider>()->SetTrigger(true);
    Walk({0, 0, 1}, 5, 2.0f);
    // Beyond the wall's far face, so the player passed through and did not just sink in.
    EXPECT_GT(player->transform().position().z, 5.5f);
}

TEST_F(PhysicsComponents, RaycastAndOverlapSeeColliders) {
    w->Step(0.02f);
    auto hit = physics::Raycast(*w, {0, 1, -5}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    // The ray runs along z and meets the player at the origin before the wall.
    EXPECT_EQ(&hit->collider->gameObject(), player);
    auto near = physics::OverlapSphere(*w, {-5, 1, 0}, 0.5f);
    // The sphere's lowest point is 0.5 m above the floor, so the trigger zone alone is found.
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->gameObject().name, "Zone");
}

TEST_F(PhysicsComponents, AddingABodyAtRunTimeMakesAPieceFall) {
    GameObject* piece = w->CreateObject("Piece");
    piece->transform().SetPosition({3, 3, 0});
    piece->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    w.Seconds(0.5);
    EXPECT_FLOAT_EQ(piece->transform().position().y, 3) << "a static collider does not fall";
    piece->AddComponent<Rigidbody>();
    w.Seconds(2);
    // Half the cube's 0.5 m height: it rests on the floor.
    EXPECT_NEAR(piece->transform().position().y, 0.25f, 0.05f);
}
