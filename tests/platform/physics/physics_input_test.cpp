// Malformed input: refused with a log line and a null or false answer, never a crash, and the
// world keeps working afterwards.
#include <limits>

#include "platform/physics/physics_test_util.h"

namespace {

using namespace engine;
using namespace physics_test;

// The tables below need both values because they get past different checks. Comparing NaN with "<"
// or ">" gives false, so a test written as "x <= 0" lets it through, while infinity passes "x >
// 0".
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A right triangle with an area of 0.5, valid together with kTriIndices. The dynamic body case can
// therefore fail only because of the body type.
const Vec3 kTri[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
const Vec3 kBadVertex[] = {{0, 0, 0}, {kNaN, 0, 0}, {0, 0, 1}};
// Finite vertices and valid indices, yet the edges (1, 0, 0) and (2, 0, 0) are parallel, so their
// cross product and the area are zero.
const Vec3 kLine[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
const uint32_t kTriIndices[] = {0, 1, 2};
// Each index is within 0..2, so only the count is wrong: 4 leaves a remainder of 1 when divided by
// 3.
const uint32_t kFourIndices[] = {0, 1, 2, 0};
// The count of 3 is right, but index 3 is one past the last of three vertices, the smallest value
// that must be refused.
const uint32_t kOutOfRange[] = {0, 1, 3};

// One refused shape per row. The name also becomes the test's name, so it must stay unique after
// the replacement of characters at the end of the table.
struct BadShape {
    const char* name;
    ShapeDef def;
    // Mesh rows use a static body except where the body type is itself the fault, so that a
    // different refusal does not hide the one under test.
    BodyType body;
    const char* message;  // part of the logged error
};

// Edits its own copy and returns it, so a row can spoil one field of an otherwise good shape
// within the table. The edit is a plain function pointer, so the lambda passed in cannot capture
// anything.
ShapeDef With(ShapeDef d, void (*edit)(ShapeDef&)) {
    edit(d);
    return d;
}

class BadShapes : public ::testing::TestWithParam<BadShape> {};

// The body is good and only the shape is bad, so the refusal must leave the body usable: it has no
// shapes, it steps, and it then takes a good shape.
TEST_P(BadShapes, AreRefusedWithAnError) {
    const BadShape& c = GetParam();
    QuietLog quiet;
    LogCapture capture;
    PhysicsWorld w;
    BodyDef def;
    def.type = c.body;
    BodyId body = w.CreateBody(def);
    ShapeId s = w.CreateShape(body, c.def);
    EXPECT_TRUE(s.IsNull()) << c.name;
    // Exactly one, so the test fails both when the refusal is silent and when the same fault is
    // logged twice.
    EXPECT_EQ(capture.Count(LogLevel::Error, c.message), 1) << c.name;
    EXPECT_TRUE(w.GetBodyShapes(body).empty());
    w.Step(kDt);  // a body without shapes still steps
    // A sphere fits here because the rows use static, dynamic and kinematic bodies, and a mesh
    // would be refused on a dynamic one.
    ShapeId good = w.CreateShape(body, SphereShapeDef(0.5f));
    EXPECT_TRUE(w.IsValid(good)) << "the world still takes good shapes";
}

// Limits are tried from both sides where there are two: layers -1 and 32 lie just outside 0..31.
// The planet-sized box is finite and positive, so it gets past those checks and meets the size
// limit.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadShapes,
    ::testing::Values(
        BadShape{"zero box", BoxShapeDef({0, 1, 1}), BodyType::Dynamic, "half extents must be positive"},
        BadShape{"negative box", BoxShapeDef({1, -1, 1}), BodyType::Static, "half extents must be positive"},
        BadShape{"nan box", BoxShapeDef({1, 1, kNaN}), BodyType::Dynamic, "half extents must be positive"},
        BadShape{"zero sphere", SphereShapeDef(0), BodyType::Dynamic, "sphere radius must be positive"},
        BadShape{"negative sphere", SphereShapeDef(-1), BodyType::Kinematic, "sphere radius must be positive"},
        BadShape{"infinite sphere", SphereShapeDef(kInf), BodyType::Dynamic, "sphere radius must be positive"},
        BadShape{"planet-sized box", BoxShapeDef({1e7f, 1, 1}), BodyType::Static, "at most 10 km"},
        BadShape{"zero capsule radius", CapsuleShapeDef(0, 2), BodyType::Dynamic, "capsule radius must be positive"},
        BadShape{"zero capsule height", CapsuleShapeDef(0.5f, 0), BodyType::Dynamic, "capsule height must be positive"},
        BadShape{"empty mesh", MeshShapeDef({}, {}), BodyType::Static, "triangle mesh is empty"},
        BadShape{"mesh without indices", MeshShapeDef(kTri, {}), BodyType::Static, "triangle mesh is empty"},
        BadShape{"mesh index count", MeshShapeDef(kTri, kFourIndices), BodyType::Static, "not a multiple of 3"},
        BadShape{"mesh index range", MeshShapeDef(kTri, kOutOfRange), BodyType::Static, "index out of range"},
        BadShape{"mesh nan vertex", MeshShapeDef(kBadVertex, kTriIndices), BodyType::Static,
                 "non-finite or far-off vertex"},
        BadShape{"mesh of a line", MeshShapeDef(kLine, kTriIndices), BodyType::Static, "no triangle with an area"},
        BadShape{"mesh on a dynamic body", MeshShapeDef(kTri, kTriIndices), BodyType::Dynamic,
                 "can only belong to a static body"},
        BadShape{"layer 32", With(SphereShapeDef(1), [](ShapeDef& d) { d.layer = 32; }), BodyType::Static,
                 "layer must be 0..31"},
        BadShape{"layer -1", With(SphereShapeDef(1), [](ShapeDef& d) { d.layer = -1; }), BodyType::Static,
                 "layer must be 0..31"},
        BadShape{"nan offset", With(SphereShapeDef(1), [](ShapeDef& d) { d.localPosition.y = kNaN; }),
                 BodyType::Dynamic, "local position"},
        BadShape{"zero rotation",
                 With(SphereShapeDef(1),
                      [](ShapeDef& d) {
                          // A quaternion of length zero cannot be normalised, so it stands for no
                          // rotation.
                          d.localRotation = {0, 0, 0, 0};
                      }),
                 BodyType::Dynamic, "local rotation"},
        BadShape{"negative friction", With(SphereShapeDef(1), [](ShapeDef& d) { d.friction = -1; }), BodyType::Dynamic,
                 "friction"},
        BadShape{"bouncy beyond 1", With(SphereShapeDef(1), [](ShapeDef& d) { d.restitution = 2; }), BodyType::Dynamic,
                 "restitution"}),
    [](const ::testing::TestParamInfo<BadShape>& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            // GoogleTest accepts only letters, digits and underscores in these names: "layer -1"
            // becomes "layer__1". A row name with another character, such as a dot, needs a
            // replacement here too.
            if (ch == ' ' || ch == '-') ch = '_';
        }
        return n;
    });

struct BadBody {
    const char* name;
    // Runs after the test has made the body dynamic, so an edit may also replace the type.
    void (*edit)(BodyDef&);
    const char* message;
};

class BadBodies : public ::testing::TestWithParam<BadBody> {};

// Here the body itself is refused, so there is nothing to attach a shape to. The world must count
// no bodies and still step.
TEST_P(BadBodies, AreRefusedWithAnError) {
    const BadBody& c = GetParam();
    QuietLog quiet;
    LogCapture capture;
    PhysicsWorld w;
    BodyDef def;
    def.type = BodyType::Dynamic;
    c.edit(def);
    BodyId body = w.CreateBody(def);
    EXPECT_TRUE(body.IsNull()) << c.name;
    EXPECT_EQ(capture.Count(LogLevel::Error, c.message), 1) << c.name;
    EXPECT_EQ(w.GetBodyCount(), 0);
    w.Step(kDt);
}

// The infinite position is negative, so a check of the upper bound alone would miss it. The
// far-off position of 1e30 is finite and has to be caught by the distance limit instead.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadBodies,
    ::testing::Values(BadBody{"nan position", [](BodyDef& d) { d.position.x = kNaN; }, "position must be finite"},
                      BadBody{"infinite position", [](BodyDef& d) { d.position.z = -kInf; }, "position must be finite"},
                      BadBody{"far-off position", [](BodyDef& d) { d.position.x = 1e30f; }, "within 1000 km"},
                      BadBody{"zero rotation",
                              [](BodyDef& d) {
                                  d.rotation = {0, 0, 0, 0};
                              },
                              "rotation"},
                      BadBody{"nan rotation", [](BodyDef& d) { d.rotation.w = kNaN; }, "rotation"},
                      BadBody{"nan velocity", [](BodyDef& d) { d.linearVelocity.y = kNaN; }, "linear velocity"},
                      BadBody{"zero mass", [](BodyDef& d) { d.mass = 0; }, "mass must be a positive"},
                      BadBody{"negative mass kinematic",
                              [](BodyDef& d) {
                                  // Shows that the mass is checked on kinematic bodies as well as
                                  // dynamic ones.
                                  d.type = BodyType::Kinematic;
                                  d.mass = -1;
                              },
                              "mass must be a positive"},
                      BadBody{"negative damping", [](BodyDef& d) { d.linearDamping = -0.1f; }, "damping"},
                      BadBody{"damping above 1", [](BodyDef& d) { d.angularDamping = 1.5f; }, "damping"},
                      BadBody{"nan damping", [](BodyDef& d) { d.linearDamping = kNaN; }, "damping"}),
    [](const ::testing::TestParamInfo<BadBody>& info) {
        // Names need to be unique only within one suite, so "zero rotation" can appear in this
        // table and in the one for shapes.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (ch == ' ' || ch == '-') ch = '_';
        }
        return n;
    });

