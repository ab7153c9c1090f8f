// The prankster's vandalism: walking into a "RuinTransform" zone splashes a painting, throws a
// stone at an exhibit or sprays a car; the first act freezes the player until the chase; nearby
// visitors are startled once; zones with nothing usable behind them are reported and ignored.
#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "characters/Guard.h"
#include "characters/People.h"
#include "game/characters/game_scene.h"
#include "platform/core/registry.h"
#include "game/player/player_access.h"
#include "props/CarSpray.h"
#include "props/MuseumItem.h"
#include "props/Painting.h"
#include "ui/UIManager.h"

using engine::Vec3;
using gametest::Json;
using Access = PlayerTestAccess;

namespace {
constexpr int kMediumImpact = 5;
constexpr float kFrame = havoc_test::TestWorld::kFrame;

// Degrees between two directions.
float AngleBetween(Vec3 a, Vec3 b) {
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN; the clamp prevents that. Both vectors must have a length above zero.
    const float c = engine::Dot(a.Normalized(), b.Normalized());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
}

Json Particle(const std::string& name, std::vector<float> pos = {0, 0, 0}) {
    return {{"name", name}, {"position", pos}, {"components", Json::array({{{"type", "ParticleSystem"}}})}};
}
// The trigger box is 3 m wide and its centre is raised by 1.5 m, so it reaches from the zone's
// position up to 3 m and 1.5 m to each side. A zone at z = -5.5 therefore spans -7 to -4, which
// the tests use to place the player inside or outside.
Json Zone(const std::string& name, std::vector<float> pos, Json children = Json::array()) {
    return {
        {"name", name},
        {"tag", "RuinTransform"},
        {"position", pos},
        {"components",
         Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {3, 3, 3}}, {"center", {0, 1.5, 0}}}})},
        {"children", children}};
}
// A painting on a wall at `at`; its zone lies 1.5 m in front of it (toward -z), on the floor.
Json PaintingJson(const std::string& name, Vec3 at) {
    // The zone is a child of the painting, so its local height of -at.y brings it back to the
    // floor: a painting at height 1.5 has its zone at 1.5 - 1.5 = 0. The references starting with
    // "./" are resolved among the painting's own children, while "/SplashProto" is the root object
    // that the fixture adds.
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", Json::array({{{"type", "Painting"},
                                         {"arrow", {{"ref", "./Arrow"}}},
                                         {"damgePos", {{"ref", "./Marker"}}},
                                         {"splashPrefab", {{"ref", "/SplashProto"}}}}})},
            {"children",
             Json::array(
                 {{{"name", "Arrow"}, {"position", {0, 2, 0}}}, Particle("Marker"), Zone("Zone", {0, -at.y, -1.5f})})}};
}
// An exhibit whose stone lands 8 m behind it.
Json ExhibitJson(const std::string& name, Vec3 at, bool withDestination = true) {
    // The destination key is left out entirely when withDestination is false, although the "Dest"
    // child still exists; this gives an exhibit that cannot be smashed. With it, an exhibit at (8,
    // 0.5, -4) sends the stone to (8, 1.5, 4).
    Json item = {{"type", "MuseumItem"}, {"damgePos", {{"ref", "./Marker"}}}, {"smokeEffect", {{"ref", "./Smoke"}}}};
    if (withDestination) item["stoneDestination"] = {{"ref", "./Dest"}};
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", Json::array({item})},
            {"children", Json::array({Particle("Marker"),
                                      Particle("Smoke"),
                                      {{"name", "Dest"}, {"position", {0, 1, 8}}},
                                      Zone("Zone", {0, -at.y, -1.5f})})}};
}
// A car zone at `at`; the car (child 0/0/0) stands 3 m beyond it on a turntable.
Json CarZoneJson(const std::string& name, Vec3 at, bool rotate, int depth = 3) {
    // The colour has an alpha of 0.5 on purpose: it lets a test tell the brush, which takes the
    // alpha over, from the jet, which is forced to 1.
    Json car = {{"name", "Car"},
                {"layer", 8},
                {"position", {0, 0.75, 0}},
                {"components", Json::array({{{"type", "BoxCollider"}, {"size", {2, 1.5, 2}}},
                                            {{"type", "PaintCanvas"}},
                                            {{"type", "CarSpray"},
                                             {"isRotate", rotate},
                                             {"sprayColor", {0.2, 0.4, 0.6, 0.5}},
                                             {"arrow", {{"ref", "./CarArrow"}}},
                                             {"damgePos", {{"ref", "./CarMarker"}}}}})},
                {"children", Json::array({{{"name", "CarArrow"}, {"position", {0, 2, 0}}}, Particle("CarMarker")})}};
    Json body = {{"name", "Body"}, {"children", Json::array({car})}};
    // The player finds the car by descending first children from the zone: turntable, body, car.
    // This nesting has to keep its depth and order.
    Json table = {{"name", "Turntable"}, {"position", {0, 0, 3}}, {"children", Json::array({body})}};
    // With a depth of 2 the body is replaced by one without children, so the descent ends one
    // level before a car could be found.
    if (depth == 2) table["children"] = Json::array({{{"name", "Body"}}});
    return Zone(name, {at.x, at.y, at.z}, Json::array({table}));
}
}  // namespace

