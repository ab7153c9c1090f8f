// The spray shows on a car: the shipped prankster walks into a shipped car display, sprays for the
// whole of a first visit (frozen until the alarm frees it, as every first act is) and walks out;
// the side of the car body that faced the player must be painted over a good part of its face of
// the paint canvas, not along a thin line.
#include <cmath>

#include "game/characters/game_scene.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/physics_components.h"
#include "props/CarSpray.h"

using engine::Vec3;
using gametest::Json;

namespace {

struct Visit {
    const char* name;
    const char* display;  // the car template
    float heading;        // of the display, degrees
    engine::Vec2 walk;    // the joystick direction the player walks in (x, z)
};

void PrintTo(const Visit& v, std::ostream* os) { *os << v.name; }

class CarPaint : public gametest::GameSceneTest, public ::testing::WithParamInterface<Visit> {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        for (Json& o : scene["objects"])
            if (o["name"] == "Player") o = {{"template", "player"}, {"name", "Player"}, {"position", {0, 0, 0}}};
        gametest::LevelObjects(scene).push_back({{"template", GetParam().display},
                                                 {"name", "Display"},
                                                 {"position", {0, 0, 0}},
                                                 {"rotation", {0, GetParam().heading, 0}}});
        for (Json& o : scene["objects"])
            if (o["name"] == "Levels") o["children"][0]["components"][1]["_LevelType"] = "CarShowroom";
    }
};

TEST_P(CarPaint, AFullFirstVisitPaintsAFifthOfTheSideFacingThePlayer) {
    const Visit& visit = GetParam();
    // Start 7 m out, opposite to the walking direction.
    Vec3 dir = Vec3{visit.walk.x, 0, visit.walk.y}.Normalized();
    Load();
    Player& p = player();
    p.transform().SetPosition(dir * -7.0f);
    w.Seconds(0.3);
    gm().OnTapToStart();
    w.Seconds(0.2);

    engine::input::SetScriptedAxes(visit.walk.x, visit.walk.y);
    ASSERT_TRUE(StepUntil([&] { return p.isRuiningCar; }, 4)) << "the player never reached the car's zone";
    engine::input::SetScriptedAxes(0, 0);
    auto* car = Get<CarSpray>("/Levels/Level0/Display/Stand/Turntable/Car");
    ASSERT_NE(car, nullptr);
    auto* canvas = car->gameObject().GetComponent<engine::PaintCanvas>();
    ASSERT_NE(canvas, nullptr);
    // The canvas spans the car's body, where the paint ray meets it: its faces are the body's sides.
    auto* body = car->gameObject().GetComponent<engine::BoxCollider>();
    ASSERT_NE(body, nullptr);
    EXPECT_LT(engine::Distance(canvas->boxSize, body->size), 0.1f);
    EXPECT_LT(engine::Distance(canvas->boxCenter, body->center), 0.1f);
    // The side that faces the player as the visit begins.
    const Vec3 toPlayer =
        car->transform().InverseTransformDirection(p.transform().position() - car->transform().position());
    const int face = engine::CanvasFaceToward({toPlayer.x, 0, toPlayer.z});

    // Frozen by the first act until the alarm frees the player; then it walks back out.
    ASSERT_TRUE(StepUntil([&] { return !p.stopMove; }, 4));
    w.Seconds(0.3);
    engine::input::SetScriptedAxes(-visit.walk.x, -visit.walk.y);
    ASSERT_TRUE(StepUntil([&] { return !p.isRuiningCar; }, 4)) << "the player never left the car's zone";
    engine::input::SetScriptedAxes(0, 0);

    EXPECT_GE(canvas->FaceCoverage(face), 0.15f) << "face " << face << "; whole canvas " << canvas->Coverage();
    // The paint lands on the car where the player aimed, not spread over faces it never saw...
    const int opposite = face ^ 1;
    EXPECT_LT(canvas->FaceCoverage(opposite), 0.02f);
    // ... and not squeezed to the face's edges: the middle of the side is painted too.
    const auto& tex = *canvas->texture();
    const int res = tex.height / 2, ox = (face % 3) * res, oy = (face / 3) * res;
    int middle = 0, painted = 0;
    for (int y = oy + res / 4; y < oy + 3 * res / 4; ++y)
        for (int x = ox + res / 3; x < ox + 2 * res / 3; ++x) {
            ++middle;
            painted += tex.GetPixel(x, y).a > 0.2f;
        }
    EXPECT_GE(float(painted) / float(middle), 0.3f) << "painted share of the middle of the face";
}

INSTANTIATE_TEST_SUITE_P(Cars, CarPaint,
                         ::testing::Values(Visit{"StandingFromTheSide", "car_standing", 90, {0, 1}},
                                           Visit{"StandingFromTheFront", "car_standing", 180, {0, 1}},
                                           Visit{"TurningFromTheSide", "car_turntable", 90, {0, 1}},
                                           Visit{"TurningFromAnAngle", "car_turntable", 0, {0.7f, 0.7f}},
                                           Visit{"StandingFromTheLeft", "car_standing", 0, {1, 0}}),
                         [](const ::testing::TestParamInfo<Visit>& info) { return std::string(info.param.name); });

}  // namespace
