// The exit: shut until the alarm, then the lift's and the getaway car's scripted endings, timed
// from the player's entry (lift) or the end of the hop into the car.
#include <gtest/gtest.h>

#include "characters/Guard.h"
#include "platform/scene/services.h"
#include "game/props/props_level.h"

using namespace props_test;
using engine::Vec3;

namespace {

// Each test loads its own exit through LoadExit, which fills the three pointers at the bottom.
// They refer to objects of the loaded level, so they mean nothing before the load. A test that
// calls Load itself has to fetch what it needs, and the other pointers stay null.
class LiftTest : public LevelTest {
protected:
    // A failed ASSERT in here ends this helper only, not the test that called it, and leaves the
    // pointers after that point null.
    void LoadExit(const std::string& exitJson) {
        LevelLayout layout;
        layout.exit = exitJson;
        Load(layout, 2, havoc_test::FixtureDir("exit"));
        lift = gm->_Lift.Get();
        ASSERT_NE(lift, nullptr);
        box = lift->gameObject().GetComponent<engine::BoxCollider>();
        guard = gm->_Guards.at(0).Get();
    }
    // The alarm as the first damage raises it; the guards run from 0.5 s on.
    void RaiseAlarm() {
        // No damage is done in these tests, so the two calls are made by hand. The full second
        // then covers both the guards' 0.5 s delay and the doors' opening, so the doors are gone
        // before anybody enters.
        lift->OpenDoor();
        gm->ChasePlayer();
        w->Seconds(1.0);
        ASSERT_TRUE(guard->isChasingPlayer);
    }
    // World yaw in degrees. A reading may jump by a full turn, so callers compare it through
    // DeltaAngle instead of subtracting.
    float Yaw() const { return player->transform().eulerAngles().y; }

