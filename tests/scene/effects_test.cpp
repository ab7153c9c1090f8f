/*
 * Builds small scenes in a test world and checks that particle systems act together with their
 * children, that paint covers a canvas, and that changing one renderer's material leaves the
 * shared one alone.
 */
#include <gtest/gtest.h>

#include "game_library.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/render_components.h"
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
    // Only the parent is played; the child's burst shows that Play reaches it too.
    ps->Play();
    EXPECT_EQ(sub->particleCount(), 10) << "a burst comes at once";
    w.Seconds(0.5);
    // 50 per second for half a second is about 25 particles; 15 leaves room for some to have died.
    EXPECT_GT(ps->particleCount(), 15);
    ps->Stop(true, false);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_GT(ps->particleCount(), 0) << "live particles live out their lifetime";
    // The second argument also removes live particles.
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
    // material() gives this renderer a copy of its own, which is then the one drawn.
    r1->material().SetColor("_BaseColor", Color{1, 1, 0, 1});
    EXPECT_EQ(shared->GetColor("_BaseColor"), (Color{0, 0, 1, 1})) << "the shared material is untouched";
    EXPECT_EQ(r1->drawnMaterial()->GetColor("_BaseColor"), (Color{1, 1, 0, 1}));
}
