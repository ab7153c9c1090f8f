// The small effect components: the piece-by-piece collapse and its editing operations, the
// impact on the first ground contact, the self-removing effect, the splash decal's look and the
// level-editing brush.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game_library.h"
#include "kit/ObjectBrush.h"
#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/scene/services.h"
#include "props/GetObjects.h"
#include "props/SlamEffect.h"
#include "props/Splash.h"
#include "game/props/props_level.h"
#include "support/test_world.h"
#include "support/case_name.h"

using namespace props_test;
using engine::Vec3;

namespace {

// Exercises the small effect components one at a time in scenes written as JSON. A test passes its
// objects to Load, runs a frame or more so that the components start, then calls them directly or
// by name through the registry and checks the scene. SetUp clears the state that outlives a test,
// namely the warnings already given and the pulses sent, because the tests compare absolute
// counts. Helpers build an exhibit of any size and count its fallen pieces, and the collapse tests
// run over several sizes.
class PropEffects : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StartPlatform({});
        RegisterGameTypes();
        // Several tests expect a warning exactly once, so the record of messages already given
        // must not carry over from an earlier test.
        engine::log::ResetOnce();
        engine::haptics::SetEnabled(true);
        // Pulses are counted from zero in each test, so those sent by earlier tests are dropped.
        engine::haptics::ClearSent();
    }
    // Takes a bare, comma-separated list of objects and wraps it into a scene; an empty string
    // gives an empty scene. On failure it reports the first load error and returns false, so
    // callers wrap it in ASSERT_TRUE to stop there.
    bool Load(const std::string& objects) {
        bool ok = w.LoadText(R"({"objects": [)" + objects + "]}");
        if (!ok) ADD_FAILURE() << w->LastLoadErrors().front();
        return ok;
    }
    // The world is constructed with the fixture, before SetUp registers the game types, so scenes
    // are loaded from the test bodies.
    havoc_test::TestWorld w{havoc_test::FixtureDir("props"), 3};
};

