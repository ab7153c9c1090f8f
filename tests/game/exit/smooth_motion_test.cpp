// What the renderer is given while the player runs straight at a constant speed: at every display
// rate the camera (and the player's body) must advance evenly from frame to frame, although the
// follow and the body only move on the 0.02 s physics steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/present/scene_view.h"
#include "platform/scene/motion_smoothing.h"
#include "platform/scene/render_components.h"
#include "game/props/props_level.h"

using namespace props_test;
using engine::Vec3;

namespace {

Vec3 Translation(const engine::Mat4& m) { return {m.at(0, 3), m.at(1, 3), m.at(2, 3)}; }

class SmoothMotion : public LevelTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        LevelLayout layout;
        layout.guard = false;
        Load(layout);
        // A mesh on the player's body, as the real player carries its figure and shadow.
        engine::GameObject* mesh = (*w)->CreateObject("Body", &player->transform());
        mesh->AddComponent<engine::MeshRenderer>();
        mesh->transform().SetLocalPosition({0, 0.9f, 0});
        cameraObject = &MainCamera::Instance()->transform();
        gm->OnTapToStart();
        Teleport({-20, 0, -12});
        ASSERT_TRUE(view.Init(nullptr));
    }
    void TearDown() override {
        view.Shutdown();
        engine::input::ClearScriptedAxes();
    }

    // One frame of 1/hz seconds, drawn; where the camera and the body's mesh were drawn.
    struct Drawn {
        Vec3 camera, body;
    };
    Drawn Frame(int hz) {
        (*w)->Step(1.0f / float(hz));
        view.Draw(**w);
        const engine::DrawList& list = view.device().LastFrame();
        Drawn d{list.frame.camera.position, {}};
        if (!list.meshes.empty()) d.body = Translation(list.meshes.front().model);
        return d;
    }

    engine::SceneView view;
    engine::Transform* cameraObject = nullptr;
};

// Speed on screen per frame (displacement over frame time) and the largest change between two
// consecutive frames, relative to the larger of the two.
struct Evenness {
    double meanSpeed = 0, worstChange = 0;
};
Evenness Measure(const std::vector<Vec3>& at, double dt) {
    Evenness e;
    std::vector<double> speed;
    for (size_t i = 1; i < at.size(); ++i) speed.push_back(engine::Distance(at[i], at[i - 1]) / dt);
    for (double s : speed) e.meanSpeed += s / double(speed.size());
    for (size_t i = 1; i < speed.size(); ++i)
        e.worstChange =
            std::max(e.worstChange, std::fabs(speed[i] - speed[i - 1]) / std::max({speed[i], speed[i - 1], 1e-9}));
    return e;
}

TEST_P(SmoothMotion, TheCameraAndTheBodyAdvanceEvenlyAtEveryFrameRate) {
    const int hz = GetParam();
    engine::input::SetScriptedAxes(1, 0);
    for (int i = 0; i < hz / 2; ++i) Frame(hz);  // up to speed, the follow settled
    std::vector<Vec3> camera, body;
    for (int i = 0; i < hz; ++i) {  // one second
        Drawn d = Frame(hz);
        camera.push_back(d.camera);
        body.push_back(d.body);
    }
    const float walk = player->walkSpeed;
    Evenness cam = Measure(camera, 1.0 / hz), mesh = Measure(body, 1.0 / hz);
    EXPECT_NEAR(cam.meanSpeed, walk, 0.05 * walk) << "the camera follows the running player";
    EXPECT_NEAR(mesh.meanSpeed, walk, 0.05 * walk);
    EXPECT_LE(cam.worstChange, 0.10) << "camera speed on screen varies from frame to frame at " << hz << " Hz";
    EXPECT_LE(mesh.worstChange, 0.10) << "body speed on screen varies from frame to frame at " << hz << " Hz";
    // Game logic stays on the steps: the camera object itself sits at the last step's follow.
    EXPECT_LT(engine::Distance(cameraObject->position(),
                               player->transform().position() + MainCamera::Instance()->followOffset()),
              walk * 0.02f + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(DisplayRates, SmoothMotion, ::testing::Values(60, 90, 120, 144),
                         [](const ::testing::TestParamInfo<int>& i) { return "At" + std::to_string(i.param) + "Hz"; });

TEST_F(LevelTest, ABodyMovedOutsideThePhysicsStepsIsDrawnWhereItIs) {
    LevelLayout layout;
    layout.guard = false;
    Load(layout);
    engine::GameObject* mesh = (*w)->CreateObject("Body", &player->transform());
    mesh->AddComponent<engine::MeshRenderer>();
    engine::SceneView view;
    ASSERT_TRUE(view.Init(nullptr));
    gm->OnTapToStart();
    engine::input::SetScriptedAxes(0, 1);
    for (int i = 0; i < 45; ++i) {
        (*w)->Step(1.0f / 90);
        view.Draw(**w);
    }
    ASSERT_GT(engine::MotionSmoothing::Of(**w).TrackedCount(), 0u);
    // A jump (a respawn, a tween carrying the player off): the next frame shows it at once.
    const Vec3 landing{12, 0, -9};
    Teleport(landing);
    view.Draw(**w);
    EXPECT_LT(engine::Distance(Translation(view.device().LastFrame().meshes.front().model), landing), 1e-4f);
    // And the physics step that picks the jump up does not slide it back across the floor.
    for (int i = 0; i < 3; ++i) {
        (*w)->Step(1.0f / 90);
        view.Draw(**w);
        EXPECT_LT(engine::Distance(Translation(view.device().LastFrame().meshes.front().model), landing), 0.2f);
    }
    engine::input::ClearScriptedAxes();
    view.Shutdown();
}

}  // namespace