    Lift* lift = nullptr;
    engine::BoxCollider* box = nullptr;
    Guard* guard = nullptr;
};

TEST_F(LiftTest, AShutExitIsSolidAndRaisesNoContact) {
    LoadExit(LiftExit());
    EXPECT_FALSE(lift->exitSpot->activeSelf());
    gm->OnTapToStart();
    engine::input::SetScriptedAxes(0, 1);
    w->Seconds(4.0);  // 12 m of walking toward the exit 10 m away
    engine::input::ClearScriptedAxes();
    EXPECT_FALSE(lift->isPlayerEnter);
    // The upper bound shows that the collider held. The lower bound below shows that the player
    // really walked up to it, so a player who barely moved cannot pass.
    EXPECT_LT(player->transform().position().z, 8.2f) << "the closed lift stops the player";
    EXPECT_GT(player->transform().position().z, 6.0f);
}

TEST_F(LiftTest, OpeningTheLiftScalesItsDoorsAwayAndShowsTheWaitingSpot) {
    LoadExit(LiftExit());
    lift->OpenDoor();
    // The collider and the spot are checked before any time passes, because both change in the
    // call itself. Only the doors need the half second that follows.
    EXPECT_TRUE(box->isTrigger);
    EXPECT_TRUE(lift->exitSpot->activeSelf());
    w->Seconds(0.5);
    EXPECT_NEAR(lift->door1->transform().localScale().x, 0.0f, 1e-3f);
    EXPECT_NEAR(lift->door2->transform().localScale().x, 0.0f, 1e-3f);
}

TEST_F(LiftTest, EnteringTheLiftRunsItsTimelineToLevelComplete) {
    LoadExit(LiftExit());
    RaiseAlarm();
    // The baselines are read after the alarm, so sounds it has already played are not taken for an
    // answer to the entry.
    const int angryBefore = Plays("Angry");
    const int laughsBefore = Plays("MaleLaughs1");
    const float startYaw = Yaw();
    engine::GameObject& exitObject = lift->gameObject();

    // The player is put down off the centre on purpose. From the middle of the lift the "centred"
    // condition would hold at once and show no movement.
    Teleport({0.5f, 0, 10.4f});
    Watch watch;
    // Each condition is recorded under its name when it first holds. Times count from the start of
    // Run, and a negative time means it never held.
    watch.Add("enter", [&] { return lift->isPlayerEnter; });
    watch.Add("centred", [&] {
        Vec3 p = player->transform().localPosition();
        // The local position is the distance from the lift's middle only once the player is its
        // child, hence the test for entry first.
        return lift->isPlayerEnter && std::fabs(p.x) < 1e-3f && std::fabs(p.z) < 1e-3f;
    });
    watch.Add("turning", [&] { return std::fabs(engine::DeltaAngle(startYaw, Yaw())) > 0.5f; });
    // DeltaAngle takes the short way round, so a yaw read as -180 counts as facing 180 too.
    watch.Add("faced", [&] { return std::fabs(engine::DeltaAngle(Yaw(), 180.0f)) < 0.01f; });
    watch.Add("laugh", [&] { return Plays("MaleLaughs1") > laughsBefore; });
    // Full scale also describes doors that have not opened yet, so it counts only after the entry.
    watch.Add("doorsShut", [&] { return lift->isPlayerEnter && lift->door1->transform().localScale().x > 0.999f; });
    watch.Add("angry", [&] { return Plays("Angry") > angryBefore; });
    watch.Add("rising", [&] { return exitObject.transform().localPosition().y > 0.01f; });
    watch.Add("risen", [&] { return std::fabs(exitObject.transform().localPosition().y - 10) < 1e-3f; });
    watch.Add("gaveUp", [&] { return !guard->isChasingPlayer; });
    watch.Add("complete", [&] { return gm->isLevelComplete; });
    watch.Run(*w, 2.5);

    // All expected times below are offsets from the entry. Without an entry they would be
    // meaningless, so the test stops here.
    const double t = watch.At("enter");
    ASSERT_GE(t, 0);
    EXPECT_TRUE(player->transform().parent() == &exitObject.transform()) << "the lift carries the player";
    EXPECT_TRUE(player->stopMove);
    // A kinematic body is not moved by gravity or contacts, so the player keeps his place in the
    // lift while it carries him.
    EXPECT_TRUE(player->rb->isKinematic);
    EXPECT_FALSE(MainCamera::Instance()->isFollow);
    EXPECT_FALSE(lift->exitSpot->activeSelf());
    EXPECT_LT(engine::Distance(guard->_NavMeshAgent->destination(), lift->exitSpot->transform().position()), 0.5f)
        << "the guards head for the waiting spot";

    // The steps overlap. The player is centred by 0.3 s, then turns for 0.5 s until 0.8 s, while
    // the lift has been rising since 0.45 s. It arrives at 1.15 s, 0.7 s after it set off.
    EXPECT_TRUE(HappenedAt(watch.At("centred"), t + 0.3));
    EXPECT_TRUE(HappenedAt(watch.At("turning"), t + 0.3));
    EXPECT_TRUE(HappenedAt(watch.At("faced"), t + 0.8));
    EXPECT_TRUE(HappenedAt(watch.At("laugh"), t + 0.1));
    EXPECT_TRUE(HappenedAt(watch.At("doorsShut"), t + 0.3));
    EXPECT_TRUE(HappenedAt(watch.At("angry"), t + 0.3));
    EXPECT_TRUE(HappenedAt(watch.At("rising"), t + 0.45));
    EXPECT_TRUE(HappenedAt(watch.At("risen"), t + 1.15, 3));
    EXPECT_TRUE(HappenedAt(watch.At("gaveUp"), t + 0.9, 3));
    // The win comes 0.15 s after the lift arrives, and 0.4 s after the guards gave up.
    EXPECT_TRUE(HappenedAt(watch.At("complete"), t + 1.3, 4));
    // Counted after the whole run, so a laugh repeated later in the ride would fail here.
    EXPECT_EQ(Plays("MaleLaughs1"), laughsBefore + 1);
    EXPECT_NEAR(player->transform().position().y, 10.0f, 1e-3f) << "the player rode up";
}

// Entering starts a hop into the seat, and everything the car does is timed from the landing, not
// from the entry. The test therefore measures both moments and checks the hop's length separately.
TEST_F(LiftTest, TheGetawayCarBacksUpAndDrivesOffAfterTheHop) {
    LoadExit(CarExit());
    RaiseAlarm();
    engine::Transform* gate = lift->toonGate.Get();
    EXPECT_TRUE(box->isTrigger);
    // Opening detaches the gate from the car. Were it still a child, it would be dragged along
    // when the car leaves.
    EXPECT_EQ(gate->parent(), nullptr) << "the gate stays behind";
    // An angle of -90 may be read back as 270, so the leaves are compared through DeltaAngle.
    EXPECT_NEAR(engine::DeltaAngle(gate->GetChild(0)->localEulerAngles().y, -90.0f), 0.0f, 0.01f);
    EXPECT_NEAR(engine::DeltaAngle(gate->GetChild(1)->localEulerAngles().y, 90.0f), 0.0f, 0.01f);

    engine::GameObject& car = lift->gameObject();
    const float z0 = car.transform().localPosition().z;
    // Here lift->player is the seat, not the character. Its position is copied while the car is
    // parked, because the seat moves off with the car later.
    const Vec3 seat = lift->player->transform().position();
    const auto smoke = lift->smokes();
    engine::ParticleSystem* laugh = player->emoji[0].Get();
    const int laughsBefore = laugh->playCount();
    const Vec3 start{0, 0, 9};
    float lowestZ = z0;
    double lowestAt = -1;

    Teleport(start);
    Watch watch;
    watch.Add("enter", [&] { return lift->isPlayerEnter; });
    // The first match is what counts. The player leaves this point again as soon as the car starts
    // to back up.
    watch.Add("seated",
              [&] { return lift->isPlayerEnter && engine::Distance(player->transform().position(), seat) < 1e-3f; });
    watch.Add("smoke", [&] { return smoke[0]->playCount() == 1 && smoke[1]->playCount() == 1; });
    watch.Add("laugh", [&] { return laugh->playCount() > laughsBefore; });
    watch.Add("backing", [&] { return car.transform().localPosition().z < z0 - 0.01f; });
    // This condition is there for its side effect: it notes the car's lowest z and when that was
    // reached. It returns false each time, so it is never recorded as having happened.
    watch.Add("lowest", [&] {
        // The small margin keeps rounding noise from moving the recorded time while the car is
        // practically at rest.
        if (car.transform().localPosition().z < lowestZ - 1e-5f) {
            lowestZ = car.transform().localPosition().z;
            lowestAt = (*w)->time().time;
        }
        return false;
    });
    watch.Add("run", [] { return Plays("CarRun") == 1; });
    watch.Add("away", [&] { return std::fabs(car.transform().localPosition().z - (z0 + 13)) < 1e-3f; });
    watch.Add("gaveUp", [&] { return !guard->isChasingPlayer; });
    watch.Add("complete", [&] { return gm->isLevelComplete; });
    // lowestAt is world time while the watch counts from the start of Run, so this start is
    // subtracted before the two are compared.
    const double runStart = (*w)->time().time;
    watch.Run(*w, 3.5);

    const double te = watch.At("enter");
    const double th = watch.At("seated");
    ASSERT_GE(te, 0);
    ASSERT_GE(th, 0);
    EXPECT_EQ(Plays("CarStart"), 1);
    // A smooth curve through the three points is at least as long as the straight legs between them.
    Vec3 top = (start + seat) * 0.5f + Vec3{0, 1.25f, 0};
    // For a seat 2 m away at the same height, each leg is the root of 1 + 1.25 squared, about 1.6
    // m. That makes 3.2 m in all, or at least 0.16 s at 20 m/s.
    double legs = engine::Distance(start, top) + engine::Distance(top, seat);
    // Both moments are seen only at frames, so their difference may come out a frame short. The
    // upper limit below allows 15 % for the curve being longer than its legs, plus two frames.
    EXPECT_GE(th - te + kFrame + 1e-4, legs / 20.0);
    EXPECT_LE(th - te, legs * 1.15 / 20.0 + 2 * kFrame);
    EXPECT_NEAR(engine::DeltaAngle(player->transform().eulerAngles().y, 0.0f), 0.0f, 0.5f);

    EXPECT_TRUE(HappenedAt(watch.At("smoke"), th + 0.2));
    EXPECT_TRUE(HappenedAt(watch.At("laugh"), th + 0.2));
    EXPECT_TRUE(HappenedAt(watch.At("backing"), th + 0.4));
    // Backed up by 0.3 at 0.55 s; the drive off starts from there.
    EXPECT_GE(lowestZ, z0 - 0.3f - 1e-4f);
    // The turning point can fall between two frames. The lowest z seen may then lie above the true
    // one by what the car covers in a frame at 13 m/s.
    EXPECT_LE(lowestZ, z0 - 0.3f + 13.0f * float(kFrame) + 1e-4f) << "within one frame of the drive off";
    EXPECT_NEAR(lowestAt - runStart, th + 0.55, 2.5 * kFrame) << "the lowest point comes within a frame of the turn";
    EXPECT_TRUE(HappenedAt(watch.At("run"), th + 0.35));
    // From z0 - 0.3 at 0.55 s to z0 + 13 at 1.55 s the car covers 13.3 m in one second.
    EXPECT_TRUE(HappenedAt(watch.At("away"), th + 1.55, 3));
    EXPECT_TRUE(HappenedAt(watch.At("gaveUp"), th + 1.35, 3));
    EXPECT_TRUE(HappenedAt(watch.At("complete"), th + 1.85, 4));
    EXPECT_NEAR(player->transform().position().z, seat.z + 13, 1e-3f) << "the player drove off with the car";
}

TEST_F(LiftTest, AnExitWithoutArrowWorksTheSame) {
    LoadExit(LiftExit(false));
    // The arrow is still in the scene; only the exit's reference to it is left out. Its height
    // after the alarm shows whether anything moved it.
    engine::GameObject* arrow = Find("/Levels/Level0/Exit/Arrow");
    RaiseAlarm();
    EXPECT_FLOAT_EQ(arrow->transform().localPosition().y, 4.0f) << "an arrow the exit does not know of stays put";
    Teleport({0, 0, 10});
    Watch watch;
    watch.Add("enter", [&] { return lift->isPlayerEnter; });
    watch.Add("complete", [&] { return gm->isLevelComplete; });
    watch.Run(*w, 2.0);
    EXPECT_TRUE(HappenedAt(watch.At("complete"), watch.At("enter") + 1.3, 4));
}

TEST_F(LiftTest, OnlyThePlayerEntersTheOpenExit) {
    LevelLayout layout;
    // The crate hangs 4 m above the exit and has a rigid body, so it drops into the trigger volume
    // without being the player.
    layout.items = R"({"name": "Crate", "position": [0, 4, 10], "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]})";
    Load(layout, 2, havoc_test::FixtureDir("exit"));
    lift = gm->_Lift.Get();
    lift->OpenDoor();
    // Falling 4 m under earth gravity takes about 0.9 s. A crate 0.5 m high lies with its centre
    // at 0.25, so a height below 0.5 means it has reached the floor.
    w->Seconds(1.5);
    EXPECT_LT(Find("/Levels/Level0/Crate")->transform().position().y, 0.5f) << "the crate fell through the trigger";
    EXPECT_FALSE(lift->isPlayerEnter);
    EXPECT_EQ(Plays("MaleLaughs1"), 0);
}