class Vandalism : public gametest::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // The splash prototype sits at the root because the paintings refer to it by absolute
        // path, and it is inactive so that the prototype itself is not part of the visible scene.
        // It has to be in place before Load.
        scene["objects"].push_back({{"name", "SplashProto"}, {"active", false}});
    }
    // Tests add their objects before calling this, since Load builds the world from the scene.
    // Play is started only after the first frames have run.
    void Start() {
        Load();
        w.Seconds(0.3);
        gm().OnTapToStart();
    }
    engine::Animator& anim() { return *player()._Animator; }
    // Puts the player down at a point (a zone's centre): the contact comes with the next step.
    void Teleport(Vec3 p) {
        player().transform().SetPosition(p);
        w.Frames(3);
    }
    // This point is clear of the zones used here: the nearest one, the car's at z = -6, ends at
    // -7.5. Going there is how the tests leave a zone so that the next Teleport counts as a new
    // visit.
    void Away() { Teleport({0, 0, -12}); }
    UIManager& ui() { return *UIManager::Instance(); }
    // Also finds hidden objects (the world's lookup sees active ones only).
    engine::GameObject* Find(const std::string& rel) {
        engine::Transform* t = w->Find("/Levels/Level0")->transform().Find(rel);
        return t ? &t->gameObject() : nullptr;
    }
    template <class T>
    T* At(const std::string& rel) {
        return Get<T>("/Levels/Level0/" + rel);
    }
    // The flag goes up when the player enters the zone of a painting or an exhibit and comes down
    // when the animation's event runs RuinPainting. Waiting for it to be false is therefore how
    // the tests wait for the blow.
    bool Ruin() { return anim().GetBool("Ruin"); }
};

TEST_F(Vandalism, APaintingIsSplashedAtTheBlowOfTheRuinAnimation) {
    Add(PaintingJson("Pic", {0, 1.5f, -4}));
    Start();
    engine::input::SetScriptedAxes(0, 0.5f);  // walking in
    // The first stop is 1 m short of the zone's edge at z = -7, so the player is seen walking
    // before it enters. Without that, the check that "Locomotion" drops to 0 would prove nothing.
    Teleport({0, 0, -8});
    ASSERT_GT(anim().GetFloat("Locomotion"), 0.4f);
    Teleport({0, 0, -5.5f});
    engine::input::SetScriptedAxes(0, 0);
    Player& p = player();
    ASSERT_TRUE(Access::ReadyToRuin(p));
    EXPECT_TRUE(Access::FirstDamage(p));
    EXPECT_TRUE(p.stopMove) << "the first act freezes the player";
    EXPECT_EQ(anim().GetFloat("Locomotion"), 0.0f);
    EXPECT_TRUE(Ruin());
    EXPECT_FALSE(Find("Pic/Arrow")->activeSelf());
    EXPECT_FALSE(Find("Pic/Marker")->activeSelf());

    const double entered = w->time().time;
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2)) << "the animation's event calls RuinPainting";
    // The time counts from the end of Teleport, a few frames after the contact, and the wide
    // tolerance leaves room for that and for the animation's own timing.
    EXPECT_NEAR(w->time().time - entered, 0.45, 0.15);
    EXPECT_EQ(p.throwEffect->playCount(), 1);
    EXPECT_EQ(Plays("PaintSplash"), 1);
    EXPECT_FALSE(Access::ReadyToRuin(p));
    EXPECT_EQ(p._AnimStat, 1) << "the first damage raised the alarm";
    EXPECT_FALSE(p.stopMove);
    EXPECT_EQ(p.emoji[0]->playCount(), 1);
    w.Seconds(0.3);
    EXPECT_EQ(Plays("MaleLaughs"), 1) << "the laugh, 0.25 s after the damage";
    EXPECT_EQ(ui().damageCounter, 1);
}

