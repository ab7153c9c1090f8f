// The patrol base shared by guards and visitors: the locomotion property, waypoint groups, the
// loop of legs with random pauses, and content faults (no waypoints, waypoints off the mesh or
// out of reach).
#include <set>

#include "characters/Destination.h"
#include "characters/Guard.h"
#include "characters/People.h"
#include "game/characters/character_access.h"
#include "game/characters/game_scene.h"
#include "platform/scene/render_components.h"
#include "support/case_name.h"

using engine::Vec3;
using gametest::CharacterSpec;
using gametest::Json;
using Access = CharacterTestAccess;

namespace {
// Where the objects passed to Add end up in the loaded scene; log messages name the same path
// without the leading slash.
constexpr const char* kLevel = "/Levels/Level0/";

// Distance on the ground plane. Height is dropped, so a character standing slightly above or below
// a point still counts as being at it.
float Flat(Vec3 a, Vec3 b) { return engine::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }
}  // namespace

// Fixture for the patrol tests. Characters are described with Add first, then Load builds the
// scene, and only after that can Visitor or Get find them.
class CharacterBase : public gametest::GameSceneTest {
protected:
    People* Visitor(const std::string& name) { return Get<People>(std::string(kLevel) + name); }
    // The destinations the agent was given, in order, without repeats of the same point.
    std::vector<Vec3> Legs(engine::NavMeshAgent& agent, double seconds) {
        // Samples the agent once per frame for the given span of simulated time. A destination is
        // noted only when it differs from the last one noted, so two legs in a row to the same
        // point show up as one. The had flag keeps out.back() from being read while the list is
        // empty.
        std::vector<Vec3> out;
        bool had = false;
        double end = w->time().time + seconds;
        while (w->time().time < end) {
            w.Frames(1);
            if (agent.hasDestination && (!had || !(out.back() == agent.destination()))) {
                out.push_back(agent.destination());
                had = true;
            }
        }
        return out;
    }
};

struct LocomotionCase {
    AnimStat stat;
    float locomotion;
};

class AnimStatWrites : public CharacterBase, public ::testing::WithParamInterface<LocomotionCase> {};

TEST_P(AnimStatWrites, WritesTheLevelOverTenAsLocomotion) {
    Add(gametest::CharacterJson("People", {.name = "V"}));
    Load();
    w.Frames(1);
    People* v = Visitor("V");
    // 0.37 is none of the expected values, so even the idle case, which expects 0, passes only if
    // the assignment below really writes. No frame runs between the assignment and the check: the
    // write reaches the animator at once.
    v->_Animator->SetFloat("Locomotion", 0.37f);
    v->_AnimStat = GetParam().stat;
    EXPECT_EQ(v->_Animator->GetFloat("Locomotion"), GetParam().locomotion);
}

INSTANTIATE_TEST_SUITE_P(Levels, AnimStatWrites,
                         ::testing::Values(LocomotionCase{AnimStat::Idle, 0.0f},
                                           LocomotionCase{AnimStat::Walking, 0.5f},
                                           LocomotionCase{AnimStat::Running, 1.0f}),
                         [](const auto& info) {
                             return havoc_test::CaseName(info.param.stat == AnimStat::Idle      ? "idle"
                                                         : info.param.stat == AnimStat::Walking ? "walking"
                                                                                                : "running");
                         });

