#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game_library.h"

#include "platform/base/log.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/feedback_components.h"
#include "platform/scene/render_components.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

using namespace engine;

TEST(Effects, ParticlesEmitStopAndClearWithChildren) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    GameObject* root = w->CreateObject("Fx");
    auto* ps = root->AddComponent<ParticleSystem>();
    ps->rateOverTime = 50;
    ps->looping = true;
    GameObject* child = w->CreateObject("Sub", &root->transform());
    auto* sub = child->AddComponent<ParticleSystem>();
    sub->burstCount = 10;
    ps->Play();
    EXPECT_EQ(sub->particleCount(), 10) << "a burst comes at once";
    w.Seconds(0.5);
    EXPECT_GT(ps->particleCount(), 15);
    ps->Stop(true, false);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_GT(ps->particleCount(), 0) << "live particles live out their lifetime";
    ps->Stop(true, true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(sub->particleCount(), 0);
}

TEST(Effects, PaintLandsWhereTheRayHitsAndMaterialsCopyOnWrite) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    GameObject* car = w->CreateObject("Car");
    car->transform().SetLocalScale({4, 1.5f, 2});
    auto* canvas = car->AddComponent<PaintCanvas>();
    EXPECT_EQ(canvas->Coverage(), 0);
    EXPECT_TRUE(canvas->Paint(Color{1, 0, 0, 1}, 0.5f, 0.6f, {0, 0, -1}, {0, 0, -1}));
    EXPECT_GT(canvas->Coverage(), 0);
    auto* r1 = car->AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>();
    shared->SetColor("_BaseColor", Color{0, 0, 1, 1});
    r1->sharedMaterial = shared;
    r1->material().SetColor("_BaseColor", Color{1, 1, 0, 1});
    EXPECT_EQ(shared->GetColor("_BaseColor"), (Color{0, 0, 1, 1})) << "the shared material is untouched";
    EXPECT_EQ(r1->drawnMaterial()->GetColor("_BaseColor"), (Color{1, 1, 0, 1}));
}

// A car-shaped canvas box: 2 m wide, 1.2 m tall from 0.2 m up, 4 m long.
struct PaintCase {
    const char* name;
    Vec3 point, normal;
    float size;
    std::vector<int> painted;  // the faces that take paint
};

void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

class CanvasBox : public ::testing::TestWithParam<PaintCase> {};