// Leaving clears the ready flag, but the blow still has its target. The running animation reaches
// its event after the player has gone, and the painting is splashed all the same.
TEST_F(Vandalism, LeavingAPaintingsZoneBeforeTheBlowStillSplashesIt) {
    Add(PaintingJson("Pic", {0, 1.5f, -4}));
    Start();
    Teleport({0, 0, -5.5f});
    ASSERT_TRUE(Access::ReadyToRuin(player()));
    Away();
    EXPECT_FALSE(Access::ReadyToRuin(player()));
    EXPECT_TRUE(Ruin()) << "leaving does not reset the animation";
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    EXPECT_EQ(Plays("PaintSplash"), 1);
}

TEST_F(Vandalism, OnlyTheFirstActFreezesThePlayerAndAPaintingCanBeHitAgain) {
    Add(PaintingJson("Pic", {0, 1.5f, -4}));
    Start();
    Teleport({0, 0, -5.5f});
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    // The player has to leave and come back, because it is the entry into the zone that starts an
    // act.
    Away();
    ASSERT_FALSE(player().stopMove);
    // The damage has already put the player in run mode, so this input gives a blend value of 0.2
    // + 1 = 1.2. A value of 0 would mean that the second act had stopped the walk as the first one
    // does.
    engine::input::SetScriptedAxes(0.2f, 0);
    Teleport({0, 0, -5.5f});
    EXPECT_TRUE(Access::ReadyToRuin(player()));
    EXPECT_FALSE(player().stopMove);
    EXPECT_NEAR(anim().GetFloat("Locomotion"), 1.2f, 1e-5) << "moving on in run mode";
    engine::input::SetScriptedAxes(0, 0);
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    EXPECT_EQ(Plays("PaintSplash"), 2);
    EXPECT_EQ(Plays("Catching"), 1) << "one alarm";
}

TEST_F(Vandalism, TheStoneFliesAtFiftyUnitsPerSecondAndAnExhibitIsSmashedOnce) {
    Add(ExhibitJson("Skull", {8, 0.5f, -4}));
    Start();
    Teleport({8, 0, -5.5f});
    auto* exhibit = At<MuseumItem>("Skull");
    // The exhibit is marked on entry, before the stone is thrown, so this already holds while the
    // animation is still running.
    ASSERT_TRUE(exhibit->isDestoy);
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    // The blow: the stone leaves the player from stonePos.
    engine::GameObject* stone = player().stone.Get();
    // The stone is detached from the player before it flies; as a child it would be carried along
    // by the player's own movement and turning.
    EXPECT_EQ(stone->transform().parent(), nullptr);
    EXPECT_TRUE(stone->activeSelf());
    EXPECT_NE(stone->GetComponent<engine::Rigidbody>(), nullptr);
    const Vec3 from = player().stonePos->position();
    const Vec3 to = exhibit->stoneDestination->position();
    const double thrown = w->time().time;
    ASSERT_TRUE(StepUntil([&] { return exhibit->smokeEffect->playCount() > 0; }, 2));
    // The flight time is the straight distance divided by 50, so 10 m would take 0.2 s. Both ends
    // are read in the frame of the blow, and two frames of slack cover the steps at which throw
    // and landing are noticed.
    EXPECT_NEAR(w->time().time - thrown, engine::Distance(from, to) / 50.0, 2 * kFrame);
    // This has to be read right when the smoke appears: the alarm comes from the delayed callback,
    // not from the throw or the landing.
    EXPECT_EQ(player()._AnimStat, 0) << "the exhibit's damage callback comes 1.5 s after the stone lands";
    ASSERT_TRUE(StepUntil([&] { return player()._AnimStat == 1; }, 2));

    Away();
    // The count is taken before the second visit, so whatever the first one played does not
    // matter; only an additional sound would fail the comparison at the end.
    const int ruins = Plays("Punches");
    Teleport({8, 0, -5.5f});
    EXPECT_FALSE(Access::ReadyToRuin(player())) << "a smashed exhibit is left alone";
    EXPECT_FALSE(Ruin());
    EXPECT_FALSE(player().stopMove);
    w.Seconds(1);
    EXPECT_EQ(Plays("Punches"), ruins);
}