// One world goes through three rounds of bad values, for bodies, time steps and queries, and must
// then simulate and answer correctly. Clearing the capture between rounds keeps the warnings of
// one from counting in the next.
TEST(PhysicsInput, BadRunTimeValuesAreIgnoredWithAWarning) {
    QuietLog quiet;
    LogCapture capture;
    PhysicsWorld w;
    AddFloor(w);
    BodyId box = AddDynamic(w, {0, 2, 0}, BoxShapeDef({0.5f, 0.5f, 0.5f}));
    ShapeId shape = w.GetBodyShapes(box).at(0);
    EXPECT_FALSE(w.SetPosition(box, {kNaN, 0, 0}));
    EXPECT_FALSE(w.SetPosition(box, {0, 1e20f, 0}));
    EXPECT_FALSE(w.SetRotation(box, {0, 0, 0, 0}));
    EXPECT_FALSE(w.MovePosition(box, {0, kInf, 0}));
    EXPECT_FALSE(w.SetLinearVelocity(box, {kNaN, 0, 0}));
    EXPECT_FALSE(w.AddForce(box, {0, kNaN, 0}));
    EXPECT_FALSE(w.AddImpulse(box, {kInf, 0, 0}));
    EXPECT_FALSE(w.SetLayer(shape, 40));
    // An exact comparison works because no step has run yet, so gravity has not moved the box.
    EXPECT_EQ(w.GetPosition(box), (Vec3{0, 2, 0})) << "nothing bad got in";
    // Eight calls were refused but seven lines are enough, since the two SetPosition calls may
    // share one.
    EXPECT_GE(capture.Count(LogLevel::Warning), 7) << "one line per kind of fault";

    capture.Clear();
    w.Step(0);
    w.Step(-0.02f);
    w.Step(kNaN);
    w.Step(kInf);
    EXPECT_EQ(w.GetPosition(box), (Vec3{0, 2, 0})) << "bad time steps are skipped";
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Step needs a positive"), 1) << "said once, not every frame";

    capture.Clear();
    // A direction of zero length points nowhere. The two rays with a bad length do aim at the box,
    // whose top is 2.5 m below the start, so ignoring the length would give a hit.
    EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, 0, 0}, 10));
    EXPECT_FALSE(w.Raycast({kNaN, 5, 0}, {0, -1, 0}, 10));
    EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, -1, 0}, -1));
    EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, -1, 0}, kNaN));
    EXPECT_TRUE(w.RaycastAll({0, 5, 0}, {kInf, 0, 0}, 10).empty());
    // The floor is within 1 m of this centre, so code that merely squared the radius would wrongly
    // find it.
    EXPECT_TRUE(w.OverlapSphere({0, 0, 0}, -1).empty());
    EXPECT_TRUE(w.OverlapSphere({0, kNaN, 0}, 1).empty());
    EXPECT_GE(capture.Count(LogLevel::Warning), 3);

    // Time for the box to fall 1.5 m and settle with its centre one half extent, 0.5, above the
    // floor.
    StepFor(w, 2.0f);
    EXPECT_NEAR(w.GetPosition(box).y, 0.5f, 0.02f) << "and the world works on";
    EXPECT_TRUE(w.Raycast({0, 5, 0}, {0, -1, 0}, 10));
}

TEST(PhysicsInput, ShortCapsuleBecomesARoundOneWithAWarning) {
    QuietLog quiet;
    LogCapture capture;
    PhysicsWorld w;
    BodyId body = w.CreateBody({});
    ShapeId s = w.CreateShape(body, CapsuleShapeDef(0.5f, 0.5f));
    ASSERT_TRUE(w.IsValid(s));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "capsule height"), 1);
    auto hit = w.Raycast({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    // The ball's top is at y = 0.5, so the ray travels 5 - 0.5 = 4.5. Taking the height of 0.5
    // literally would give 4.75.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
}

TEST(PhysicsInput, StaticBodiesCannotTurnKinematic) {
    QuietLog quiet;
    LogCapture capture;
    PhysicsWorld w;
    // A default BodyDef makes a static body, which this test depends on.
    BodyId wall = w.CreateBody({});
    EXPECT_FALSE(w.SetKinematic(wall, true));
    EXPECT_FALSE(w.SetLinearVelocity(wall, {1, 0, 0})) << "only dynamic bodies take a velocity";
    EXPECT_EQ(capture.Count(LogLevel::Warning, "SetKinematic on a static body"), 1);
}

}  // namespace
