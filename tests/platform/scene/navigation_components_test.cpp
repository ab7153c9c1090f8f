/*
 * Loads a small walled level and runs simulated time to check that an agent finds its way round an
 * obstacle and can be halted midway. The fixture loads the level afresh for each test, which sets
 * a destination, lets seconds pass, then reads the guard's position or remaining distance.
 */
#include <gtest/gtest.h>

#include "game_library.h"
#include "platform/scene/navigation_components.h"
#include "support/test_world.h"

using namespace engine;

namespace {
const char* kLevel = R"({"objects": [
  {"name": "Level", "components": [{"type": "NavMeshSurface"}], "children": [
    {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [12, 2, 1]}]},
    {"name": "Guard", "position": [0, 0, -5],
     "components": [{"type": "NavMeshAgent", "speed": 4}]}
  ]}
]})";
}

class NavigationComponents : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        ASSERT_TRUE(w.LoadText(kLevel)) << w->LastLoadErrors()[0];
        guard = w->Find("Guard");
        agent = guard->GetComponent<NavMeshAgent>();
    }
    havoc_test::TestWorld w;
    GameObject* guard = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavigationComponents, AnAgentWalksAroundTheWallToItsDestination) {
    EXPECT_TRUE(std::isinf(agent->remainingDistance())) << "no path yet reads as far away";
    agent->SetDestination({0, 0, 5});
    w.Seconds(0.2);
    // The straight line is 10 m, but the wall spans x from -6 to 6, so the way round either end is
    // about 16 m.
    float start = agent->remainingDistance();
    EXPECT_GT(start, 10.f) << "the path goes round the wall";
    w.Seconds(8);
    EXPECT_LT(agent->remainingDistance(), 0.2f);
    EXPECT_NEAR(guard->transform().position().z, 5, 0.3);
}

TEST_F(NavigationComponents, ADisabledAgentStaysWhereItIsAndResumes) {
    agent->SetDestination({8, 0, -5});
    // 8 m at speed 4 takes about 2 s, so the guard is still under way when the agent is switched
    // off. No second destination is set later: the first one has to survive.
    w.Seconds(0.5);
    agent->SetEnabled(false);
    Vec3 held = guard->transform().position();
    w.Seconds(1);
    EXPECT_EQ(guard->transform().position(), held);
    agent->SetEnabled(true);
    w.Seconds(4);
    EXPECT_NEAR(guard->transform().position().x, 8, 0.3);
}
