// Visitors: watching poses, the turn to the waypoint's heading on arrival, and the reaction to
// vandalism (OnRun), which runs hosted by the player's component.
#include <set>

#include "characters/People.h"
#include "game/characters/character_access.h"
#include "game/characters/game_scene.h"

using engine::Vec3;
using gametest::CharacterSpec;
using gametest::Json;
using Access = CharacterTestAccess;

namespace {
// (Built by appending: GCC 12 warns falsely about "literal" + std::string here.)
std::string Name(int i) {
    std::string n = "V";
    n += std::to_string(i);
    return n;
}
// Leaves height out, so that a difference in y between agent and waypoint does not count as
// distance.
float Flat(Vec3 a, Vec3 b) { return engine::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }
}  // namespace

// Visitors are added to the JSON before Load, as guards are. Disturb starts the reaction, and the
// tests then step to just before and just after its two deadlines: about 1 s, when the visitor
// sets off, and about 1.5 s, when isDisturbed clears.
class Visitors : public gametest::GameSceneTest {
protected:
    People* VisitorAt(const std::string& name) {
        std::string path = "/Levels/Level0/";
        path += name;
        return Get<People>(path);
    }
    engine::NavMeshAgent& AgentOf(People& v) { return *v.gameObject().GetComponent<engine::NavMeshAgent>(); }
    // Sums over all emojis, so a test can expect one play without knowing which emoji was picked.
    // Every entry of the list must be set.
    int EmojiPlays(People& v) {
        int n = 0;
        for (auto& e : v.emoji) n += e->playCount();
        return n;
    }
    // What the player's interaction does to a visitor it startles.
    void Disturb(People& v) {
        // The flag is raised here, before the routine starts; the routine lowers it at the end of
        // the reaction.
        v.isDisturbed = true;
        // OnRun stops the visitor's own routines. Hosted on the visitor it would be among those
        // stopped, so the player hosts it.
        player().StartCoroutine(v.OnRun());
    }
};

