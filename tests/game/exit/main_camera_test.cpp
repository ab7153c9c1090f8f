// The follow camera and the tutorial's exit reveal.
#include <gtest/gtest.h>

#include "platform/scene/services.h"
#include "props/Painting.h"
#include "game/props/props_level.h"

using namespace props_test;
using engine::Vec3;

namespace {

// Level 1 is the tutorial with the exit reveal, level 2 an ordinary level in which the camera just
// follows. LoadLevel must come first in a test, as it fetches the camera.
class MainCameraTest : public LevelTest {
protected:
    void LoadLevel(int levelNumber) {
        LevelLayout layout;
        // Two paintings, so that a second one can be damaged while the reveal of the first is
        // still running.
        layout.items = PaintingJson("P1", {-3, 1.5f, 4}) + ", " + PaintingJson("P2", {3, 1.5f, 4});
        Load(layout, levelNumber, havoc_test::FixtureDir("exit"));
        cam = MainCamera::Instance();
        ASSERT_NE(cam, nullptr);
        camera = &cam->transform();
    }
    MainCamera* cam = nullptr;
    engine::Transform* camera = nullptr;
};

TEST_F(MainCameraTest, FollowsThePlayerAtItsOffsetWithoutTurning) {
    LoadLevel(2);
    ASSERT_TRUE(cam->isFollow) << "the player's first frame turns the follow on";
    // The rotation the camera must still have after each jump, however far the player went.
    const engine::Quat placed = engine::Quat::Euler(30, 10, 0);
    for (Vec3 p : {Vec3{2, 0, 3}, Vec3{-7, 0, 1}, Vec3{4, 0, -6}}) {
        Teleport(p);
        // The follow moves on the 0.02 s physics steps, so 0.1 s gives it five steps to catch up.
        w->Seconds(0.1);
        EXPECT_LT(engine::Distance(camera->position(), player->transform().position() + cam->followOffset()), 1e-4f);
        EXPECT_LT(engine::Angle(camera->rotation(), placed), 1e-3f);
    }
}

TEST_F(MainCameraTest, StaysWhereItIsOnceTheLevelIsComplete) {
    LoadLevel(2);
    w->Seconds(0.1);
    const Vec3 before = camera->position();
    // The flag is set directly, so nothing else that belongs to a win can be what holds the
    // camera.
    gm->isLevelComplete = true;
    Teleport({6, 0, 6});
    w->Seconds(0.5);
    // The follow is still switched on, which shows that the completed level alone stops the
    // camera.
    EXPECT_TRUE(cam->isFollow);
    EXPECT_EQ(camera->position(), before);
}

TEST_F(MainCameraTest, DoesNotMoveBeforeThePlayersFirstFrame) {
    // A world of its own is needed, because after LoadLevel the player has already had his first
    // frame. Here his component is disabled and never gets one.
    havoc_test::TestWorld bare(havoc_test::FixtureDir("exit"));
    ASSERT_TRUE(bare.LoadText(R"({"objects": [
      {"name": "Camera", "position": [1, 2, 3], "components": [{"type": "MainCamera", "offset": [0, 9, -7]}]},
      {"name": "Player", "tag": "Player", "components": [{"type": "Player", "enabled": false}]}]})"));
    bare.Seconds(1.0);
    auto* c = bare->Find("Camera")->GetComponent<MainCamera>();
    EXPECT_FALSE(c->isFollow);
    EXPECT_EQ(c->transform().position(), Vec3(1, 2, 3));
}

