// Guards: patrol until the alarm, then chase the player every frame, catch strictly within
// hitDistance, beat the player (punches every 0.4 s) and end the level 2 s later, once; head for
// the exit's waiting spot once the player is inside.
#include "characters/Guard.h"
#include "game/characters/character_access.h"
#include "game/characters/game_scene.h"
#include "exit/Lift.h"
#include "platform/scene/feedback_components.h"
#include "ui/UIManager.h"

using engine::Vec3;
using gametest::CharacterSpec;
using gametest::Json;
using Access = CharacterTestAccess;

namespace {
// The haptic pattern that the tests hand to Pulses; they expect one such pulse for each guard that
// catches the player.
constexpr int kFailure = 3;
}

// Each test adds its guards to the scene JSON and then calls Load, which serialises that JSON, so
// a guard added later would not exist in the world. Pointers are looked up after loading. Alarm
// and PlacePlayer then set up the chase, and frames are stepped by hand, so timings are game time
// rather than wall time.
class Guards : public gametest::GameSceneTest {
protected:
    // Add puts objects under the first child of Levels, hence the fixed path. The result is null
    // if the name is wrong or the object has no Guard, and the tests use it unchecked.
    Guard* GuardAt(const std::string& name) { return Get<Guard>("/Levels/Level0/" + name); }
    // Dereferences without a check, relying on CharacterJson giving every character a
    // NavMeshAgent.
    engine::NavMeshAgent& AgentOf(Guard& g) { return *g.gameObject().GetComponent<engine::NavMeshAgent>(); }
    // Raises the alarm as the first damaged item would, and waits for the guards to run.
    void Alarm() {
        // The guard first glares with its agent off and starts to run about half a second later;
        // 0.55 s takes the test just past that. A guard that starts within hitDistance may already
        // have caught the player when this returns.
        gm().ChasePlayer();
        w.Seconds(0.55);
    }
    void PlacePlayer(Vec3 p) {
        // Made kinematic before the move, so that physics does not carry the player away from the
        // spot the test measures from.
        player().rb->SetKinematic(true);
        player().transform().SetPosition(p);
    }
};

TEST_F(Guards, APatrollingGuardWalksItsLoopAndRegistersItself) {
    // Waypoints are local to the character. This guard stands at the origin, so their x values, 0
    // and 4, are also the world destinations checked below.
    Add(gametest::CharacterJson("Guard",
                                {.name = "G", .waypoints = {{0, 0, 0}, {4, 0, 0}}, .waitingTime = {0.2f, 0.2f}}));
    Load();
    Guard* g = GuardAt("G");
    w.Frames(1);
    ASSERT_EQ(gm()._Guards.size(), 1u);
    EXPECT_EQ(gm()._Guards[0].Get(), g);
    std::vector<float> xs;
    // A leg of 4 m at the default 3.5 m/s takes a little over a second, plus a 0.2 s pause, so 10
    // s leaves ample room for the three legs needed.
    for (double end = w->time().time + 10; w->time().time < end;) {
        w.Frames(1);
        engine::NavMeshAgent& a = AgentOf(*g);
        // Records a destination when it differs from the last one recorded, so the many frames of
        // one leg give a single entry.
        if (a.hasDestination && (xs.empty() || xs.back() != a.destination().x)) xs.push_back(a.destination().x);
    }
    ASSERT_GE(xs.size(), 3u);
    // The guard starts on waypoint 0, so its first leg goes to waypoint 1 at x = 4; after that the
    // index wraps round to 0.
    EXPECT_EQ(xs[0], 4.f);
    EXPECT_EQ(xs[1], 0.f);
    EXPECT_EQ(xs[2], 4.f);
    // The loop may end during a leg or a pause, so the expected blend value is taken from the
    // guard's present state.
    EXPECT_EQ(g->_Animator->GetFloat("Locomotion"), Access::Walking(*g) ? 0.5f : 0.0f);
}

