// The damageable items: registration, the alarm decision (once per level outside the tutorial,
// the exit reveal in it), the painting's splash, the exhibit's smash and the car's turntable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "characters/Guard.h"
#include "platform/scene/render_components.h"
#include "props/CarSpray.h"
#include "props/GetObjects.h"
#include "props/MuseumItem.h"
#include "props/Painting.h"
#include "game/props/props_level.h"

using namespace props_test;
using engine::Vec3;

namespace {

// Builds small levels from JSON, damages their paintings, exhibits and cars, and reads the outcome
// from the managers, the UI counters and the recorded sounds and pulses. A test fills a
// LevelLayout and calls Load before it touches gm, ui or player, then sends damage and lets the
// world run. Sound, pulse and particle counts add up over a test, so later expectations include
// what earlier steps caused. The parameterised suite checks where splashes land, and the last
// group feeds in incomplete content, expecting a warning and the rest of the behaviour to go on.
class DamageItemsTest : public LevelTest {};

TEST_F(DamageItemsTest, ItemsRegisterOnTheirFirstFrameAndTheirArrowsBob) {
    LevelLayout layout;
    layout.items = PaintingJson("P1", {-3, 1.5f, 4}) + ", " + PaintingJson("P2", {3, 1.5f, 4});
    Load(layout);
    ASSERT_EQ(gm->_DamageItems.size(), 2u);
    EXPECT_EQ(gm->_DamageItems[0].Get(), Get<Painting>("/Levels/Level0/P1"));
    EXPECT_EQ(gm->_DamageItems[1].Get(), Get<Painting>("/Levels/Level0/P2"));

    // The arrow swings between its placed height (2) and 10 over 0.75 s, back and forth.
    engine::GameObject* arrow = Find("/Levels/Level0/P1/Arrow");
    w->Seconds(0.75);
    EXPECT_NEAR(arrow->transform().localPosition().y, 10.0f, 0.15f);
    w->Seconds(0.75);
    EXPECT_NEAR(arrow->transform().localPosition().y, 2.0f, 0.15f);
}

TEST_F(DamageItemsTest, OnlyTheFirstDamageOfALevelRaisesTheAlarm) {
    LevelLayout layout;
    layout.items = PaintingJson("P1", {-3, 1.5f, 4}) + ", " + PaintingJson("P2", {3, 1.5f, 4});
    Load(layout);
    auto* p1 = Get<Painting>("/Levels/Level0/P1");
    auto* p2 = Get<Painting>("/Levels/Level0/P2");
    Lift* lift = gm->_Lift.Get();
    ASSERT_TRUE(p1 && p2 && lift);
    // The lift's collider doubles as the sign of an open exit: solid before the damage, a trigger
    // after it.
    auto* box = lift->gameObject().GetComponent<engine::BoxCollider>();
    engine::ParticleSystem* laugh = player->emoji[0].Get();
    Guard* guard = gm->_Guards.at(0).Get();
    ASSERT_FALSE(box->isTrigger);
    ASSERT_EQ(Plays("Theme1"), 1);

    p1->SpawnSplash();
    EXPECT_TRUE(box->isTrigger) << "the exit opens";
    EXPECT_TRUE(lift->exitSpot->activeSelf());
    EXPECT_EQ(player->_AnimStat, 1) << "the chase has begun";
    EXPECT_EQ(Plays("Catching1"), 1);
    EXPECT_EQ(Stops("Theme1"), 1) << "row 6 falls silent";
    EXPECT_EQ(Pulses(kMediumImpact), 1);
    EXPECT_EQ(laugh->playCount(), 1);
    EXPECT_FALSE(Find("/Levels/Level0/P1/Arrow"));
    EXPECT_FALSE(p1->damgePos->gameObject().activeSelf());
    // 0.6 s covers both delays, the laugh at 0.25 s and the guards' start at 0.5 s.
    w->Seconds(0.6);
    EXPECT_TRUE(guard->isChasingPlayer) << "the guards run 0.5 s after the alarm";
    EXPECT_EQ(Plays("MaleLaughs1"), 1) << "the laugh comes 0.25 s after the damage";

    w->Seconds(0.5);  // the doors have finished opening
    // This is 1.1 s after the first damage. The door must have no tween left here, or the same
    // check after the second damage could not tell a leftover from a reopened exit.
    ASSERT_EQ(engine::tween::Count(*lift->door1), 0);
    p2->SpawnSplash();
    // The alarm sound stays at its old total of 1, while the pulse and the laugh go to 2: the
    // second painting still reacts for itself but leaves the level's alarm alone.
    EXPECT_EQ(Plays("Catching1"), 1) << "no second alarm";
    EXPECT_EQ(engine::tween::Count(*lift->door1), 0) << "the exit is not opened again";
    EXPECT_EQ(Pulses(kMediumImpact), 2);
    EXPECT_EQ(laugh->playCount(), 2);
    EXPECT_FALSE(Find("/Levels/Level0/P2/Arrow"));
    EXPECT_FALSE(p2->damgePos->gameObject().activeSelf());
    w->Seconds(0.3);
    EXPECT_EQ(Plays("MaleLaughs1"), 2);
    w->Seconds(1.0);
    // The counters are read 1.3 s after the second damage because a painting's payment does not
    // arrive at once; 10 is the total for both paintings.
    EXPECT_EQ(ui->damageCounter, 2);
    EXPECT_EQ(ui->moneyCounter, 10);
}

TEST_F(DamageItemsTest, ATutorialPaintingStartsTheRevealAndLeavesTheMoneyToIt) {
    LevelLayout layout;
    layout.items = PaintingJson("P1", {-3, 1.5f, 4});
    // The second argument of 1 makes this level a tutorial, which the next check confirms.
    Load(layout, 1);
    ASSERT_TRUE(gm->isTutorial);
    MainCamera* cam = MainCamera::Instance();
    ASSERT_TRUE(cam->isFollow);

    Get<Painting>("/Levels/Level0/P1")->SpawnSplash();
    EXPECT_FALSE(cam->isFollow) << "the reveal has begun";
    EXPECT_TRUE(player->stopMove);
    EXPECT_EQ(player->_AnimStat, 0) << "no chase before the reveal ends";
    EXPECT_EQ(Plays("Catching1"), 0);
    EXPECT_EQ(Plays("PaintSplash"), 1);
    EXPECT_EQ(Pulses(kMediumImpact), 1);
    // Outside the tutorial one second is enough for a painting to be counted, so a zero after this
    // wait means the burst was held back and is not merely late.
    w->Seconds(1.0);
    EXPECT_EQ(ui->damageCounter, 0) << "the painting plays no burst in the tutorial";
}

TEST_F(DamageItemsTest, ATutorialExhibitPaysAtOnceAndRevealsTheExitWithItsDamageCallback) {
    LevelLayout layout;
    layout.levelType = "Museum";
    layout.items = ExhibitJson(3);
    Load(layout, 1);
    MainCamera* cam = MainCamera::Instance();

    Find("/Levels/Level0/Skeleton")->world().SendMessage(*Find("/Levels/Level0/Skeleton"), "DamageItem");
    EXPECT_EQ(ui->damageCounter, 1) << "an exhibit's burst does not wait for the reveal";
    // The watch starts in the same frame as the damage, so its times count from the smash. The
    // camera dropping isFollow marks the start of the reveal.
    Watch watch;
    watch.Add("reveal", [&] { return !cam->isFollow; });
    watch.Run(*w, 2.0);
    EXPECT_TRUE(HappenedAt(watch.At("reveal"), 1.5));
}

TEST_F(DamageItemsTest, AnExhibitSmashesOnArrivalAndCallsBack1_5sLater) {
    LevelLayout layout;
    layout.levelType = "Museum";
    // Nine pieces are the fewest that give a third selection pulse, since every fourth piece from
    // index 0 pulses: 0, 4 and 8.
    layout.items = ExhibitJson(9);
    Load(layout);
    engine::GameObject* skeleton = Find("/Levels/Level0/Skeleton");
    auto* item = skeleton->GetComponent<MuseumItem>();
    auto* shaker = Get<engine::CameraShaker>("/Camera");
    const auto& bricks = skeleton->GetComponent<GetObjects>()->bricks();
    ASSERT_EQ(bricks.size(), 9u);
    // The height is saved before the smash, for the check at the end that the last piece really
    // fell.
    const float topY = bricks[8]->position().y;

    ASSERT_EQ(skeleton->world().SendMessage(*skeleton, "DamageItem"), 1);
    EXPECT_EQ(item->smokeEffect->playCount(), 1);
    EXPECT_EQ(shaker->activeShakes(), 1);
    EXPECT_EQ(Pulses(kHeavyImpact), 1);
    EXPECT_EQ(ui->damageCounter, 1);
    EXPECT_EQ(Plays("Punches1"), 1);
    // The medium pulse comes only with the damage callback, so it must still be at 0 here for the
    // watch below to use it as the callback's mark.
    EXPECT_EQ(Pulses(kMediumImpact), 0) << "the damage callback waits";
    EXPECT_TRUE(bricks[0]->gameObject().GetComponent<engine::Rigidbody>()) << "the first piece falls at once";
    EXPECT_FALSE(bricks[1]->gameObject().GetComponent<engine::Rigidbody>());

    Watch watch;
    watch.Add("callback", [] { return Pulses(kMediumImpact) == 1; });
    watch.Add("alarm", [] { return Plays("Catching1") == 1; });
    watch.Add("allLoose", [&] { return bricks[8]->gameObject().GetComponent<engine::Rigidbody>() != nullptr; });
    watch.Run(*w, 2.0);
    EXPECT_TRUE(HappenedAt(watch.At("callback"), 1.5));
    EXPECT_TRUE(HappenedAt(watch.At("alarm"), 1.5));
    // Piece 0 is let go in the starting frame and piece i comes i frames later, so piece 8 is
    // loose after 8 frames.
    EXPECT_TRUE(HappenedAt(watch.At("allLoose"), 8 * kFrame, 0)) << "one piece per frame";
    EXPECT_EQ(Pulses(kSelection), 3) << "pieces 0, 4 and 8 pulse";
    EXPECT_LT(bricks[8]->position().y, topY - 0.3f) << "the loose pieces fall";
}

TEST_F(DamageItemsTest, ACarOnATurntableTurnsOnceEvery18Seconds) {
    LevelLayout layout;
    layout.levelType = "CarShowroom";
    // Both cars sit under a parent, and it is the parent's yaw that is checked. The plinth starts
    // at 30 degrees with isRotate off, so any turning of it would show.
    layout.items = R"({"name": "Turntable", "position": [5, 0, 5], "children": [
        {"name": "Car", "components": [{"type": "CarSpray", "isRotate": true, "sprayColor": [1, 0, 0, 0.5]}]}]},
      {"name": "Plinth", "position": [-5, 0, 5], "rotation": [0, 30, 0], "children": [
        {"name": "Car", "components": [{"type": "CarSpray", "isRotate": false}]}]})";
    Load(layout);
    ASSERT_EQ(gm->_DamageItems.size(), 2u);
    engine::Transform& table = Find("/Levels/Level0/Turntable")->transform();
    engine::Transform& plinth = Find("/Levels/Level0/Plinth")->transform();
    // Each call moves the world on from where the last one left it, so the waits add up and the
    // order of the calls matters.
    auto yawAfter = [&](double seconds) {
        w->Seconds(seconds);
        return table.localEulerAngles().y;
    };
    // A full turn takes 18 s, so 4.5 s is a quarter of it: 4.5 / 18 * 360 = 90 degrees.
    EXPECT_NEAR(yawAfter(4.5), 90.0f, 1.0f);
    EXPECT_NEAR(yawAfter(4.5), 180.0f, 1.0f);
    // The total is now 4.5 + 4.5 + 13.5 = 22.5 s, or one and a quarter turns, which reads as 90
    // again.
    EXPECT_NEAR(yawAfter(13.5), 90.0f, 1.0f) << "the turn repeats";
    EXPECT_NEAR(plinth.localEulerAngles().y, 30.0f, 1e-3f);
}