// Builds an exhibit with n child pieces stacked one unit apart and lists them in _allBricks in the
// same order. For n = 2 that is P0 at height 1 and P1 at height 2, referred to as ./P0 and ./P1;
// for n = 0 both lists are empty.
std::string PiecesJson(int n) {
    std::string kids, refs;
    for (int i = 0; i < n; ++i) {
        kids += std::string(i ? ", " : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [0, )" +
                std::to_string(1 + i) + ", 0]}";
        refs += std::string(i ? ", " : "") + R"({"ref": "./P)" + std::to_string(i) + R"("})";
    }
    return R"({"name": "Exhibit", "components": [{"type": "GetObjects", "_allBricks": [)" + refs +
           R"(]}], "children": [)" + kids + "]}";
}

// Counts the pieces that have a Rigidbody. PiecesJson gives them none, so a body means the
// collapse has let the piece go. All n pieces must still exist, since the lookup result is used
// unchecked.
int Loose(engine::World& world, int n) {
    int loose = 0;
    for (int i = 0; i < n; ++i)
        loose += world.Find("/Exhibit/P" + std::to_string(i))->GetComponent<engine::Rigidbody>() != nullptr;
    return loose;
}

class Collapse : public PropEffects, public ::testing::WithParamInterface<int> {};

TEST_P(Collapse, OnePiecePerFrameAndASelectionPulseEveryFourth) {
    const int n = GetParam();
    ASSERT_TRUE(Load(PiecesJson(n)));
    w.Frames(1);
    engine::GameObject* exhibit = w->Find("Exhibit");
    // The collapse is started by its name through the registry, which also proves that the method
    // is registered there.
    ASSERT_TRUE(engine::Registry::Get().Call(*exhibit->GetComponent<GetObjects>(), "DestroySkeleton"));
    EXPECT_EQ(Loose(*w, n), std::min(n, 1)) << "the first piece falls in the starting frame";
    // The loop runs past the last piece to show that the count stays at n. With n = 4 the pieces
    // are loose after frame 3, and frames 4 to 6 change nothing.
    for (int frame = 1; frame <= n + 2; ++frame) {
        w.Frames(1);
        EXPECT_EQ(Loose(*w, n), std::min(n, frame + 1)) << "after frame " << frame;
    }
    // This is n / 4 rounded up, one pulse for each of the indices 0, 4, 8 and so on: 4 pieces give
    // 1, 5 give 2, 9 give 3 and none give 0.
    EXPECT_EQ(Pulses(kSelection), (n + 3) / 4);
    // The collapse coroutine must have ended by itself, for the empty exhibit too.
    EXPECT_EQ(w->RunningRoutines(), 0);
}

// 0 is the empty list, 4 and 5 lie on either side of the second pulse, and 9 is the first size
// with a third.
INSTANTIATE_TEST_SUITE_P(Pieces, Collapse, ::testing::Values(0, 1, 4, 5, 9),
                         [](const auto& info) { return havoc_test::CaseName(info.param, "pieces"); });

TEST_F(PropEffects, APiecePlacedWithAKinematicBodyIsLetGoInsteadOfGivenASecond) {
    ASSERT_TRUE(Load(R"({"name": "Exhibit", "components": [{"type": "GetObjects", "_allBricks": [{"ref": "./P0"}]}],
        "children": [{"name": "P0", "position": [0, 3, 0], "components": [
          {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}]})"));
    w.Frames(1);
    engine::GameObject* piece = w->Find("/Exhibit/P0");
    w->Find("Exhibit")->GetComponent<GetObjects>()->StartCoroutine(
        w->Find("Exhibit")->GetComponent<GetObjects>()->DestroySkeleton());
    // No frame has run since the start: the first piece is handled in the starting frame, so a
    // second body would already be there.
    EXPECT_EQ(piece->GetComponents<engine::Rigidbody>().size(), 1u);
    w.Seconds(0.5);
    // The piece was placed at height 3, where a body that was still kinematic would have stayed.
    EXPECT_LT(piece->transform().position().y, 2.5f);
}

TEST_F(PropEffects, ArrangeAllBricksOrdersActivePiecesByDistanceFromTheCollapsePlane) {
    // B1 and C1 are nested to show that the search goes below direct children. C1 is active itself
    // but sits under the inactive C, so it must be left out as well.
    ASSERT_TRUE(Load(R"({"name": "Exhibit", "components": [{"type": "GetObjects", "_startingBrickIndex": 2}],
        "children": [
          {"name": "A", "position": [0, 0, -48]},
          {"name": "B", "position": [0, 0, -51], "children": [{"name": "B1", "position": [0, 0, 0.5]}]},
          {"name": "C", "active": false, "position": [0, 0, -50], "children": [{"name": "C1"}]},
          {"name": "D", "position": [0, 0, -52]}]})"));
    w.Frames(1);
    auto* pieces = w->Find("Exhibit")->GetComponent<GetObjects>();
    ASSERT_TRUE(engine::Registry::Get().Call(*pieces, "ArrangeAllBricks"));
    std::vector<std::string> order;
    for (auto& t : pieces->bricks()) order.push_back(t->gameObject().name);
    // |z + 50|: B1 0.5, B 1, A 2, D 2 (a tie keeps hierarchy order); C is inactive.
    EXPECT_EQ(order, (std::vector<std::string>{"B1", "B", "A", "D"}));

    // The starting index of 2 splits the sorted list: the pieces at 0 and 1 stay visible, and
    // those from 2 on are switched off.
    ASSERT_TRUE(engine::Registry::Get().Call(*pieces, "ToggleBricks"));
    std::vector<bool> shown;
    for (auto& t : pieces->bricks()) shown.push_back(t->gameObject().activeSelf());
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));
}

TEST_F(PropEffects, SlamEffectSpawnsOnTheFirstGroundContactOnly) {
    // The shelf has no Ground tag and lies above the floor, so the bone's first contact is with
    // something that must not count.
    ASSERT_TRUE(Load(R"(
      {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Shelf", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "size": [2, 0.2, 2]}]},
      {"name": "Bone", "position": [0, 3, 0], "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]},
        {"type": "SlamEffect", "slamEffect": {"template": "impact"}}]})"));
    auto impacts = [&] {
        int n = 0;
        for (engine::GameObject* r : w->Roots()) n += r->name == "ImpactFx";
        return n;
    };
    engine::GameObject* bone = w->Find("Bone");
    auto* slam = bone->GetComponent<SlamEffect>();
    // The field is overwritten when the effect spawns, so the original is kept here for
    // comparison.
    engine::GameObject* original = slam->slamEffect.Get();
    w.Seconds(1.5);
    // The shelf's top is at 1.5 + 0.1 = 1.6 and the bone is 0.2 from centre to face, so it rests
    // at 1.8.
    ASSERT_NEAR(bone->transform().position().y, 1.8f, 0.05f) << "resting on the shelf";
    EXPECT_FALSE(slam->isSlam);
    EXPECT_EQ(impacts(), 0);

    // The shelf reaches only from -1 to 1 in x, so at x = 6 the bone has nothing but the floor
    // beneath it.
    bone->transform().SetPosition({6, 2, 0});
    Watch watch;
    watch.Add("slam", [&] { return slam->isSlam; });
    engine::Vec3 at{};
    // This probe also records: it stores the bone's position on each check until the slam is seen,
    // leaving the last position before contact in at.
    watch.Add("at", [&] {
        if (!slam->isSlam) at = bone->transform().position();
        return slam->isSlam;
    });
    watch.Run(w, 1.5);
    ASSERT_GE(watch.At("slam"), 0);
    ASSERT_EQ(impacts(), 1);
    engine::GameObject* spawned = slam->slamEffect.Get();
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned, original) << "slamEffect now holds the spawned instance";
    EXPECT_EQ(spawned->name, "ImpactFx");
    // The stored position is from just before the contact, so some distance is allowed for the
    // fall in between.
    EXPECT_LT(engine::Distance(spawned->transform().position(), at), 0.3f);
    EXPECT_LT(engine::Angle(spawned->transform().rotation(), engine::Quat::Identity()), 1e-3f);

    // The bone is dropped on the other side of the shelf for a fresh contact with the same floor.
    bone->transform().SetPosition({-6, 2, 0});
    w.Seconds(1.5);
    EXPECT_EQ(impacts(), 1) << "a second ground contact spawns nothing";
}

TEST_F(PropEffects, ASlamEffectWithoutTemplateIsNamedOnce) {
    engine::LogCapture log;
    ASSERT_TRUE(Load(R"(
      {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Bone", "position": [0, 1, 0], "components": [
        {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}, {"type": "SlamEffect"}]})"));
    w.Seconds(1.0);
    // The contact is marked as used even when there is nothing to spawn.
    EXPECT_TRUE(w->Find("Bone")->GetComponent<SlamEffect>()->isSlam);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Bone"), 1);
}

TEST_F(PropEffects, ClearParticleRemovesItsObjectOneSecondAfterItsFirstFrame) {
    ASSERT_TRUE(Load(""));
    w.Frames(1);
    // The Ref tests false once its object is destroyed, so the watch can keep polling it after the
    // removal.
    engine::Ref<engine::GameObject> puff(w->InstantiateTemplate("puff"));
    ASSERT_TRUE(puff);
    Watch watch;
    watch.Add("gone", [&] { return !puff; });
    watch.Run(w, 1.5);
    // The second is counted from the effect's first frame and not from its creation, hence the
    // extra kFrame.
    EXPECT_TRUE(HappenedAt(watch.At("gone"), 1.0 + kFrame, 1));
}

TEST_F(PropEffects, EachSplashTakesAPatternAndColourOfItsOwn) {
    const char* names[] = {"splatA", "splatB", "splatC", "splatD"};
    std::set<engine::Texture*> patterns;
    for (const char* n : names) {
        auto t = std::make_shared<engine::Texture>(n, 4, 4);
        // Patterns are compared by address, so the set keeps the pointers of the very textures
        // that are registered.
        patterns.insert(t.get());
        w->resources().Put(engine::Texture::kKind, n, t);
    }
    std::string objects;
    for (int i = 0; i < 8; ++i)
        objects += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) + R"(", "components": [
          {"type": "Decal", "material": "SplashMat"},
          {"type": "Splash", "Effect": {"ref": "/S)" +
                   std::to_string(i) + R"("},
           "MainColor": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 0, 1]],
           "m_Texture": ["splatA", "splatB", "splatC", "splatD"]}]})";
    auto shared = std::make_shared<engine::Material>();
    shared->name = "SplashMat";
    shared->shader = "decal";
    // This grey is not among the colours the splashes choose from, so a write to the shared
    // material would be noticed.
    shared->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
    // The material and the textures are registered before Load, since the scene refers to them by
    // name.
    w->resources().Put(engine::Material::kKind, "SplashMat", shared);
    ASSERT_TRUE(Load(objects));
    w.Frames(1);

    std::set<engine::Texture*> usedPatterns;
    std::set<std::string> usedColours;
    std::vector<engine::Decal*> decals;
    for (int i = 0; i < 8; ++i) {
        auto* d = w->Find("S" + std::to_string(i))->GetComponent<engine::Decal>();
        decals.push_back(d);
        ASSERT_TRUE(d->material);
        EXPECT_NE(d->material, shared) << "each decal gets a copy of its own";
        engine::Texture* t = d->material->GetTexture("_ShadowTex").get();
        EXPECT_TRUE(patterns.count(t));
        usedPatterns.insert(t);
        engine::Color c = d->material->GetColor("_Color");
        // The colour is turned into text to give the set a key it can order.
        usedColours.insert(std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b));
    }
    // The choice is drawn, so eight splashes need not show all four patterns; more than one is
    // enough to prove that they vary.
    EXPECT_GT(usedPatterns.size(), 1u);
    EXPECT_GT(usedColours.size(), 1u);
    EXPECT_FALSE(shared->GetTexture("_ShadowTex")) << "the shared material is untouched";
    EXPECT_EQ(shared->GetColor("_Color"), engine::Color(0.5f, 0.5f, 0.5f, 1));

    // Later splashes choosing their look leave the first as it was.
    auto first = decals[0]->material;
    engine::Texture* firstPattern = first->GetTexture("_ShadowTex").get();
    engine::Color firstColour = first->GetColor("_Color");
    // S1 chooses its look ten more times, and S0, whose material was saved above, must keep its
    // own.
    for (int i = 0; i < 10; ++i) engine::Registry::Get().Call(*w->Find("S1")->GetComponent<Splash>(), "GetStart");
    EXPECT_EQ(decals[0]->material, first);
    EXPECT_EQ(first->GetTexture("_ShadowTex").get(), firstPattern);
    EXPECT_EQ(first->GetColor("_Color"), firstColour);
}