TEST_P(CanvasBox, PaintLandsOnTheFaceItHitsAndSpillsOnlyOverNearEdges) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    GameObject* car = w->CreateObject("Car");
    car->transform().SetPosition({5, 0, 5});
    car->transform().SetRotation(Quat::Euler(0, 90, 0));
    auto* canvas = car->AddComponent<PaintCanvas>();
    canvas->boxCenter = {0, 0.8f, 0};
    canvas->boxSize = {2, 1.2f, 4};
    const PaintCase& c = GetParam();
    Transform& t = car->transform();
    EXPECT_TRUE(
        canvas->Paint(Color{0, 1, 0, 1}, c.size, 0.7f, t.TransformPoint(c.point), t.TransformDirection(c.normal)));
    for (int face = 0; face < 6; ++face) {
        bool expected = std::find(c.painted.begin(), c.painted.end(), face) != c.painted.end();
        EXPECT_EQ(canvas->FaceCoverage(face) > 0, expected) << "face " << face << ": " << canvas->FaceCoverage(face);
    }
    // A round spot of the brush's size: about its area over the side's area when it hits the
    // middle of the long side (4 m x 1.2 m, a 0.5 m brush: about 4 %).
    if (std::string(c.name) == "middle_of_the_side") {
        EXPECT_NEAR(canvas->FaceCoverage(0), 0.196f / 4.8f, 0.012f);
        EXPECT_LT(canvas->FaceCoverage(2), canvas->FaceCoverage(0) / 2) << "less drifts than hits";
    }
    // The texture shows it: texels of that face's square went green.
    const auto& tex = *canvas->texture();
    int res = tex.height / 2, face = c.painted.front(), green = 0;
    for (int y = (face / 3) * res; y < (face / 3 + 1) * res; ++y)
        for (int x = (face % 3) * res; x < (face % 3 + 1) * res; ++x) green += tex.GetPixel(x, y).g > 0.5f;
    EXPECT_GT(green, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasBox,
                         ::testing::Values(  // Paint on a side drifts up over its top edge, the less the lower it hits.
                             PaintCase{"middle_of_the_side", {1, 0.8f, 0}, {1, 0, 0}, 0.5f, {0, 2}},
                             PaintCase{"low_on_the_side", {1, 0.35f, 0}, {1, 0, 0}, 0.5f, {0, 3}},
                             PaintCase{"side_by_the_front_corner", {1, 0.8f, 1.9f}, {1, 0, 0}, 0.5f, {0, 2, 4}},
                             PaintCase{"the_front", {0, 0.8f, 2}, {0, 0, 1}, 0.5f, {4, 2}},
                             PaintCase{"the_top", {0, 1.4f, 0}, {0, 1, 0}, 0.4f, {2}},
                             PaintCase{"top_by_the_left_edge", {-0.9f, 1.4f, 0}, {0, 1, 0}, 0.4f, {2, 1}}),
                         [](const ::testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TEST(Effects, AClipTableTrackTurnsTheObjectBelowWhileTheClipPlays) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    LogCapture logs;
    // The shipped spraying motion, on a player with its jet and on one without.
    ASSERT_TRUE(w.LoadText(R"({"objects": [
        {"name": "Player", "components": [
            {"type": "ClipPlayer", "clips": ["Spray 1"], "table": "spray_rig", "playAutomatically": true}],
         "children": [{"name": "SprayJet"}]},
        {"name": "Other", "components": [
            {"type": "ClipPlayer", "clips": ["Spray 1"], "table": "spray_rig", "playAutomatically": true}]}]})"));
    GameObject* jet = w->Find("/Player/SprayJet");
    ASSERT_NE(jet, nullptr);
    float left = 0, right = 0;
    for (int i = 0; i < 200; ++i) {
        w.Frames(1);
        Vec3 f = jet->transform().forward();
        left = std::min(left, f.x);
        right = std::max(right, f.x);
    }
    EXPECT_LT(left, -0.3f) << "the jet sweeps to the left";
    EXPECT_GT(right, 0.3f) << "and to the right";
    auto* clips = w->Find("/Player")->GetComponent<ClipPlayer>();
    clips->Stop();
    Quat held = jet->transform().localRotation();
    w.Frames(10);
    EXPECT_EQ(jet->transform().localRotation(), held) << "a stopped clip leaves the object where it was";
    // A track whose object is missing is reported once and ignored.
    EXPECT_EQ(logs.Count(LogLevel::Warning, "\"SprayJet\", which is not below this object"), 1);
}

TEST(Feedback, SlowMotionWaitsOutAPauseAndGivesWayToWhoeverSetsTheSpeed) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    GameObject* cam = w->CreateObject("Camera");
    auto* slow = cam->AddComponent<SlowMotion>();
    slow->timeScale = 0.25f;
    slow->hold = 0.2f;
    slow->recover = 0.2f;
    slow->Play();
    EXPECT_FLOAT_EQ(w->time().timeScale, 0.25f);
    w.Frames(9);  // 0.1 s of real time
    EXPECT_FLOAT_EQ(w->time().timeScale, 0.25f) << "held";
    // Paused for a second of real time: the slow moment waits, then goes on where it was.
    w->time().timeScale = 0;
    w.Frames(90);
    EXPECT_TRUE(slow->playing());
    w->time().timeScale = 0.25f;
    w.Frames(18);
    EXPECT_GT(w->time().timeScale, 0.25f) << "easing back";
    EXPECT_LT(w->time().timeScale, 1.0f);
    w.Frames(18);
    EXPECT_FLOAT_EQ(w->time().timeScale, 1.0f);
    EXPECT_FALSE(slow->playing());
    // Something else setting the speed wins over the slow moment.
    slow->Play();
    w->time().timeScale = 0.5f;
    w.Frames(60);
    EXPECT_FLOAT_EQ(w->time().timeScale, 0.5f);
    EXPECT_FALSE(slow->playing());
    // A paused game is not slowed.
    w->time().timeScale = 0;
    slow->Play();
    EXPECT_FLOAT_EQ(w->time().timeScale, 0.0f);
}