TEST_F(Visitors, WatchingPosesAreAlwaysOneToFiveAndAllAppear) {
    // Twelve visitors on short 1.5 m legs with brief pauses give many arrivals, and so many
    // chances for a new pose.
    for (int i = 0; i < 12; ++i)
        Add(gametest::CharacterJson("People", {.name = Name(i),
                                               .position = {-15.0f + 2.5f * float(i), 0, 5},
                                               .waypoints = {{0, 0, 0}, {0, 0, 1.5f}},
                                               .waitingTime = {0.05f, 0.2f}}));
    Load();
    std::set<int> seen;
    for (int f = 0; f < 900; ++f) {
        w.Frames(1);
        for (int i = 0; i < 12; ++i) {
            int pose = VisitorAt(Name(i))->_Animator->GetInteger("Random");
            // Checked from the first frame on, so a pose of 0 before the first arrival would fail
            // as well.
            ASSERT_GE(pose, 1);
            ASSERT_LE(pose, 5);
            seen.insert(pose);
        }
    }
    // A random range that left out its upper end would yield four poses here.
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(Visitors, OnArrivalAVisitorTurnsToTheWaypointsHeadingAndWatches) {
    // The walk runs along x, so a heading of 200 can't be left over from the direction of travel.
    // The 3 s pause outlasts the 1.25 s of checks after arrival.
    Add(gametest::CharacterJson(
        "People", {.name = "V", .waypoints = {{0, 0, 0}, {4, 0, 0}}, .headings = {0, 200}, .waitingTime = {3, 3}}));
    Load();
    People* v = VisitorAt("V");
    ASSERT_TRUE(StepUntil([&] { return Access::Walking(*v); }, 4));
    ASSERT_TRUE(StepUntil([&] { return !Access::Walking(*v); }, 6));
    EXPECT_EQ(v->_Animator->GetFloat("Locomotion"), 0.0f);
    EXPECT_TRUE(v->_Animator->GetBool("Watching"));
    w.Seconds(0.25);
    EXPECT_NEAR(v->transform().eulerAngles().y, 200, 0.5);
    w.Seconds(1);
    EXPECT_NEAR(v->transform().eulerAngles().y, 200, 0.5) << "and keeps looking that way while it watches";
}

TEST_F(Visitors, OnRunHostedByThePlayerOutlivesTheVisitorsOwnStop) {
    // With pauses of 10 s the visitor would not set off by itself during the test, so a leg that
    // starts after 1 s comes from OnRun.
    Add(gametest::CharacterJson(
        "People", {.name = "V", .waypoints = {{0, 0, 0}, {4, 0, 0}}, .waitingTime = {10, 10}, .emojis = 4}));
    Load();
    w.Frames(1);
    People* v = VisitorAt("V");
    ASSERT_EQ(w->RoutinesOf(*v), 1) << "its pause before the first leg";
    Disturb(*v);
    EXPECT_EQ(w->RoutinesOf(*v), 0) << "OnRun stops the visitor's own routines";
    EXPECT_EQ(w->RoutinesOf(player()), 1);
    EXPECT_EQ(EmojiPlays(*v), 1);
    // Just past the 1 s mark, while the half second for which the visitor stays disturbed is still
    // running.
    w.Seconds(1.02);
    EXPECT_TRUE(Access::Walking(*v));
    EXPECT_EQ(Access::Index(*v), 1);
    EXPECT_EQ(AgentOf(*v).destination(), (Vec3{4, 0, 0}));
    EXPECT_FALSE(v->_Animator->GetBool("Watching"));
    EXPECT_EQ(v->_Animator->GetFloat("Locomotion"), 0.5f);
    EXPECT_TRUE(v->isDisturbed);
    w.Seconds(0.5);
    EXPECT_FALSE(v->isDisturbed);
    EXPECT_EQ(EmojiPlays(*v), 1);
}

TEST_F(Visitors, DisturbedWhileWatchingItLeavesAfterOneSecondWithoutTheRestOfItsPause) {
    Add(gametest::CharacterJson("People", {.name = "V", .waypoints = {{0, 0, 0}, {4, 0, 0}}, .waitingTime = {20, 20}}));
    Load();
    w.Seconds(1);
    People* v = VisitorAt("V");
    Disturb(*v);
    // 0.95 s and then 1.05 s bracket the moment of leaving; the 20 s pause still has most of its
    // length to go.
    w.Seconds(0.95);
    EXPECT_FALSE(Access::Walking(*v));
    w.Seconds(0.1);
    EXPECT_TRUE(Access::Walking(*v));
    ASSERT_TRUE(StepUntil([&] { return !Access::Walking(*v); }, 5)) << "arrives and returns to its stroll";
    EXPECT_LT(Flat(v->transform().position(), {4, 0, 0}), 0.3f);
    EXPECT_EQ(w->RoutinesOf(*v), 1) << "the ordinary pause at the new waypoint";
}

TEST_F(Visitors, DisturbedWhileWalkingItKeepsOnForOneSecondThenHeadsForTheWaypointAfter) {
    // The first leg is 15 m, over 4 s at 3.5 m/s, so the visitor is still far from waypoint 1 when
    // the reaction ends.
    Add(gametest::CharacterJson(
        "People", {.name = "V", .waypoints = {{0, 0, 0}, {0, 0, 15}, {6, 0, 0}}, .waitingTime = {0.1f, 0.1f}}));
    Load();
    People* v = VisitorAt("V");
    ASSERT_TRUE(StepUntil([&] { return Access::Walking(*v); }, 2));
    w.Seconds(1);
    ASSERT_EQ(Access::Index(*v), 1);
    Disturb(*v);
    const float z0 = v->transform().position().z;
    w.Seconds(0.95);
    EXPECT_EQ(AgentOf(*v).destination(), (Vec3{0, 0, 15}));
    EXPECT_GT(v->transform().position().z, z0 + 1) << "still walking";
    w.Seconds(0.1);
    // The index moves from 1 to 2 although waypoint 1 was never reached: the reaction gives up the
    // current leg.
    EXPECT_EQ(Access::Index(*v), 2);
    EXPECT_EQ(AgentOf(*v).destination(), (Vec3{6, 0, 0}));
}

TEST_F(Visitors, AVisitorIsNotStartledTwiceWithinItsReaction) {
    Add(gametest::CharacterJson("People", {.name = "V", .waypoints = {{0, 0, 0}, {4, 0, 0}}, .waitingTime = {5, 5}}));
    Load();
    w.Frames(1);
    People* v = VisitorAt("V");
    Disturb(*v);
    // 1.4 s and 1.55 s lie on either side of the 1.5 s at which the flag clears.
    w.Seconds(1.4);
    EXPECT_TRUE(v->isDisturbed) << "a second act now would skip it";
    w.Seconds(0.15);
    EXPECT_FALSE(v->isDisturbed);
}

TEST_F(Visitors, WithOneWaypointAVisitorKeepsWalkingBackToIt) {
    Add(gametest::CharacterJson(
        "People", {.name = "V", .position = {0, 0, 0}, .waypoints = {{3, 0, 0}}, .waitingTime = {0.2f, 0.2f}}));
    Load();
    People* v = VisitorAt("V");
    ASSERT_TRUE(StepUntil([&] { return Access::Walking(*v); }, 1));
    EXPECT_EQ(AgentOf(*v).destination(), (Vec3{3, 0, 0}));
    ASSERT_TRUE(StepUntil([&] { return !Access::Walking(*v); }, 4));
    // With a single waypoint the next index wraps back to 0, so the visitor has the same target
    // again, where a guard would stay put.
    EXPECT_EQ(Access::Index(*v), 0);
    // Pushed away and disturbed: it walks back to waypoint 0.
    AgentOf(*v).Warp({-2, 0, 0});
    // The warp has put it 5 m from its waypoint, so the walk back can be told from standing still.
    Disturb(*v);
    w.Seconds(1.05);
    EXPECT_TRUE(Access::Walking(*v));
    EXPECT_EQ(AgentOf(*v).destination(), (Vec3{3, 0, 0}));
    ASSERT_TRUE(StepUntil([&] { return !Access::Walking(*v); }, 5));
    EXPECT_LT(Flat(v->transform().position(), {3, 0, 0}), 0.3f);
}

TEST_F(Visitors, AVisitorWithoutWaypointsStillReactsAndCalmsDownOnTime) {
    // No waypoints means that no Path child is made at all, so the reaction has to cope without a
    // destination.
    Add(gametest::CharacterJson("People", {.name = "V", .position = {2, 0, 2}}));
    Load();
    w.Frames(1);
    People* v = VisitorAt("V");
    Disturb(*v);
    EXPECT_EQ(EmojiPlays(*v), 1);
    w.Seconds(1.52);
    EXPECT_FALSE(v->isDisturbed);
    EXPECT_FALSE(Access::Walking(*v));
    EXPECT_LT(Flat(v->transform().position(), {2, 0, 2}), 0.05f);
}

TEST_F(Visitors, AVisitorDestroyedDuringItsReactionEndsItQuietly) {
    Add(gametest::CharacterJson("People", {.name = "V", .waypoints = {{0, 0, 0}, {4, 0, 0}}}));
    Load();
    w.Frames(1);
    People* v = VisitorAt("V");
    Disturb(*v);
    // The routine lives on the player, so destroying the visitor does not remove it; it has to
    // notice and end. From here on v must not be used.
    w->Destroy(&v->gameObject());
    // Longer than the whole 1.5 s reaction, so every wait inside it has come due with the visitor
    // gone.
    w.Seconds(2);
    EXPECT_EQ(w->RoutinesOf(player()), 0);
}
