// The items as the player meets them: walking into a zone smashes an exhibit once, sprays a car
// (whose damage callback only the first act of the attempt schedules), and bad zones are named
// and ignored.
#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "props/CarSpray.h"
#include "props/MuseumItem.h"
#include "game/props/props_level.h"

using namespace props_test;
using engine::Vec3;

namespace {

// The leading comma lets ExhibitJson append this straight after its last child. Under the exhibit
// at (-4, 0, 4) the local z of -2 puts the zone's centre at (-4, 0, 2), the point the tests
// teleport to.
const char* kZone = R"(, {"name": "Zone", "tag": "RuinTransform", "position": [0, 0, -2],
    "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2], "center": [0, 1.5, 0]}]})";

// A car zone holding its car three levels down along first children.
std::string CarZoneJson(const std::string& name, float x) {
    // The refs to Arrow and Marker are relative to the car, so both must stay its direct children.
    return R"({"name": ")" + name + R"(", "tag": "RuinTransform", "position": [)" + std::to_string(x) + R"(, 0, 0],
      "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3], "center": [0, 1.5, 0]}],
      "children": [{"name": "Mount", "children": [{"name": "Body", "children": [
        {"name": "Car", "position": [0, 0, 2], "components": [
          {"type": "CarSpray", "sprayColor": [0, 0, 1, 0.5], "arrow": {"ref": "./Arrow"}, "damgePos": {"ref": "./Marker"}}],
         "children": [{"name": "Arrow", "position": [0, 3, 0]},
                      {"name": "Marker", "components": [{"type": "ParticleSystem"}]}]}]}]}]})";
}

class VandalismTest : public LevelTest {};

TEST_F(VandalismTest, AnExhibitIsSmashedOnceWhenTheStoneLands) {
    LevelLayout layout;
    layout.levelType = "Museum";
    layout.items = ExhibitJson(4, kZone);
    Load(layout);
    auto* exhibit = Get<MuseumItem>("/Levels/Level0/Skeleton");
    engine::GameObject& body = player->gameObject();

    // Standing in the zone is what triggers the smash; the frames after it give physics time to
    // notice the moved player.
    Teleport({-4, 0, 2});
    w->Frames(3);
    ASSERT_TRUE(exhibit->isDestoy);
    EXPECT_GT(engine::tween::Count(body), 0) << "the player turns to the exhibit";

    // The ruin animation's blow throws the stone.
    const Vec3 from = player->stonePos->position();
    // Both ends are read before the throw, because the player may still be turning and would carry
    // stonePos along.
    const Vec3 to = exhibit->stoneDestination->position();
    ASSERT_TRUE(engine::Registry::Get().Call(*player, "RuinPainting"));
    Watch watch;
    watch.Add("smashed", [&] { return exhibit->smokeEffect->playCount() == 1; });
    watch.Run(*w, 0.5);
    // The stone covers the distance at 50 m/s, so 1.6 m takes about 0.03 s. The last argument
    // narrows the allowed lateness to one frame.
    EXPECT_TRUE(HappenedAt(watch.At("smashed"), engine::Distance(from, to) / 50.0, 1));

    w->Seconds(2.0);  // the alarm has freed the player
    // The player has to leave the zone, which spans x -5 to -3 and z 1 to 3, so that coming back
    // is a fresh contact.
    Teleport({0, 0, -3});
    w->Frames(3);
    Teleport({-4, 0, 2});
    w->Frames(3);
    EXPECT_EQ(engine::tween::Count(body), 0) << "a smashed exhibit's zone does nothing";
    EXPECT_FALSE(player->stopMove);
    w->Seconds(1.0);
    EXPECT_EQ(exhibit->smokeEffect->playCount(), 1);
    // Pulses counts everything sent since SetUp, so 1 covers both visits.
    EXPECT_EQ(Pulses(kHeavyImpact), 1);
}