TEST(Feedback, ASquashFlattensThenRecoversAndAFlashFadesInRealTime) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    GameObject* who = w->CreateObject("Player");
    auto* squash = who->AddComponent<Squash>();
    auto* flash = who->AddComponent<ScreenFlash>();
    EXPECT_EQ(squash->Scale(), Vec3::One());
    squash->Play();
    flash->Flash();
    w->time().timeScale = 0.5f;
    w.Frames(9);  // a quarter of the squash
    Vec3 s = squash->Scale();
    EXPECT_LT(s.y, 0.9f);
    EXPECT_GT(s.x, 1.04f) << "wider as it flattens";
    float early = flash->Current().a;
    EXPECT_GT(early, 0);
    w.Frames(20);
    EXPECT_LT(flash->Current().a, early);
    w.Frames(30);  // 0.66 s of real time: past the flash, whatever the game's speed
    EXPECT_EQ(flash->Current().a, 0);
    EXPECT_EQ(squash->Scale(), Vec3::One()) << "0.33 s of game time: back to its shape";
    EXPECT_FALSE(squash->playing());
}

// Effects draw from their own random stream: a puff of dust more or less cannot change what the
// game decides next (a guard's wait, a ruin animation's side), and with the same seed they come
// out the same.
TEST(Effects, ParticlesAndShakesLeaveTheGamesRandomStreamAlone) {
    RegisterGameTypes();
    std::vector<Vec3> first;
    for (int run = 0; run < 2; ++run) {
        havoc_test::TestWorld w;  // seed 1 each time
        GameObject* fx = w->CreateObject("Dust");
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->burstCount = 8;
        ps->sphere = true;
        auto* shaker = fx->AddComponent<CameraShaker>();
        Random before = SharedRandom();
        ps->Play();
        shaker->ShakeOnce(2, 5, 0, 0.5f);
        w.Frames(3);
        EXPECT_EQ(SharedRandom().NextU32(), before.NextU32()) << "run " << run;
        std::vector<Vec3> at;
        for (const auto& p : ps->particles()) at.push_back(p.position);
        ASSERT_EQ(at.size(), 8u);
        if (run == 0) first = at;
        else EXPECT_EQ(at, first) << "the same seed gives the same dust";
    }
}

// The pictures content names by number are each their own, drawn only when first needed.
TEST(Effects, NamedPicturesAreDrawnWhenFirstNeededAndEachIsItsOwn) {
    RegisterGameTypes();
    havoc_test::TestWorld w;
    InstallEngineSystems(*w);
    auto a = w->resources().Get<Texture>("art3");
    auto b = w->resources().Get<Texture>("art4");
    auto cloth = w->resources().Get<Texture>("tapestry2");
    ASSERT_TRUE(a && b && cloth);
    EXPECT_EQ(a->width, 144);
    EXPECT_EQ(a->height, 96);
    EXPECT_TRUE(a->rgba.empty()) << "not drawn until needed";
    Color corner = a->GetPixel(10, 10);
    EXPECT_EQ(a->rgba.size(), size_t(144 * 96 * 4));
    EXPECT_EQ(corner.a, 1.0f);
    b->EnsureDrawn();
    int differ = 0;
    for (size_t i = 0; i < a->rgba.size(); i += 4)
        differ += a->rgba[i] != b->rgba[i] || a->rgba[i + 2] != b->rgba[i + 2];
    EXPECT_GT(differ, int(a->rgba.size() / 8)) << "two numbers, two pictures";
    EXPECT_EQ(w->resources().Get<Texture>("art3"), a) << "one picture per name";
    EXPECT_EQ(cloth->height, 128);
    std::string error;
    EXPECT_EQ(w->resources().Get(Texture::kKind, "art0", error), nullptr);
    EXPECT_NE(error.find("art<N>"), std::string::npos) << error;
}