TEST_F(Vandalism, SprayingACarPaintsItWhileThePlayerStaysAndPaysOnLeaving) {
    Add(CarZoneJson("CarZone", {-8, 0, -6}, true));
    Start();
    // A car needs no animation event: the contact itself starts the spraying, which is why
    // everything below is checked straight after the move.
    Teleport({-8, 0, -6});
    Player& p = player();
    auto* car = At<CarSpray>("CarZone/Turntable/Body/Car");
    ASSERT_TRUE(p.isRuiningCar);
    EXPECT_TRUE(Access::ReadyToRuin(p));
    EXPECT_EQ(p.brush->color, (engine::Color{0.2f, 0.4f, 0.6f, 0.5f})) << "the brush keeps the car's alpha";
    EXPECT_EQ(p.carSpray->startColor, (engine::Color{0.2f, 0.4f, 0.6f, 1})) << "the jet is always opaque";
    EXPECT_EQ(p._Rig->weight, 1.0f);
    EXPECT_TRUE(p.carSpray->gameObject().activeSelf());
    EXPECT_TRUE(p.carSpray->isEmitting());
    EXPECT_EQ(Plays("Spray"), 1);
    EXPECT_FALSE(car->arrow->activeSelf());
    EXPECT_FALSE(car->damgePos->gameObject().activeSelf());
    EXPECT_TRUE(p.stopMove);

    // Painted on every physics step, frozen or not; the turntable moves the spot along.
    auto* canvas = car->gameObject().GetComponent<engine::PaintCanvas>();
    // The player stands frozen and the turntable rotates, so new parts of the body pass in front
    // of the jet. Comparing two moments proves that painting goes on, where a single reading above
    // 0 could come from the first step alone.
    w.Seconds(0.2);
    const float early = canvas->Coverage();
    w.Seconds(0.3);
    EXPECT_GT(early, 0.0f);
    EXPECT_GT(canvas->Coverage(), early);

    // Leaving the zone is what ends the visit: it takes the rig weight back to 0, hides the jet,
    // stops the sound and pays out the money.
    Away();
    EXPECT_EQ(p._Rig->weight, 0.0f);
    EXPECT_FALSE(p.carSpray->gameObject().activeSelf());
    EXPECT_FALSE(p.isRuiningCar);
    EXPECT_EQ(ui().damageCounter, 1) << "one money burst per visit";
    EXPECT_FALSE(AudioManager::Instance()->sounds[12].source->isPlaying());
}

TEST_F(Vandalism, OnlyTheFirstCarActReportsTheDamageTwoSecondsLater) {
    Add(CarZoneJson("CarZone", {-8, 0, -6}, false));
    Start();
    // The time is read before Teleport, so the contact falls within the few frames after it. The
    // expected value of 2 s plus three frames, give or take three, covers that delay and the frame
    // in which the pulse is noticed.
    const double entered = w->time().time;
    Teleport({-8, 0, -6});
    w.Seconds(0.3);
    Away();  // leaving does not cancel the report
    // The medium pulse serves as the sign that the damage was reported. It still comes although
    // the player left long before the two seconds were over.
    ASSERT_TRUE(StepUntil([&] { return Pulses(kMediumImpact) > 0; }, 3));
    EXPECT_NEAR(w->time().time - entered, 2.0 + 3 * kFrame, 3 * kFrame);
    EXPECT_EQ(player()._AnimStat, 1);

    w.Seconds(1);
    Teleport({-8, 0, -6});
    EXPECT_TRUE(player().isRuiningCar);
    EXPECT_FALSE(player().stopMove) << "later acts do not freeze";
    // Three seconds is longer than the two-second delay, so a second report would have arrived by
    // now and raised the pulse count to 2. The damage counter does rise, because the money is paid
    // on leaving, for every visit.
    w.Seconds(3);
    Away();
    EXPECT_EQ(Pulses(kMediumImpact), 1) << "a later car never reports its damage";
    EXPECT_EQ(ui().damageCounter, 2);
    EXPECT_EQ(Plays("Spray"), 2);
}