// One layout to splash in: cloths sets the level's flag and picks which bounds are checked, and
// name becomes the test's suffix.
struct SplashCase {
    const char* name;
    bool cloths;
};

class SplashPlacement : public DamageItemsTest, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(SplashPlacement, LandsBesideThePainting) {
    LevelLayout layout;
    layout.cloths = GetParam().cloths;
    const Vec3 at{-3, 1.5f, 4};
    layout.items = PaintingJson("P1", at);
    Load(layout);
    auto* painting = Get<Painting>("/Levels/Level0/P1");
    // No frame runs between the calls, so all forty splashes are still in the scene to be counted.
    // The same painting may be splashed repeatedly, and each call places one more.
    for (int i = 0; i < 40; ++i) painting->SpawnSplash();

    std::vector<engine::GameObject*> splashes;
    for (engine::GameObject* root : (*w)->Roots())
        if (root->name == "PaintSplashFx") splashes.push_back(root);
    ASSERT_EQ(splashes.size(), 40u);
    // The minimums start at 1 and the maximums at -1, beyond the widest allowed offset of 0.9, so
    // the first splash replaces them all.
    float minX = 1, maxX = -1, minY = 1, maxY = -1;
    for (engine::GameObject* s : splashes) {
        // The offset is taken from the painting's placed position, which makes the bounds below
        // independent of where it hangs.
        Vec3 d = s->transform().position() - at;
        EXPECT_LT(engine::Angle(s->transform().rotation(), engine::Quat::Euler(90, 90, 90)), 0.01f);
        EXPECT_FLOAT_EQ(d.z, 0.0f);
        if (GetParam().cloths) {
            EXPECT_FLOAT_EQ(d.x, 0.0f) << "a cloth is splashed straight above";
            // The small slack absorbs float rounding, as 1.5 is added to the drawn height and
            // taken off again.
            EXPECT_GE(d.y, 0.2f - 1e-5f);
            EXPECT_LE(d.y, 0.5f + 1e-5f);
        } else {
            EXPECT_LE(std::fabs(d.x), 0.9f + 1e-5f);
            EXPECT_LE(std::fabs(d.y), 0.9f + 1e-5f);
        }
        minX = std::min(minX, d.x), maxX = std::max(maxX, d.x);
        minY = std::min(minY, d.y), maxY = std::max(maxY, d.y);
    }
    if (GetParam().cloths) {
        // Heights may span 0.2 to 0.5, so a spread above 0.15 asks for more than half of that
        // range and rules out a fixed height.
        EXPECT_GT(maxY - minY, 0.15f) << "heights are drawn";
    } else {
        EXPECT_TRUE(minX < -0.3f && maxX > 0.3f && minY < -0.3f && maxY > 0.3f) << "both offsets are drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SplashPlacement,
                         ::testing::Values(SplashCase{"Cloths", true}, SplashCase{"Paintings", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Bad content --------------------------------------------------------------------------

TEST_F(DamageItemsTest, AnItemWithoutArrowIsNamedOnceAndStillHidesItsMarker) {
    // The capture has to exist before Load, because the warning is expected before any damage is
    // done.
    engine::LogCapture log;
    LevelLayout layout;
    // The last argument leaves the item without its arrow reference, yet the Arrow child is still
    // built, as the final check shows.
    layout.items = PaintingJson("Bare", {-3, 1.5f, 4}, false);
    Load(layout);
    EXPECT_EQ(log.Count("Levels/Level0/Bare"), 1);
    auto* painting = Get<Painting>("/Levels/Level0/Bare");
    painting->SpawnSplash();
    EXPECT_FALSE(painting->damgePos->gameObject().activeSelf());
    EXPECT_TRUE(Find("/Levels/Level0/Bare/Arrow")) << "an arrow the item does not know of is left alone";
}

TEST_F(DamageItemsTest, APaintingWithoutSplashTemplateIsNamedOnceAndStillPays) {
    engine::LogCapture log;
    LevelLayout layout;
    layout.items = PaintingJson("NoSplash", {-3, 1.5f, 4}, true, false);
    Load(layout);
    auto* painting = Get<Painting>("/Levels/Level0/NoSplash");
    painting->SpawnSplash();
    // The pause separates the two splashes, so the single warning below covers two distinct
    // attempts to spawn.
    w->Seconds(1.0);
    painting->SpawnSplash();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Levels/Level0/NoSplash"), 1);
    w->Seconds(1.0);
    EXPECT_EQ(ui->damageCounter, 2);
    EXPECT_EQ(Plays("PaintSplash"), 2);
}

TEST_F(DamageItemsTest, AnExhibitWithAMissingPieceNamesItOnceAndTheRestFall) {
    engine::LogCapture log;
    LevelLayout layout;
    layout.levelType = "Museum";
    layout.items = ExhibitJson(4);
    Load(layout);
    engine::GameObject* skeleton = Find("/Levels/Level0/Skeleton");
    // Brick1 is destroyed after loading, so the exhibit's list still has a slot for it that now
    // points at nothing.
    engine::GameObject* second = Find("/Levels/Level0/Skeleton/Bricks/Brick1");
    (*w)->DestroyImmediate(second);
    skeleton->GetComponent<MuseumItem>()->DamageItem();
    // Four slots need the starting frame and three more, so four frames are enough to reach
    // Brick3.
    w->Frames(4);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Levels/Level0/Skeleton"), 1);
    for (int i : {0, 2, 3})
        EXPECT_TRUE(
            Find("/Levels/Level0/Skeleton/Bricks/Brick" + std::to_string(i))->GetComponent<engine::Rigidbody>());
    // Only piece 0 pulses; the next pulse would belong to index 4, which this exhibit does not
    // have.
    EXPECT_EQ(Pulses(kSelection), 1);
}

TEST_F(DamageItemsTest, AnItemWithoutManagersInTheSceneDoesNotCrash) {
    // A separate world is loaded with nothing but the painting, so the managers that the fixture's
    // levels provide are absent.
    havoc_test::TestWorld bare(havoc_test::FixtureDir("props"));
    engine::LogCapture log;
    ASSERT_TRUE(bare.LoadText(R"({"objects": [)" + PaintingJson("Lonely", {0, 1, 0}) + "]}"));
    // Items do their setup on their first frame, so one must pass before the damage.
    bare.Frames(1);
    auto* painting = bare->Find("Lonely")->GetComponent<Painting>();
    painting->SpawnSplash();
    bare.Seconds(1.0);
    EXPECT_GE(log.Count(engine::LogLevel::Warning, "Lonely"), 1);
    EXPECT_FALSE(painting->damgePos->gameObject().activeSelf());
}

}  // namespace
