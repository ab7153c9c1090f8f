// What the scene view hands the renderer for a running world, seen on the headless renderer's
// draw list: painted objects are drawn with their paint, projected decals lie on the surface
// they were thrown at, a squash flattens a figure and a flash covers the screen.
#include <gtest/gtest.h>

#include "game_library.h"
#include "platform/base/log.h"
#include "platform/present/scene_view.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/feedback_components.h"
#include "platform/scene/render_components.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Loads small JSON worlds, has the scene view draw them on the headless device and checks the list
// of meshes, decals and UI quads that comes out. A test calls Load, which also steps two frames,
// changes components if it needs to, then calls Draw and reads the result. Draw hands back a
// reference to the device's last frame, so values to be compared across two draws are copied
// first. Game types are registered in SetUp because the loader is given component names as text.
class View : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        InstallEngineSystems(*w);
        ASSERT_TRUE(view.Init(nullptr));  // no window: the headless renderer
    }
    void TearDown() override { view.Shutdown(); }
    void Load(const std::string& objects) {
        // The argument is spliced into the array after the camera and the light, so it must be one
        // or more objects separated by commas, with no brackets and no trailing comma. The camera
        // is 6 up and pitched 30 degrees down, so its centre line meets the ground 10.4 ahead,
        // near z = 2.4.
        ASSERT_TRUE(w.LoadText(R"({"objects": [
            {"name": "Cam", "tag": "MainCamera", "position": [0, 6, -8], "rotation": [30, 0, 0],
             "components": [{"type": "Camera"}]},
            {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]}, )" +
                               objects + "]}"))
            << (w->LastLoadErrors().empty() ? "" : w->LastLoadErrors()[0]);
        w.Frames(2);
    }
    const DrawList& Draw() {
        view.Draw(*w);
        return view.device().LastFrame();
    }
    havoc_test::TestWorld w;
    SceneView view;
};

TEST_F(View, APaintedCarIsDrawnWithItsPaintAndItsOwnShape) {
    Load(R"({"name": "Car", "components": [
              {"type": "MeshRenderer", "mesh": "car_body", "sharedMaterial": "CarRed"},
              {"type": "PaintCanvas", "resolution": 32, "boxCenter": [0, 0.82, 0], "boxSize": [1.9, 1.2, 4.2]}]},
            {"name": "Plain", "position": [5, 0, 0], "components": [
              {"type": "MeshRenderer", "mesh": "car_body", "sharedMaterial": "CarRed"}]})");
    // Unpainted, the car is drawn as it is, like any other.
    const DrawList& clean = Draw();
    ASSERT_EQ(clean.meshes.size(), 2u);
    // Both cars ask for the same mesh by name, so they share one handle until one of them is
    // painted.
    EXPECT_EQ(clean.meshes[0].mesh, clean.meshes[1].mesh);
    EXPECT_FALSE(view.device().GetMaterial(clean.meshes[0].material)->painted);
    auto* canvas = w->Find("/Car")->GetComponent<PaintCanvas>();
    EXPECT_EQ(canvas->texture(), nullptr) << "no paint texture before the first paint";
    // The point lies on the side of the canvas box: half of its 1.9 width is 0.95, and a height of
    // 0.8 is within 0.22 to 1.42. The last vector points straight out of that side.
    canvas->Paint(Color{0, 1, 0, 1}, 0.5f, 0.7f, {0.95f, 0.8f, 0}, {1, 0, 0});
    const DrawList& first = Draw();
    ASSERT_EQ(first.meshes.size(), 2u);
    // Copied, because painted.mesh is compared again after a later Draw. Index 0 is the painted
    // car, following the order of the objects in the JSON.
    const MeshDraw painted = first.meshes[0], plain = first.meshes[1];
    EXPECT_NE(painted.mesh, plain.mesh) << "the painted one carries the canvas's texture coordinates";
    const MaterialDef* pm = view.device().GetMaterial(painted.material);
    const MaterialDef* qm = view.device().GetMaterial(plain.material);
    ASSERT_TRUE(pm && qm);
    EXPECT_TRUE(pm->texture.IsValid() && pm->painted) << "the canvas laid over the car's colour";
    // The car's red stays in the material, apart from the paint texture, so bare areas can still
    // show it.
    EXPECT_EQ(pm->paintBase.r, 0.85f);
    EXPECT_EQ(view.device().TextureSize(pm->texture).width, 32 * 3) << "the canvas itself, six faces in a 3 x 2 grid";
    EXPECT_FALSE(qm->texture.IsValid());
    EXPECT_FALSE(qm->painted);
    EXPECT_EQ(qm->baseColor.r, 0.85f) << "the car's own red";
    // The paint's texture follows the canvas as it is painted.
    uint32_t before = canvas->texture()->version;
    canvas->Paint(Color{0, 1, 0, 1}, 0.5f, 0.7f, {0.95f, 0.8f, 0}, {1, 0, 0});
    // The second stroke repeats the first exactly, and the version must still move on.
    EXPECT_NE(canvas->texture()->version, before);
    Draw();
    EXPECT_EQ(view.device().LastFrame().meshes[0].mesh, painted.mesh) << "the painted shape is made once";
}