// The reveal runs in stages: up to the exit by 0.75 s, the doors open at 1.25 s, the way back from
// about 1.85 s to 2.35 s, and the handover at 2.45 s.
TEST_F(MainCameraTest, TheTutorialRevealShowsTheExitAndHandsOverAfter2_45s) {
    LoadLevel(1);
    ASSERT_TRUE(gm->isTutorial);
    Teleport({2, 0, 0});
    // The camera has to catch up with the moved player before its position is saved below as the
    // reveal's starting point.
    w->Seconds(0.1);
    gm->OnTapToStart();
    const Vec3 pos = camera->position();
    const Vec3 playerAt = player->transform().position();
    auto* box = gm->_Lift->gameObject().GetComponent<engine::BoxCollider>();

    Get<Painting>("/Levels/Level0/P1")->SpawnSplash();
    // The stick is held for the whole reveal, so the player would run at once if he were not
    // stopped.
    engine::input::SetScriptedAxes(1, 0);
    Watch watch;
    watch.Add("top", [&] {
        return std::fabs(camera->position().y - 8) < 1e-3f && std::fabs(camera->position().z - 10) < 1e-3f;
    });
    watch.Add("open", [&] { return box->isTrigger; });
    // The camera starts at this very place, so coming back counts only after it has been at the
    // top.
    watch.Add("back", [&] {
        return watch.At("top") >= 0 && std::fabs(camera->position().y - pos.y) < 1e-3f &&
               std::fabs(camera->position().z - pos.z) < 1e-3f;
    });
    // The x is watched apart from "top" and "back", which compare only y and z.
    watch.Add("cameraX", [&] { return std::fabs(camera->position().x - pos.x) > 1e-4f; });
    watch.Add("playerMoved", [&] { return engine::Distance(player->transform().position(), playerAt) > 0.01f; });
    watch.Add("freed", [&] { return !player->stopMove; });
    watch.Add("chase", [&] { return player->_AnimStat == 1; });
    watch.Add("tutorialOver", [&] { return !gm->isTutorial; });
    watch.Add("follow", [&] { return cam->isFollow; });
    // The damage is done before the watch starts, yet the counter is expected to reach 1 only at
    // the handover.
    watch.Add("burst", [&] { return ui->damageCounter == 1; });
    watch.Add("catching", [] { return Plays("Catching1") == 1; });
    watch.Add("silenced", [] { return Stops("Theme1") == 1; });
    watch.Add("rotated", [&] { return engine::Angle(camera->rotation(), engine::Quat::Euler(40, 0, 0)) < 0.01f; });
    // The look at the exit is aimed from where the reveal began (the camera is still there when
    // the swing up starts).
    const engine::Quat towardExit = engine::Quat::LookRotation(gm->_Lift->transform().position() - pos);
    // If the camera already looked at the exit, "facesExit" would hold from the start and prove
    // nothing.
    ASSERT_GT(engine::Angle(camera->rotation(), towardExit), 5.0f) << "the case needs a turn toward the exit";
    watch.Add("facesExit", [&] { return engine::Angle(camera->rotation(), towardExit) < 0.01f; });
    // Before the swing up the camera does not face the exit either, so turning away counts only
    // after it has faced it.
    watch.Add("turnedAway",
              [&] { return watch.At("facesExit") >= 0 && engine::Angle(camera->rotation(), towardExit) > 0.01f; });
    watch.Run(*w, 3.0);
    engine::input::ClearScriptedAxes();

    EXPECT_TRUE(HappenedAt(watch.At("top"), 0.75, 3));
    EXPECT_TRUE(HappenedAt(watch.At("open"), 1.25, 3));
    EXPECT_TRUE(HappenedAt(watch.At("back"), 2.35, 4));
    EXPECT_TRUE(HappenedAt(watch.At("rotated"), 2.35, 4));
    EXPECT_TRUE(HappenedAt(watch.At("facesExit"), 0.75, 3)) << "the camera turns to the exit as it swings up";
    EXPECT_TRUE(HappenedAt(watch.At("turnedAway"), 1.85, 3)) << "and keeps looking at it until it swings back";
    for (const char* handover : {"freed", "chase", "tutorialOver", "follow", "burst", "catching", "silenced"})
        EXPECT_TRUE(HappenedAt(watch.At(handover), 2.45, 4)) << handover;
    // Equal times are allowed, since the player may move in the frame that frees him.
    EXPECT_GE(watch.At("playerMoved"), watch.At("freed")) << "the player cannot move during the reveal";
    // Had he neither been freed nor moved, both times would be negative and the comparison above
    // could pass.
    EXPECT_GE(watch.At("playerMoved"), 0);
    const double cameraX = watch.At("cameraX");
    // After the handover the camera follows the player, who runs along x, so a change of x is
    // expected from then on. The limit of 2.4 s lies just before it.
    EXPECT_TRUE(cameraX < 0 || cameraX > 2.4) << "the reveal keeps the camera's x (moved at " << cameraX << ")";
}

TEST_F(MainCameraTest, ASecondDamageDuringTheRevealRaisesNoSecondAlarm) {
    LoadLevel(1);
    auto* p1 = Get<Painting>("/Levels/Level0/P1");
    auto* p2 = Get<Painting>("/Levels/Level0/P2");
    p1->SpawnSplash();
    // Half a second is well inside the reveal, which hands over at 2.45 s.
    w->Seconds(0.5);
    p2->SpawnSplash();
    EXPECT_EQ(Pulses(kMediumImpact), 2) << "the second damage still plays its reactions";
    // Together with the first wait this makes 3.5 s, enough for a second reveal begun at 0.5 s to
    // have reached its own handover at 2.95 s and be counted.
    w->Seconds(3.0);
    EXPECT_FALSE(gm->isTutorial);
    EXPECT_EQ(Plays("Catching1"), 1);
    EXPECT_EQ(ui->damageCounter, 1);
    EXPECT_EQ(player->_AnimStat, 1);
}

}  // namespace