TEST_F(Vandalism, VisitorsNearbyAreStartledOnceWhileTheyReact) {
    Add(PaintingJson("Pic", {0, 1.5f, -4}));
    Add(PaintingJson("Pic2", {0, 1.5f, 0}));
    // Both zone centres are about 3.2 m from this visitor: (2.5, 2) from the first and (2.5, -2)
    // from the second. Both acts can therefore reach it, while "Far" is at least 9 m away from
    // either.
    Add(gametest::CharacterJson("People", {.name = "Near", .position = {2.5f, 0, -3.5f}, .emojis = 4}));
    Add(gametest::CharacterJson("People", {.name = "Far", .position = {9, 0, -5}, .emojis = 4}));
    Start();
    auto plays = [](People* v) {
        int n = 0;
        for (auto& e : v->emoji) n += e->playCount();
        return n;
    };
    People* nearV = At<People>("Near");
    People* farV = At<People>("Far");
    Teleport({0, 0, -5.5f});
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    EXPECT_TRUE(nearV->isDisturbed);
    EXPECT_FALSE(farV->isDisturbed);
    EXPECT_EQ(plays(nearV), 1);
    // One routine on the player means that only the near visitor's reaction is running. It belongs
    // to the player, so it depends on the player object staying alive and not on the visitor.
    EXPECT_EQ(w->RoutinesOf(player()), 1) << "the reaction runs on the player";
    const double first = w->time().time;
    Teleport({0, 0, -1.5f});
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    // The second blow must land while the first reaction is still going. If it came later, a
    // second emoji would be right and the next check would be meaningless.
    ASSERT_LT(w->time().time - first, 1.5);
    EXPECT_EQ(plays(nearV), 1) << "still reacting: no second emoji";
    EXPECT_EQ(plays(farV), 0);
    w.Seconds(1.5);
    EXPECT_FALSE(nearV->isDisturbed);
}

// Each zone breaks at a different point: one has no item or children, one has a car chain that
// ends a level early, and one has an exhibit without a destination for its stone.
TEST_F(Vandalism, ZonesWithNothingUsableBehindThemAreReportedOnceAndIgnored) {
    Add(Zone("Lonely", {0, 0, 5}));
    Add(CarZoneJson("Garage", {8, 0, 5}, false, 2));
    Add(ExhibitJson("Bare", {-8, 0.5f, 6.5f}, false));
    Start();
    for (Vec3 at : {Vec3{0, 0, 5}, Vec3{8, 0, 5}, Vec3{-8, 0, 5}}) {
        // Two visits to each place are needed to show that the warning is given once per zone and
        // not once per entry.
        for (int visit = 0; visit < 2; ++visit) {
            Teleport(at);
            EXPECT_FALSE(Access::ReadyToRuin(player()));
            // An ignored zone must not use up the first act, or the next real item would no longer
            // freeze the player.
            EXPECT_FALSE(Access::FirstDamage(player()));
            EXPECT_FALSE(player().stopMove);
            EXPECT_FALSE(player().isRuiningCar);
            EXPECT_FALSE(Ruin());
            Away();
        }
    }
    EXPECT_FALSE(At<MuseumItem>("Bare")->isDestoy);
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/Lonely: \"RuinTransform\" zone"), 1);
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/Garage: \"RuinTransform\" zone"), 1);
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "Levels/Level0/Bare: exhibit has no stoneDestination"), 1);
}

TEST_F(Vandalism, ABlowWithNothingToHitDoesNothing) {
    Start();
    anim().SetBool("Ruin", true);
    // The method is called by name through the registry, as an animation event would do it; true
    // means that the call was found and made. The second call shows that the warning is not
    // repeated, and the flag has to be cleared even without a target, or the animation would stay
    // in its ruin state.
    EXPECT_TRUE(engine::Registry::Get().Call(player(), "RuinPainting"));
    EXPECT_TRUE(engine::Registry::Get().Call(player(), "RuinPainting"));
    EXPECT_FALSE(Ruin());
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "RuinPainting with no painting or exhibit"), 1);
}