TEST_F(View, AProjectedDecalLiesOnTheWallItWasThrownAt) {
    // A wall facing -X at x = 3 (its face); the splash is made looking down, by the wall.
    Load(R"({"name": "Wall", "position": [3.25, 1.5, 0], "scale": [0.5, 3, 6], "components": [{"type": "BoxCollider"}]},
            {"name": "Splash", "position": [2.9, 1.6, 0.3], "rotation": [90, 90, 90],
             "components": [{"type": "Decal", "size": [1.4, 1.4], "depth": 0.8}]},
            {"name": "Alone", "position": [-4, 2, 0], "rotation": [90, 0, 0],
             "components": [{"type": "Decal", "size": [1, 1], "depth": 0.5}]})");
    const DrawList& f = Draw();
    ASSERT_EQ(f.decals.size(), 2u);
    const DecalDraw& on = f.decals[0];
    EXPECT_NEAR(on.normal.x, -1, 1e-3f) << "facing into the room from the wall";
    // The wall is 0.5 thick around x = 3.25, so its face is at 3.25 - 0.25 = 3.0. The splash
    // starts 0.1 in front of it and is moved along x only; y and z stay as placed.
    EXPECT_NEAR(on.position.x, 3.0f, 0.01f) << "on the wall's face";
    EXPECT_NEAR(on.position.y, 1.6f, 1e-3f);
    EXPECT_NEAR(on.position.z, 0.3f, 1e-3f);
    // Nothing within reach: drawn where it is, facing back along its forward.
    const DecalDraw& alone = f.decals[1];
    EXPECT_NEAR(alone.position.y, 2, 1e-4f);
    // Pitched by 90 degrees, the decal's forward points down, so the way back along it is +Y.
    EXPECT_NEAR(alone.normal.y, 1, 1e-3f);
}

TEST_F(View, ASquashFlattensTheFigureAndAFlashCoversTheScreenUnderTheUi) {
    Load(R"({"name": "Hero", "components": [{"type": "FigureRenderer", "style": "prankster", "mask": true},
                                            {"type": "Squash"}]},
            {"name": "Cam2", "components": [{"type": "ScreenFlash"}]})");
    // Measures the highest mesh origin, not the highest vertex, which is enough to compare the
    // same figure before and after.
    auto topOf = [](const DrawList& f) {
        float top = -1e9f;
        for (const MeshDraw& m : f.meshes) top = std::max(top, m.model.MultiplyPoint({0, 0, 0}).y);
        return top;
    };
    // Both baselines are kept as plain values, taken before the effects start and the next Draw
    // brings a new frame.
    float standing = topOf(Draw());
    size_t quads = view.device().LastFrame().ui.size();
    w->Find("/Hero")->GetComponent<Squash>()->Play();
    w->Find("/Cam2")->GetComponent<ScreenFlash>()->Flash();
    // The effects are sampled while they are still playing: after too many frames the figure could
    // be upright again and the flash faded.
    w.Frames(5);
    const DrawList& f = Draw();
    EXPECT_LT(topOf(f), standing - 0.1f) << "the head comes down";
    ASSERT_EQ(f.ui.size(), quads + 1);
    // The flash is first in the list, ahead of the other UI quads, which is what puts it beneath
    // them.
    const UiQuadDraw& flash = f.ui[0];
    EXPECT_EQ(flash.rect.width, float(f.viewport.width));
    EXPECT_EQ(flash.rect.height, float(f.viewport.height));
    EXPECT_GT(flash.color.a, 0.3f);
}

TEST_F(View, AMeshNobodyDrawsIsABoxAndSaidOnce) {
    // Capturing starts before the load, so a warning raised by loading or by either draw is
    // counted.
    LogCapture log;
    Load(R"({"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]})");
    Draw();
    Draw();
    EXPECT_EQ(log.Count(LogLevel::Warning, "No mesh named \"teapot\""), 1);
    // An unknown name still gives one mesh draw, so the object does not vanish from the frame.
    EXPECT_EQ(view.device().LastFrame().meshes.size(), 1u);
}

}  // namespace