TEST_F(PropEffects, ASplashWithoutDecalIsNamedOnce) {
    engine::LogCapture log;
    ASSERT_TRUE(Load(R"({"name": "Blot", "components": [{"type": "Splash", "MainColor": [[1, 0, 0, 1]]}]})"));
    w.Frames(2);
    // Startup has already given the warning, so this further call must not add another.
    engine::Registry::Get().Call(*w->Find("Blot")->GetComponent<Splash>(), "GetStart");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Blot"), 1);
}

TEST_F(PropEffects, ObjectBrushHandsOutNothingFromAnEmptyArrayAndOneOfItsTemplatesOtherwise) {
    ASSERT_TRUE(Load(R"({"name": "Empty", "components": [{"type": "QUORIX.ObjectBrush"}]},
        {"name": "Full", "components": [{"type": "QUORIX.ObjectBrush", "_brushSize": 0.4,
          "_prefabs": [{"template": "impact"}, {"template": "puff"}]}]})"));
    auto* empty = w->Find("Empty")->GetComponent<QUORIX::ObjectBrush>();
    EXPECT_EQ(empty->GetRandomPrefab(), nullptr);
    // The JSON for Empty sets no fields, so these are the component's defaults.
    EXPECT_EQ(empty->_scale, Vec3(1, 1, 1));
    EXPECT_EQ(empty->_brushColor, engine::Color::White());
    EXPECT_FLOAT_EQ(empty->_brushSize, 0.1f);

    auto* full = w->Find("Full")->GetComponent<QUORIX::ObjectBrush>();
    std::set<std::string> drawn;
    // If both templates are equally likely, thirty draws miss one of them about once in 537
    // million runs, so the exact set can be expected.
    for (int i = 0; i < 30; ++i) {
        engine::GameObject* p = full->GetRandomPrefab();
        ASSERT_NE(p, nullptr);
        drawn.insert(p->name);
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"ImpactFx", "PuffFx"}));
}

}  // namespace