TEST_F(Guards, AGuardWithOneWaypointStandsButIsAlertedChasesAndCatches) {
    // The lone waypoint lies 3 m from the guard, so standing still can't be explained by its
    // having already arrived.
    Add(gametest::CharacterJson("Guard",
                                {.name = "G", .position = {0, 0, 0}, .waypoints = {{3, 0, 0}}, .hitDistance = 1}));
    Load();
    Guard* g = GuardAt("G");
    w.Seconds(2);
    EXPECT_FALSE(AgentOf(*g).hasDestination) << "fewer than two waypoints: it stands at its post";
    // Six metres away is well outside hitDistance, so the glare and the start of the chase can be
    // seen before any catch.
    PlacePlayer({0, 0, -6});
    gm().ChasePlayer();
    w.Frames(3);
    EXPECT_FALSE(AgentOf(*g).enabled()) << "alerted: the agent is off while the guard glares";
    EXPECT_FALSE(g->isChasingPlayer);
    w.Seconds(0.5);
    EXPECT_TRUE(g->isChasingPlayer);
    EXPECT_TRUE(AgentOf(*g).enabled());
    // The guard has to close from 6 m to under 1 m, about 1.4 s at 3.5 m/s; the limit of 5 s is
    // slack.
    ASSERT_TRUE(StepUntil([&] { return g->isChased; }, 5));
    EXPECT_TRUE(gm().isPlayerCatch);
    EXPECT_LT(g->playerDistance, 1.0f);
}

TEST_F(Guards, APatrollingGuardStartsNoNewLegWithItsAgentOffOrOnceThePlayerIsCaught) {
    Add(gametest::CharacterJson(
        "Guard",
        {.name = "Off", .position = {-6, 0, 0}, .waypoints = {{0, 0, 0}, {2, 0, 0}}, .waitingTime = {0.1f, 0.1f}}));
    Add(gametest::CharacterJson(
        "Guard",
        {.name = "Late", .position = {6, 0, 0}, .waypoints = {{0, 0, 0}, {2, 0, 0}}, .waitingTime = {0.1f, 0.1f}}));
    Load();
    Guard* off = GuardAt("Off");
    Guard* late = GuardAt("Late");
    // Both guards must be in mid-leg before anything is changed, since the test is about what
    // happens on arrival.
    ASSERT_TRUE(StepUntil([&] { return Access::Walking(*off) && Access::Walking(*late); }, 2));
    AgentOf(*off).SetEnabled(false);
    // The flag sits on the one game manager, so it holds for both guards. Late keeps its agent on,
    // so for Late the flag alone has to hold back the next leg.
    gm().isPlayerCatch = true;
    // The 2 m leg and the 0.1 s pause together take well under a second, so in 5 s a patrol that
    // went on would have changed its index.
    w.Seconds(5);
    for (Guard* g : {off, late}) {
        EXPECT_EQ(Access::Index(*g), 1) << g->gameObject().name;
        EXPECT_TRUE(Access::Walking(*g)) << "arrival is never taken up";
    }
}

TEST_F(Guards, AChasingGuardIsSentToThePlayersPositionEveryFrame) {
    // At 1 m/s and 16 m apart the guard can't reach the player during the test, so no catch cuts
    // the chase short.
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {0, 0, 8}, .speed = 1}));
    Load();
    Guard* g = GuardAt("G");
    PlacePlayer({0, 0, -8});
    Alarm();
    ASSERT_TRUE(g->isChasingPlayer);
    // The three positions differ in both x and z, and one frame is given to each, so a destination
    // refreshed less often than every frame would fail.
    for (Vec3 p : {Vec3{3, 0, -8}, Vec3{3.5f, 0, -7}, Vec3{-2, 0, -9}}) {
        player().transform().SetPosition(p);
        w.Frames(1);
        EXPECT_EQ(AgentOf(*g).destination(), p);
        EXPECT_EQ(g->_Animator->GetFloat("Locomotion"), 1.0f);
    }
    EXPECT_NEAR(g->playerDistance, engine::Distance(g->transform().position(), {-2, 0, -9}), 0.1f);
}