TEST_F(Vandalism, LookAtGuardTurnsToTheGuardThenLetsItCatch) {
    Add(gametest::CharacterJson("Guard", {.name = "G", .position = {5, 0, -12}}));
    Start();
    auto* guard = At<Guard>("G");
    // A kinematic body is not pushed by forces or contacts, so only the turn itself changes the
    // heading.
    player().rb->SetKinematic(true);
    EXPECT_TRUE(engine::Registry::Get().Call(player(), "LookAtGuard", engine::Value::ObjectRef(guard)));
    // The two waits bracket the end of the turn: at 0.05 s it is still under way and the catch
    // must not have happened, and by 0.15 s it is complete. The guard stands towards +x, hence the
    // heading of 90 degrees.
    w.Seconds(0.05);
    EXPECT_FALSE(gm().isPlayerCatch);
    w.Seconds(0.1);
    EXPECT_NEAR(player().transform().eulerAngles().y, 90, 1);
    EXPECT_TRUE(gm().isPlayerCatch);
    EXPECT_TRUE(guard->_Animator->GetBool("Attack"));
}

TEST_F(Vandalism, TheRuinAnimationVariantIsDrawnEachTime) {
    Start();
    int left = 0;
    for (int i = 0; i < 60; ++i) {
        player().OnRuinPainting();
        // The flag is read after each call and added as 0 or 1. An even draw over 60 calls
        // averages 30 with a standard deviation of about 3.9, so the limits lie some five
        // deviations away and practically never fail by chance, while a fixed or nearly fixed
        // choice does.
        left += anim().GetBool("Left");
        EXPECT_TRUE(Ruin());
    }
    EXPECT_GT(left, 10);
    EXPECT_LT(left, 50);
}

// The three kinds of act, each set up alone: where its item stands and where its zone is.
enum class Act { Painting, Exhibit, Car };

struct ActCase {
    const char* name;
    Act act;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const ActCase& c, std::ostream* os) { *os << c.name; }

class EachAct : public Vandalism, public ::testing::WithParamInterface<ActCase> {
protected:
    // Adds the act's item; returns the centre of its zone on the floor.
    Vec3 AddItem() {
        // This only edits the scene, so it has to be called before Start. The returned centre
        // repeats the offsets of the builders: the zone of a painting or an exhibit lies 1.5 m
        // before the item, while a car is placed by its zone.
        switch (GetParam().act) {
            case Act::Painting: Add(PaintingJson("Pic", {0, 1.5f, -4})); return {0, 0, -5.5f};
            case Act::Exhibit: Add(ExhibitJson("Skull", {8, 0.5f, -4})); return {8, 0, -5.5f};
            case Act::Car: Add(CarZoneJson("CarZone", {-8, 0, -6}, false)); return {-8, 0, -6};
        }
        return {};
    }
    // Where the item itself is (what the player turns to).
    Vec3 ItemPosition() {
        // The item is looked up in the running world, so this works only after Start. The car's
        // position includes the 3 m of its turntable and its height of 0.75.
        switch (GetParam().act) {
            case Act::Painting: return At<Painting>("Pic")->transform().position();
            case Act::Exhibit: return At<MuseumItem>("Skull")->transform().position();
            case Act::Car: return At<CarSpray>("CarZone/Turntable/Body/Car")->transform().position();
        }
        return {};
    }
    // Steps until the act has startled whom it startles: the blow of a painting or an exhibit,
    // the contact itself for a car.
    void UntilTheActLands() {
        // A car has no blow to wait for, and "Ruin" would be no guide there, so the wait is
        // skipped and the contact made by Teleport is enough.
        if (GetParam().act != Act::Car) {
            ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
        }
    }
};