TEST_F(CharacterBase, DestinationAppendsItsChildrenBehindTheEditorEntriesAndLeavesTheCharacter) {
    Json guard = gametest::CharacterJson(
        "Guard", {.name = "G", .position = {2, 0, 3}, .waypoints = {{1, 0, 0}, {0, 0, 4}, {-3, 0, 1}}});
    // Index 3 is the place of the guard's own component in the generated JSON, and the last child
    // is its waypoint group. Both depend on the layout CharacterJson produces and must follow it
    // if that changes.
    guard["components"][3]["destinations"] = Json::array({{{"ref", "/Levels/Level0/Post"}}});
    // A waypoint without a marker is still a waypoint.
    guard["children"].back()["children"][2].erase("components");
    Add({{"name", "Post"}, {"position", {5, 0, 5}}});
    Add(guard);
    Load();

    Guard* g = Get<Guard>(std::string(kLevel) + "G");
    ASSERT_NE(g, nullptr);
    // One entry from the scene, Post, plus three children of the group. The child that lost its
    // components is counted too.
    ASSERT_EQ(g->destinations.size(), 4u);
    EXPECT_EQ(g->destinations[0]->gameObject().name, "Post");
    // The children follow Post in their own order, so WP0 is entry 1, WP1 entry 2 and WP2 entry 3.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g->destinations[size_t(i) + 1]->gameObject().name, "WP" + std::to_string(i));

    engine::GameObject* path = w->Find("/Waypoints/Path");
    ASSERT_NE(path, nullptr) << "the waypoint group moves under allDestinationPoints";
    EXPECT_EQ(path->transform().parent(), &w->Find("Waypoints")->transform());
    // The waypoint was given relative to the guard: (2, 0, 3) + (1, 0, 0) = (3, 0, 3). Moving the
    // group to another parent must not shift it.
    EXPECT_EQ(g->destinations[1]->position(), (Vec3{3, 0, 3})) << "world placement kept";
    // The markers of waypoints a character has taken are hidden. Only entries 1 and 2 are asked,
    // because WP2 no longer has a renderer.
    EXPECT_FALSE(g->destinations[1]->gameObject().GetComponent<engine::Renderer>()->enabled());
    EXPECT_FALSE(g->destinations[2]->gameObject().GetComponent<engine::Renderer>()->enabled());

    // The waypoints stay where they were placed while the guard walks.
    w.Seconds(2);
    // The guard must have left its start, or the next check would prove nothing. WP1 then still
    // lies at (2, 0, 3) + (0, 0, 4) = (2, 0, 7) and has not been carried along.
    EXPECT_GT(Flat(g->transform().position(), {2, 0, 3}), 0.5f);
    EXPECT_EQ(g->destinations[2]->position(), (Vec3{2, 0, 7}));
}

TEST_F(CharacterBase, DestinationUnderAnObjectThatIsNoCharacterOnlyMoves) {
    Add({{"name", "Stand"}, {"position", {1, 0, 1}}, {"children", Json::array({gametest::PathJson({{1, 0, 0}})})}});
    Load();
    engine::GameObject* path = w->Find("/Waypoints/Path");
    ASSERT_NE(path, nullptr);
    engine::GameObject& marker = path->transform().GetChild(0)->gameObject();
    EXPECT_TRUE(marker.GetComponent<engine::Renderer>()->enabled()) << "nobody took the waypoint, the marker stays";
    // Stand at (1, 0, 1) plus the offset (1, 0, 0), so the place is kept here as well.
    EXPECT_EQ(marker.transform().position(), (Vec3{2, 0, 1}));
}

TEST_F(CharacterBase, TheFirstLegGoesToWaypointOneAndTheLoopWrapsToWaypointZero) {
    Add(gametest::CharacterJson(
        "People", {.name = "V", .waypoints = {{0, 0, 0}, {3, 0, 0}, {3, 0, 3}}, .waitingTime = {0.1f, 0.1f}}));
    Load();
    People* v = Visitor("V");
    // Equal waiting bounds make each pause a fixed 0.1 s, which leaves the 12 s almost wholly to
    // walking, enough for the four legs read below.
    std::vector<Vec3> legs = Legs(*v->gameObject().GetComponent<engine::NavMeshAgent>(), 12);
    ASSERT_GE(legs.size(), 4u);
    EXPECT_EQ(legs[0], (Vec3{3, 0, 0}));
    EXPECT_EQ(legs[1], (Vec3{3, 0, 3}));
    EXPECT_EQ(legs[2], (Vec3{0, 0, 0})) << "from index 2 the next leg goes to waypoint 0";
    EXPECT_EQ(legs[3], (Vec3{3, 0, 0}));
}

TEST_F(CharacterBase, TwoLegsStartedTogetherWalkOnlyOne) {
    Add(gametest::CharacterJson(
        "People", {.name = "V", .waypoints = {{0, 0, 0}, {3, 0, 0}, {3, 0, 3}}, .waitingTime = {0.3f, 0.3f}}));
    Load();
    w.Frames(1);  // the first frame starts one leg
    People* v = Visitor("V");
    v->StartCoroutine(Access::Leg(*v));
    // Longer than the fixed pause of 0.3 s, so both legs have come to the point where they would
    // set off.
    w.Seconds(0.4);
    EXPECT_TRUE(Access::Walking(*v));
    // If both had set off, the index would have moved on twice, to 2.
    EXPECT_EQ(Access::Index(*v), 1) << "the second leg found one under way and ended";
    // The visitor is still walking here, yet no routine is left: a leg's routine ends once the
    // destination is set and does not wait for the arrival.
    EXPECT_EQ(w->RoutinesOf(*v), 0);
}