TEST_F(Guards, ADistanceEqualToHitDistanceDoesNotCatchAShorterOneDoes) {
    // A guard that cannot move, so the distance is exactly what the test sets.
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {0, 0, 0}, .speed = 0, .hitDistance = 3}));
    Load();
    Guard* g = GuardAt("G");
    PlacePlayer({0, 0, -8});
    Alarm();
    // Offsets are taken from where the guard stands after loading, not from its JSON position, so
    // a shift in height on the navigation surface can't enter the distance.
    const Vec3 at = g->transform().position();
    // The offset runs along one axis, so the distance is exactly 3 and can be compared with
    // EXPECT_EQ. At 3 the strict test 3 < 3 fails; at 2.99 below it holds.
    player().transform().SetPosition(at + Vec3{3, 0, 0});
    w.Frames(3);
    EXPECT_EQ(g->playerDistance, 3.0f);
    EXPECT_FALSE(g->isChased);
    EXPECT_FALSE(gm().isPlayerCatch);
    player().transform().SetPosition(at + Vec3{2.99f, 0, 0});
    w.Frames(1);
    EXPECT_TRUE(g->isChased);
    EXPECT_TRUE(gm().isPlayerCatch);
}

TEST_F(Guards, TheCatchStopsThePlayerAndStartsTheBeating) {
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {0, 0, -10}, .hitDistance = 1.5f}));
    Load();
    Guard* g = GuardAt("G");
    Player& p = player();
    // Moved through the transform and not with PlacePlayer, which would make the body kinematic
    // itself and leave the isKinematic check below proving nothing about the catch.
    p.transform().SetPosition({0, 0, -11});
    // A quarter turn makes the player's forward differ from world z, so the poof's position shows
    // that the offset follows the player's facing.
    p.transform().SetRotation(engine::Quat::Euler(0, 90, 0));
    // The rig weight and the spray are switched on first, so that finding them off later shows
    // that the catch did it.
    p._Rig->weight = 1;
    engine::Transform& jet = p.carSpray->transform();
    jet.gameObject().SetActive(true);
    Alarm();
    ASSERT_TRUE(StepUntil([&] { return g->isChased; }, 1));

    EXPECT_TRUE(p.rb->isKinematic);
    EXPECT_EQ(p._Rig->weight, 0.0f);
    EXPECT_FALSE(jet.gameObject().activeSelf());
    const engine::Transform& t = p.transform();
    Vec3 poofAt = t.position() + t.forward() * 0.18f + Vec3{0, 1.5f, 0};
    EXPECT_LT(engine::Distance(p.poofEffect->transform().position(), poofAt), 1e-4f);
    EXPECT_EQ(p.poofEffect->playCount(), 1);
    EXPECT_EQ(p.emoji[1]->playCount(), 1) << "the cry emoji";
    EXPECT_EQ(p.emoji[0]->playCount(), 0);
    EXPECT_TRUE(p._Animator->GetBool("Catched"));
    EXPECT_TRUE(gm().isPlayerCatch);
    EXPECT_TRUE(g->_Animator->GetBool("Attack"));
    EXPECT_EQ(g->_Animator->GetFloat("Locomotion"), 1.0f);
    EXPECT_FALSE(AgentOf(*g).enabled());
    EXPECT_EQ(Pulses(kFailure), 1);
    EXPECT_EQ(Plays("Angry"), 2) << "one when the chase starts, one at the catch";
}