TEST_P(EachAct, TheFirstActFreezesThePlayerMidStride) {
    const Vec3 zone = AddItem();
    Start();
    engine::input::SetScriptedAxes(0, 0.5f);
    // The zone begins 1.5 m before its centre, so this point is 3 m short of it. The three frames
    // of walking at half input cannot bridge that, and the act starts only with the next move.
    Teleport({zone.x, 0, zone.z - 4.5f});
    ASSERT_GT(anim().GetFloat("Locomotion"), 0.4f) << "walking when it reaches the zone";
    Teleport(zone);
    EXPECT_TRUE(player().stopMove);
    EXPECT_EQ(anim().GetFloat("Locomotion"), 0.0f) << "the walk stops at once";
    const Vec3 frozenAt = player().transform().position();
    // The input is still held during this wait. A free player would walk about 0.3 m at half of 3
    // m/s, far more than the millimetre allowed below.
    w.Seconds(0.2);
    engine::input::SetScriptedAxes(0, 0);
    EXPECT_LT(engine::Distance(player().transform().position(), frozenAt), 1e-3f) << "input moves nothing";
    EXPECT_EQ(anim().GetFloat("Locomotion"), 0.0f);
}

TEST_P(EachAct, StartlesTheVisitorsWithinTheOverlapRadiusOnly) {
    const Vec3 zone = AddItem();
    // The near visitor is about 2.7 m from the zone's centre and the far one 9 m, so the test only
    // requires the radius to lie between the two and does not fix its exact value.
    Add(gametest::CharacterJson("People", {.name = "Near", .position = {zone.x + 2.5f, 0, zone.z + 1}, .emojis = 4}));
    Add(gametest::CharacterJson("People", {.name = "Far", .position = {zone.x, 0, zone.z + 9}, .emojis = 4}));
    Start();
    People* nearV = At<People>("Near");
    People* farV = At<People>("Far");
    Teleport(zone);
    UntilTheActLands();
    EXPECT_TRUE(nearV->isDisturbed);
    EXPECT_FALSE(farV->isDisturbed);
    int emojis = 0;
    for (auto& e : nearV->emoji) emojis += e->playCount();
    EXPECT_EQ(emojis, 1) << "the startled visitor reacts";
}

TEST_P(EachAct, ThePlayerTurnsToTheItemAboutTheVerticalAxisOnly) {
    const Vec3 zone = AddItem();
    Start();
    // Off to one side of the zone: the item stands ahead, to the left and higher or lower than
    // the player's own position.
    Teleport({zone.x + 1.2f, 0, zone.z});
    // A new 0.1 s turn starts on every physics step, so the heading closes in on the item.
    w.Seconds(0.4);
    const Vec3 e = player().transform().eulerAngles();
    // Euler angles may come back just below 360 for a tiny negative tilt; the remainder turns
    // 359.995 into -0.005, so it is compared with 0 correctly.
    EXPECT_NEAR(std::remainder(e.x, 360.0f), 0, 0.01f) << "no pitch";
    EXPECT_NEAR(std::remainder(e.z, 360.0f), 0, 0.01f) << "no roll";
    Vec3 to = ItemPosition() - player().transform().position();
    // The item's height is removed from the direction, because the turn is about the vertical axis
    // only and a painting hangs 1.5 m up.
    to.y = 0;
    const Vec3 forward = player().transform().forward();
    EXPECT_LT(AngleBetween(forward, to), 1.5f) << "facing the item";
    EXPECT_GT(AngleBetween(Vec3{0, 0, 1}, to), 10.0f) << "the case needs a turn";
}

INSTANTIATE_TEST_SUITE_P(Acts, EachAct,
                         ::testing::Values(ActCase{"Painting", Act::Painting}, ActCase{"Exhibit", Act::Exhibit},
                                           ActCase{"Car", Act::Car}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vandalism, TheLaughComesAQuarterSecondAfterTheDamage) {
    Add(PaintingJson("Pic", {0, 1.5f, -4}));
    Start();
    Teleport({0, 0, -5.5f});
    ASSERT_TRUE(StepUntil([&] { return !Ruin(); }, 2));
    // The blow splashed the painting in the step just run; its damage callback started the laugh.
    const double damaged = w->time().time;
    // The emoji plays in the same step as the damage, which shows that the callback has run and
    // makes this moment the start of the quarter second.
    ASSERT_EQ(player().emoji[0]->playCount(), 1);
    EXPECT_EQ(Plays("MaleLaughs"), 0) << "not at once";
    ASSERT_TRUE(StepUntil([&] { return Plays("MaleLaughs") == 1; }, 1));
    // The wait ends on the first frame that shows the laugh, so the measured time can be off by
    // about a frame; one and a half frames allow for that.
    EXPECT_NEAR(w->time().time - damaged, 0.25, 1.5 * kFrame);
}