// --- Bad content --------------------------------------------------------------------------

TEST_F(LiftTest, ACarWithoutSeatIsNamedOnceAndStillLeaves) {
    // The capture starts before the load, so a warning given while loading is counted as well.
    engine::LogCapture log;
    std::string car = CarExit();
    // The seat reference is cut out of the JSON as exact text. If CarExit words it differently,
    // find fails and replace throws, so the test cannot quietly run with a seat.
    car.replace(car.find(R"("player": {"ref": "./Seat"}, )"), std::string(R"("player": {"ref": "./Seat"}, )").size(),
                "");
    LoadExit(car);
    RaiseAlarm();
    Teleport({0, 0, 9});
    Watch watch;
    watch.Add("enter", [&] { return lift->isPlayerEnter; });
    watch.Add("complete", [&] { return gm->isLevelComplete; });
    watch.Run(*w, 3.0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Levels/Level0/Car"), 1);
    // With no seat there is no hop to wait for, so the 1.85 s count from the entry itself.
    EXPECT_TRUE(HappenedAt(watch.At("complete"), watch.At("enter") + 1.85, 4));
}

TEST_F(LiftTest, AnExitWithoutVolumeOrGateIsNamedOnce) {
    engine::LogCapture log;
    LoadExit(R"({"name": "Car", "position": [0, 0, 10], "components": [
        {"type": "Lift", "isCar": true, "exitSpot": {"ref": "/Levels/Level0/ExitSpot"}}]})");
    // The second call is what tests "once": a warning given at each opening would be counted
    // twice.
    lift->OpenDoor();
    lift->OpenDoor();
    w->Seconds(0.5);
    EXPECT_TRUE(lift->exitSpot->activeSelf());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "BoxCollider"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "toonGate"), 1);
}

}  // namespace