TEST_F(Guards, PunchesEveryFourTenthsThenOneGameOverTwoSecondsAfterTheCatch) {
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {0, 0, -10}, .hitDistance = 1.5f}));
    Load();
    Guard* g = GuardAt("G");
    PlacePlayer({0, 0, -11});
    // ChasePlayer is called directly because Alarm steps 0.55 s in one go and could run past the
    // catch. StepUntil looks at every frame, so the time read next is that of the catch frame.
    gm().ChasePlayer();
    ASSERT_TRUE(StepUntil([&] { return g->isChased; }, 1));
    const double caught = w->time().time;

    std::vector<double> punches;
    double gameOverAt = -1;
    // The punch that comes with the catch is already in this count, so the loop collects just the
    // later ones.
    int seen = Plays("Punches");
    EXPECT_EQ(seen, 1) << "the first punch comes with the catch";
    // Watching for 4 s, twice the length of the beating, would reveal a late extra punch or a
    // second game over.
    while (w->time().time < caught + 4) {
        w.Frames(1);
        int now = Plays("Punches");
        if (now > seen) punches.push_back(w->time().time - caught);
        seen = now;
        if (gameOverAt < 0 && gm().isGameOver) gameOverAt = w->time().time - caught;
    }
    ASSERT_EQ(punches.size(), 4u) << "0.4, 0.8, 1.2 and 1.6 s; the loop ends at 2 s";
    // Punch i is due at 0.4 * (i + 1), so i = 2 is due at 1.2 s. Waits end on frame boundaries,
    // hence a tolerance counted in frames.
    for (size_t i = 0; i < punches.size(); ++i)
        EXPECT_NEAR(punches[i], 0.4 * double(i + 1), 2.5 * havoc_test::TestWorld::kFrame);
    EXPECT_NEAR(gameOverAt, 2.0, 1.5 * havoc_test::TestWorld::kFrame);
    EXPECT_EQ(Plays("GameOver"), 1);
    // The beating must leave no coroutine behind on the guard once the level has ended.
    EXPECT_EQ(w->RoutinesOf(*g), 0);
}

// With the shipped catch feedback on the camera (a flash and a moment of slow motion) and a squash
// on the player, the catch reads at once, every punch squashes the player, and the beating still
// lasts its 2 s of game time: only real time stretches.
TEST_F(Guards, TheCatchFlashesAndSlowsAMomentButTheBeatingKeepsItsGameTime) {
    // The feedback components go into the JSON before Load, so they come up with the scene as
    // authored ones would.
    for (Json& o : scene["objects"]) {
        if (o["name"] == "Camera") {
            o["tag"] = "MainCamera";
            o["components"].push_back({{"type", "Camera"}});
            o["components"].push_back({{"type", "ScreenFlash"}});
            o["components"].push_back({{"type", "SlowMotion"}, {"timeScale", 0.3}, {"hold", 0.3}, {"recover", 0.2}});
        }
        if (o["name"] == "Player") o["components"].push_back({{"type", "Squash"}});
    }
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {0, 0, -10}, .hitDistance = 1.5f}));
    Load();
    Guard* g = GuardAt("G");
    PlacePlayer({0, 0, -11});
    auto* flash = w->Find("/Camera")->GetComponent<engine::ScreenFlash>();
    auto* slow = w->Find("/Camera")->GetComponent<engine::SlowMotion>();
    auto* squash = player().gameObject().GetComponent<engine::Squash>();
    gm().ChasePlayer();
    ASSERT_TRUE(StepUntil([&] { return g->isChased; }, 1));
    // Both clocks are read in the same frame, so the later differences can be compared: time slows
    // with timeScale, unscaledTime does not.
    const double caught = w->time().time, caughtReal = w->time().unscaledTime;
    EXPECT_GT(flash->Current().a, 0.5f) << "the screen flashes at the catch";
    EXPECT_LT(w->time().timeScale, 0.31f) << "and the moment slows";
    EXPECT_TRUE(squash->playing()) << "the first punch comes with the catch";
    w.Frames(1);
    EXPECT_LT(squash->Scale().y, 1.0f) << "the player is squashed";

    // Starts at one with was set to true because the first squash is already playing.
    int squashes = 1;
    bool was = true;
    double gameOverAt = -1, gameOverReal = -1, fullSpeedReal = -1;
    while (w->time().time < caught + 3) {
        w.Frames(1);
        // Counts starts, not frames: a squash is new if it plays now and did not after the
        // previous frame. Each squash must therefore end before the next punch, 0.4 s later.
        if (squash->playing() && !was) ++squashes;
        was = squash->playing();
        if (fullSpeedReal < 0 && !slow->playing()) fullSpeedReal = w->time().unscaledTime - caughtReal;
        if (gameOverAt < 0 && gm().isGameOver) {
            gameOverAt = w->time().time - caught;
            gameOverReal = w->time().unscaledTime - caughtReal;
        }
    }
    EXPECT_EQ(squashes, 5) << "a squash for each punch: at 0, 0.4, 0.8, 1.2 and 1.6 s";
    EXPECT_NEAR(fullSpeedReal, 0.5, 2 * havoc_test::TestWorld::kFrame)
        << "slow for 0.3 s, back over 0.2 s of real time";
    EXPECT_EQ(w->time().timeScale, 1.0f);
    EXPECT_EQ(flash->Current().a, 0.0f) << "the flash is gone";
    EXPECT_NEAR(gameOverAt, 2.0, 1.5 * havoc_test::TestWorld::kFrame) << "the beating lasts 2 s of game time";
    // During the 0.3 s hold at scale 0.3, game time falls behind by 0.3 * 0.7 = 0.21 s, and the
    // recovery adds a little more, so the gap exceeds 0.2 s.
    EXPECT_GT(gameOverReal, gameOverAt + 0.2) << "the slow moment stretched real time only";
    EXPECT_EQ(Plays("GameOver"), 1);
}