TEST_F(CharacterBase, AGuardsLegLeavesWatchingAloneAVisitorsLegClearsIt) {
    Add(gametest::CharacterJson("Guard", {.name = "G", .waypoints = {{0, 0, 0}, {3, 0, 0}}}));
    Add(gametest::CharacterJson("People", {.name = "V", .position = {-4, 0, 0}, .waypoints = {{0, 0, 0}, {0, 0, 3}}}));
    Load();
    w.Frames(1);
    Guard* g = Get<Guard>(std::string(kLevel) + "G");
    People* v = Visitor("V");
    // Set by hand so that there is something to lose: the guard's leg has to leave it standing,
    // while the visitor's leg clears the flag that visitor began with.
    g->_Animator->SetBool("Watching", true);
    EXPECT_TRUE(v->_Animator->GetBool("Watching")) << "a visitor starts out watching";
    w.Seconds(0.55);
    // Both must have set off by now. Before a leg starts, the flags would say nothing about what
    // it does to them.
    ASSERT_TRUE(Access::Walking(*g));
    ASSERT_TRUE(Access::Walking(*v));
    EXPECT_TRUE(g->_Animator->GetBool("Watching"));
    EXPECT_FALSE(v->_Animator->GetBool("Watching"));
    EXPECT_EQ(v->_Animator->GetFloat("Locomotion"), 0.5f);
}

TEST_F(CharacterBase, PausesAreDrawnBetweenTheShortestAndTheLongest) {
    Add(gametest::CharacterJson("People",
                                {.name = "V", .waypoints = {{0, 0, 0}, {1, 0, 0}}, .waitingTime = {0.4f, 0.8f}}));
    Load();
    People* v = Visitor("V");
    std::vector<double> pauses;
    // Negative means no arrival seen yet. It keeps the wait before the very first leg out of the
    // list, as that one does not begin with an arrival.
    double arrived = -1;
    bool walking = false;
    // The 30 s limit ends the loop if the visitor stops walking; the count of eight below then
    // fails instead of the test hanging.
    while (pauses.size() < 8 && w->time().time < 30) {
        w.Frames(1);
        bool now = Access::Walking(*v);
        if (walking && !now) arrived = w->time().time;
        if (!walking && now && arrived >= 0) pauses.push_back(w->time().time - arrived);
        walking = now;
    }
    ASSERT_EQ(pauses.size(), 8u);
    std::set<int> distinct;
    for (double p : pauses) {
        // Arrival is noticed on a frame tick and the leg starts on one: a frame either side.
        EXPECT_GE(p, 0.4 - 1e-6);
        EXPECT_LE(p, 0.8 + 2 * havoc_test::TestWorld::kFrame);
        // Groups the pauses by hundredths of a second, so 0.537 becomes 53. More than two groups
        // among eight pauses rules out a single draw that is used again and again.
        distinct.insert(int(p * 100));
    }
    EXPECT_GT(distinct.size(), 2u) << "the pause is drawn anew at each waypoint";
}

TEST_F(CharacterBase, ACharacterWithoutWaypointsStaysPutAndSaysSoOnce) {
    // With a waiting time of zero a retry could come on every frame, so 3 s would give a repeated
    // warning or a routine left running plenty of chances to show.
    Add(gametest::CharacterJson("People", {.name = "Loner", .position = {4, 0, 4}, .waitingTime = {0, 0}}));
    Add(gametest::CharacterJson("Guard", {.name = "Post", .position = {-4, 0, 4}}));
    Load();
    w.Seconds(3);
    People* v = Visitor("Loner");
    EXPECT_LT(Flat(v->transform().position(), {4, 0, 4}), 0.05f);
    EXPECT_FALSE(Access::Walking(*v));
    EXPECT_EQ(w->RoutinesOf(*v), 0) << "nothing keeps retrying";
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/Loner: has no waypoints"), 1);
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/Post: guard has no waypoints"), 1);
}

TEST_F(CharacterBase, AWaypointOffTheMeshIsReportedOnceAndTheLoopGoesOn) {
    // Waypoint 1 lies 2 m beyond the floor's edge: the visitor stops at the nearest point.
    Add(gametest::CharacterJson(
        "People",
        {.name = "V", .position = {16, 0, 0}, .waypoints = {{0, 0, 0}, {6, 0, 0}}, .waitingTime = {0.1f, 0.1f}}));
    Load();
    People* v = Visitor("V");
    int visitsHome = 0;
    // Starts as true because the visitor begins at home; otherwise its starting place would be
    // counted as the first return.
    bool wasHome = true;
    for (double end = w->time().time + 15; w->time().time < end;) {
        w.Frames(1);
        bool home = Flat(v->transform().position(), {16, 0, 0}) < 0.3f;
        if (home && !wasHome) ++visitsHome;
        wasHome = home;
    }
    // Two returns mean two trips towards waypoint 1, at x = 16 + 6 = 22, so the single warning
    // below also shows that the second trip was not reported again.
    EXPECT_GE(visitsHome, 2) << "the loop keeps going after the unreachable waypoint";
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/V: waypoint 1"), 1);
}