TEST_F(VandalismTest, OnlyTheFirstCarCallsBackAndEveryVisitPaysOnce) {
    LevelLayout layout;
    layout.levelType = "CarShowroom";
    // The zones span x -7.5 to -4.5 and 4.5 to 7.5, which leaves the start point and (0, 0, -3)
    // outside both.
    layout.items = CarZoneJson("CarZone1", -6) + ", " + CarZoneJson("CarZone2", 6);
    Load(layout);
    auto* car1 = Get<CarSpray>("/Levels/Level0/CarZone1/Mount/Body/Car");
    ASSERT_NE(car1, nullptr);

    Teleport({-6, 0, 0});
    Watch first;
    first.Add("spraying", [] { return Plays("Spray") == 1; });
    first.Add("callback", [] { return Pulses(kMediumImpact) == 1; });
    first.Add("left", [&] { return ui->damageCounter == 1; });
    // One second is shorter than the callback's two, so the player is still waiting for it when
    // moved away.
    first.Run(*w, 1.0);
    ASSERT_GE(first.At("spraying"), 0);
    EXPECT_FALSE(car1->arrow->activeSelf());
    Teleport({0, 0, -3});  // leaves before the callback
    // A second Run keeps the times already recorded but measures new ones from its own start.
    // Together the runs last 2.5 s, enough to include the callback.
    first.Run(*w, 1.5);
    EXPECT_GE(first.At("left"), 0) << "leaving the car pays the burst";
    EXPECT_EQ(Pulses(kMediumImpact), 1);
    EXPECT_EQ(Plays("Catching1"), 1) << "the late callback raises the alarm";

    w->Seconds(0.5);
    Teleport({6, 0, 0});
    // Staying longer than two seconds gives a second callback time to show up if one had been
    // scheduled.
    w->Seconds(3.0);
    EXPECT_EQ(Plays("Spray"), 2);
    EXPECT_EQ(Pulses(kMediumImpact), 1) << "a later car never calls back";
    Teleport({0, 0, -3});
    w->Seconds(1.0);
    EXPECT_EQ(ui->damageCounter, 2);
}

// The callback is timed from the contact, whatever the player does meanwhile.
TEST_F(VandalismTest, TheFirstCarCallsBackTwoSecondsAfterTheContact) {
    LevelLayout layout;
    layout.levelType = "CarShowroom";
    layout.items = CarZoneJson("CarZone1", -6);
    Load(layout);
    Teleport({-6, 0, 0});
    Watch watch;
    watch.Add("spraying", [] { return Plays("Spray") == 1; });
    watch.Add("callback", [] { return Pulses(kMediumImpact) == 1; });
    watch.Run(*w, 3.0);
    ASSERT_GE(watch.At("spraying"), 0);
    // The expected time is counted from the first spray sound, not from the teleport, which
    // physics picks up a little later.
    EXPECT_TRUE(HappenedAt(watch.At("callback"), watch.At("spraying") + 2.0));
}

struct BadZone {
    // Becomes the test's suffix, so it must be unique and hold only characters that GoogleTest
    // accepts in names.
    const char* name;
    std::string json;
    const char* path;  // the object the warning names
};

class BadZones : public VandalismTest, public ::testing::WithParamInterface<BadZone> {};

TEST_P(BadZones, AreNamedOnceAndIgnored) {
    // Capturing starts before Load, so warnings given while the level loads are counted too.
    engine::LogCapture log;
    LevelLayout layout;
    layout.items = GetParam().json;
    Load(layout);
    // The point (-4, 0, 2) lies inside the zone of each case. Two visits with one expected warning
    // show that the second stays silent.
    for (int visit = 0; visit < 2; ++visit) {
        Teleport({-4, 0, 2});
        w->Frames(4);
        Teleport({0, 0, -3});
        w->Frames(4);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, GetParam().path), 1);
    EXPECT_FALSE(player->stopMove) << "nothing was vandalised";
    EXPECT_EQ(Plays("Spray"), 0);
    EXPECT_EQ(ui->damageCounter, 0);
}

// The cases are a zone whose parent has no item, a car zone whose chain of first children ends
// without a car, and an exhibit lacking its stone target. The last is reported under the exhibit's
// path, not the zone's.
INSTANTIATE_TEST_SUITE_P(
    Content, BadZones,
    ::testing::Values(
        BadZone{"ZoneWithoutItem", R"({"name": "Pedestal", "position": [-4, 0, 4], "children": [
            {"name": "Zone", "tag": "RuinTransform", "position": [0, 0, -2],
             "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2], "center": [0, 1.5, 0]}]}]})",
                "Levels/Level0/Pedestal/Zone"},
        BadZone{"CarZoneWithoutCar", R"({"name": "CarZone", "tag": "RuinTransform", "position": [-4, 0, 2],
            "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2], "center": [0, 1.5, 0]}],
            "children": [{"name": "Mount", "children": [{"name": "Body"}]}]})",
                "Levels/Level0/CarZone"},
        BadZone{"ExhibitWithoutStoneDestination", ExhibitJson(2, kZone, false), "Levels/Level0/Skeleton"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