TEST_F(Guards, TwoGuardsCatchingGiveTwoBeatingsButOneFailureScreen) {
    // Each guard stands 1 m to the side and 1.5 m in front of the player, about 1.8 m away, so
    // both are within hitDistance 2 without moving.
    Add(gametest::CharacterJson("Guard", {.name = "A", .position = {-1, 0, -9}, .hitDistance = 2}));
    Add(gametest::CharacterJson("Guard", {.name = "B", .position = {1, 0, -9}, .hitDistance = 2}));
    Load();
    Guard* a = GuardAt("A");
    Guard* b = GuardAt("B");
    PlacePlayer({0, 0, -10.5f});
    Alarm();
    ASSERT_TRUE(StepUntil([&] { return a->isChased && b->isChased; }, 2));
    w.Seconds(3);
    EXPECT_TRUE(a->_Animator->GetBool("Attack"));
    EXPECT_TRUE(b->_Animator->GetBool("Attack"));
    // Both guards play the same row of the sound table, so the count is their sum: one punch at
    // the catch and four after it, twice.
    EXPECT_EQ(Plays("Punches"), 10) << "two loops of five";
    EXPECT_EQ(Plays("GameOver"), 1);
    EXPECT_EQ(Pulses(kFailure), 2);
}

TEST_F(Guards, OnceThePlayerIsInsideTheExitTheGuardHeadsForTheSpotOnce) {
    // The guard starts about 22 m from the player and runs at 2 m/s, so it can't catch anyone
    // before the test is done.
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {-10, 0, 10}, .speed = 2, .hitDistance = 1}));
    Load();
    Guard* g = GuardAt("G");
    PlacePlayer({0, 0, -10});
    Alarm();
    w.Frames(2);
    EXPECT_EQ(AgentOf(*g).destination(), (Vec3{0, 0, -10}));
    // The flag is set by hand, which tests the guard's response without walking the player into
    // the lift.
    gm()._Lift->isPlayerEnter = true;
    w.Frames(1);
    const Vec3 spot = gm()._Lift->exitSpot->transform().position();
    EXPECT_EQ(AgentOf(*g).destination(), spot);
    player().transform().SetPosition({5, 0, -5});
    // Both possible targets move, and a full second passes. An unchanged destination shows that
    // the spot was read once, on entry.
    gm()._Lift->exitSpot->transform().SetPosition(spot + Vec3{1, 0, 0});
    w.Seconds(1);
    EXPECT_EQ(AgentOf(*g).destination(), spot) << "neither the player nor the moved spot is followed";
    EXPECT_TRUE(g->isChasingPlayer);
}

TEST_F(Guards, LoosePlayerStopsTheChase) {
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {-10, 0, 10}, .hitDistance = 1}));
    Load();
    Guard* g = GuardAt("G");
    PlacePlayer({0, 0, -10});
    Alarm();
    w.Seconds(0.5);
    gm().LoosePlayer();
    // Read straight after LoosePlayer with no frame between, so the exact comparison later shows
    // that the guard did not take even one more step.
    Vec3 held = g->transform().position();
    w.Seconds(2);
    EXPECT_FALSE(g->isChasingPlayer);
    EXPECT_FALSE(AgentOf(*g).enabled());
    EXPECT_EQ(g->transform().position(), held);
    EXPECT_FALSE(gm().isPlayerCatch);
}