TEST_F(CharacterBase, AWaypointInAWalledOffRoomIsReportedOnceAndNothingSpins) {
    // A closed room: its floor is walkable but cannot be reached from outside.
    for (auto [name, pos, size] :
         {std::tuple{"N", Vec3{-10, 1, -6}, Vec3{6, 2, 0.5f}}, std::tuple{"S", Vec3{-10, 1, -12}, Vec3{6, 2, 0.5f}},
          std::tuple{"E", Vec3{-7, 1, -9}, Vec3{0.5f, 2, 6}}, std::tuple{"W", Vec3{-13, 1, -9}, Vec3{0.5f, 2, 6}}})
        Add({{"name", std::string("Wall") + name},
             {"position", {pos.x, pos.y, pos.z}},
             {"components", Json::array({{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}})}});
    // Waypoint 1 lies at (-10, 0, 0) + (0, 0, -9) = (-10, 0, -9), the middle of the room, whose
    // walls run along x = -13 and -7 and z = -12 and -6.
    Add(gametest::CharacterJson(
        "People",
        {.name = "V", .position = {-10, 0, 0}, .waypoints = {{0, 0, 0}, {0, 0, -9}}, .waitingTime = {0.2f, 0.2f}}));
    Load();
    People* v = Visitor("V");
    bool inside = false;
    for (double t = w->time().time + 12; w->time().time < t;) {
        w.Frames(1);
        Vec3 p = v->transform().position();
        // Once true it stays true, so even a single frame spent between the walls fails the test.
        inside = inside || (p.x > -13 && p.x < -7 && p.z > -12 && p.z < -6);
    }
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/V: waypoint 1"), 1);
    EXPECT_FALSE(inside);
    // One routine may be waiting out a pause when the time ends. More than one would mean that
    // legs are piling up.
    EXPECT_LE(w->RoutinesOf(*v), 1);
}

TEST_F(CharacterBase, VisitorsSharingAWaypointArriveAroundItWithoutAWarning) {
    // Six visitors with the same second waypoint (world (0, 0, 6)), setting off together and
    // watching there a while: the later ones are held back by those already there. They have
    // arrived where they stand, and nothing is wrong with the point.
    const Vec3 shared{0, 0, 6};
    // All six stand 6 to 6.4 m from the shared point, for example (-5, 0, 2) at the root of 25 +
    // 16, so they reach it at nearly the same time and crowd each other.
    const std::vector<Vec3> starts{{-5, 0, 2}, {0, 0, 0}, {5, 0, 2}, {0, 0, 12}, {-5, 0, 10}, {5, 0, 10}};
    for (size_t i = 0; i < starts.size(); ++i) {
        const Vec3 s = starts[i];
        // Waypoints are relative to the character, so the shared point has to be converted for
        // each start: from (-5, 0, 2) it is (5, 0, 4).
        Add(gametest::CharacterJson("People", {.name = std::string("V").append(std::to_string(i)),
                                               .position = {s.x, s.y, s.z},
                                               .waypoints = {{0, 0, 0}, {shared.x - s.x, 0, shared.z - s.z}},
                                               .waitingTime = {0.2f, 3.0f}}));
    }
    Load();
    // Where each visitor stood when it arrived at the shared waypoint, farthest first.
    std::vector<float> arrivedAt(starts.size(), -1.0f);
    std::vector<bool> walking(starts.size(), false);
    for (double end = w->time().time + 15; w->time().time < end;) {
        w.Frames(1);
        for (size_t i = 0; i < starts.size(); ++i) {
            People* v = Visitor(std::string("V").append(std::to_string(i)));
            const bool now = Access::Walking(*v);
            // Walking has just ended and the index still names the waypoint that was reached.
            // Index 1 is the shared one; arrivals back at the start have index 0 and are passed
            // over.
            if (walking[i] && !now && Access::Index(*v) == 1)
                arrivedAt[i] = std::max(arrivedAt[i], Flat(v->transform().position(), shared));
            walking[i] = now;
        }
    }
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "off the navigation mesh"), 0);
    // The slots start at -1, so a value of zero or more proves that this visitor did arrive.
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_GE(arrivedAt[i], 0.0f) << "V" << i << " arrived";
    EXPECT_GT(*std::max_element(arrivedAt.begin(), arrivedAt.end()), 1.0f)
        << "the case needs a visitor held back farther from the point than a waypoint may be missed by";
}
