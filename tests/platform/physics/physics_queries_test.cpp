// Queries: ray casts (exact hits, layer masks, triggers) and sphere overlaps.
#include <cmath>

#include "platform/physics/physics_test_util.h"

namespace {

using namespace engine;
using namespace physics_test;

// The test casts from the origin along +X at a shape 5 m away, so the expected distance is 5 minus
// the shape's reach towards the origin.
struct RayCase {
    const char* name;
    ShapeDef shape;
    Quat rotation;
    float distance;  // expected, from the origin along +X
};

// A 1 m wide wall of two triangles in the plane x = 5.
const Vec3 kQuad[] = {{5, -1, -1}, {5, 1, -1}, {5, 1, 1}, {5, -1, 1}};
// The triangles share the diagonal from corner 0 to corner 2, which passes through (5, 0, 0). The
// test ray hits exactly on that seam, so a gap between the triangles would show up as a miss.
const uint32_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};

class RaycastShapes : public ::testing::TestWithParam<RayCase> {};

TEST_P(RaycastShapes, HitsAtTheExactSurface) {
    const RayCase& c = GetParam();
    PhysicsWorld w;
    BodyDef def;
    // The mesh's vertices already lie at x = 5. Moving its body there as well would put the wall
    // at x = 10.
    def.position = c.shape.type == ShapeType::Mesh ? Vec3{} : Vec3{5, 0, 0};
    def.rotation = c.rotation;
    BodyId body = w.CreateBody(def);
    ShapeId shape = w.CreateShape(body, c.shape);
    ASSERT_TRUE(w.IsValid(shape));
    // The direction has length 2 on purpose: distances must come back in metres, not in multiples
    // of the direction, which would give 2.25 instead of 4.5.
    auto hit = w.Raycast({0, 0, 0}, {2, 0, 0}, 100);
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->shape, shape);
    EXPECT_EQ(hit->body, body);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
    EXPECT_NEAR(hit->point.x, c.distance, 1e-4f);
    // The normal faces the start of the ray. For the mesh this means it is turned round, since the
    // cross product of its triangles' edges points along +X.
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f) << c.name;
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}, c.distance - 0.01f)) << "too short to reach";
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {-1, 0, 0}, 100)) << "pointing away";
}

// An upright capsule shows its radius to the ray: 5 - 0.5 = 4.5. Turned 90 degrees about Z it lies
// along X and shows half its full height: 5 - 1 = 4. The cube turned about Y presents an equal
// face, so its distance stays 4.5.
INSTANTIATE_TEST_SUITE_P(Physics, RaycastShapes,
                         ::testing::Values(RayCase{"box", BoxShapeDef({0.5f, 0.5f, 0.5f}), Quat{}, 4.5f},
                                           RayCase{"sphere", SphereShapeDef(0.5f), Quat{}, 4.5f},
                                           RayCase{"capsule side", CapsuleShapeDef(0.5f, 2.0f), Quat{}, 4.5f},
                                           RayCase{"capsule lying along the ray", CapsuleShapeDef(0.5f, 2.0f),
                                                   Quat::AngleAxis(90, {0, 0, 1}), 4.0f},
                                           RayCase{"box turned about Y", BoxShapeDef({0.5f, 0.5f, 0.5f}),
                                                   Quat::AngleAxis(90, {0, 1, 0}), 4.5f},
                                           RayCase{"mesh wall", MeshShapeDef(kQuad, kQuadIndices), Quat{}, 5.0f}),
                         [](const ::testing::TestParamInfo<RayCase>& info) {
                             // Test names may hold only letters, digits and underscores. Only
                             // spaces are replaced here, so a row name with a hyphen would need
                             // more.
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (ch == ' ') ch = '_';
                             }
                             return n;
                         });

// Two walls stand one behind the other on layers 2 and 5. A shape outside the mask neither counts
// as a hit nor blocks the ray, so the far wall can be seen through the near one.
TEST(PhysicsQueries, LayerMaskChoosesWhatTheRaySees) {
    PhysicsWorld w;
    ShapeId near, far;
    AddStaticBox(w, {3, 0, 0}, {0.1f, 1, 1}, 2, false, &near);
    AddStaticBox(w, {6, 0, 0}, {0.1f, 1, 1}, 5, false, &far);
    EXPECT_EQ(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, kAllLayers)->shape, near);
    EXPECT_EQ(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerBit(5))->shape, far);
    EXPECT_EQ(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerBit(2) | LayerBit(5))->shape, near);
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerBit(7)));
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, 0));
    // The same query with layer 5 returned the far wall above. It must now return the near one,
    // with no step in between.
    ASSERT_TRUE(w.SetLayer(near, 5));
    EXPECT_EQ(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerBit(5))->shape, near) << "layer changed at run time";
}

// The trigger's face at x = 2.5 is in front of the wall's at 5.9. By default the ray passes
// through the trigger, and when asked for, it is reported like any other shape, nearest first.
TEST(PhysicsQueries, TriggersAreSkippedUnlessAskedFor) {
    PhysicsWorld w;
    ShapeId zone, wall;
    AddStaticBox(w, {3, 0, 0}, {0.5f, 1, 1}, 0, true, &zone);
    AddStaticBox(w, {6, 0, 0}, {0.1f, 1, 1}, 0, false, &wall);
    EXPECT_EQ(w.Raycast({0, 0, 0}, {1, 0, 0})->shape, wall);
    EXPECT_EQ(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, kAllLayers, true)->shape, zone);
    auto all = w.RaycastAll({0, 0, 0}, {1, 0, 0}, 100, kAllLayers, true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].shape, zone);
    EXPECT_NEAR(all[0].distance, 2.5f, 1e-4f);
    EXPECT_EQ(all[1].shape, wall);
    EXPECT_NEAR(all[1].distance, 5.9f, 1e-4f);
    EXPECT_EQ(w.RaycastAll({0, 0, 0}, {1, 0, 0}).size(), 1u);
}

// The ray starts inside the second box and leaves through its face at z = 1. Neither the start nor
// the way out may count, so the first hit is the far box's face at 1000 - 1 = 999.
TEST(PhysicsQueries, UnlimitedRayReachesFarAndAStartInsideIsNotAHit) {
    PhysicsWorld w;
    ShapeId far, around;
    AddStaticBox(w, {0, 0, 1000}, {5, 5, 1}, 0, false, &far);
    AddStaticBox(w, {0, 0, 0}, {1, 1, 1}, 0, false, &around);
    auto hit = w.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->shape, far) << "the box the ray starts in is not hit";
    // The tolerance is wider than elsewhere because floats near 999 are about 0.00006 apart, which
    // leaves little room within 0.0001.
    EXPECT_NEAR(hit->distance, 999.0f, 1e-2f);
}

// There is no floor, so the ball is still falling when the ray comes up from below and meets its
// underside. A query that used the place of creation would hit at y = 9.5.
TEST(PhysicsQueries, RaySeesABodyWhereTheStepLeftIt) {
    PhysicsWorld w;
    BodyId ball = AddDynamic(w, {0, 10, 0}, SphereShapeDef(0.5f));
    StepFor(w, 1.0f);
    float y = w.GetPosition(ball).y;
    auto hit = w.Raycast({0, -20, 0}, {0, 1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, ball);
    EXPECT_NEAR(hit->point.y, y - 0.5f, 1e-3f);
}

// Both shapes belong to one body, so the body alone does not tell which was hit. Layers also apply
// per shape: with a mask of layer 4 the ray passes the box, whose face is at z = 2.5, and reaches
// the sphere at 6 - 0.5 = 5.5.
TEST(PhysicsQueries, RayNamesTheChildOfACompound) {
    PhysicsWorld w;
    BodyDef def;
    def.type = BodyType::Kinematic;
    BodyId body = w.CreateBody(def);
    ShapeDef a = BoxShapeDef({0.5f, 0.5f, 0.5f});
    a.localPosition = {0, 0, 3};
    ShapeDef b = SphereShapeDef(0.5f);
    b.localPosition = {0, 0, 6};
    b.layer = 4;
    ShapeId sa = w.CreateShape(body, a);
    ShapeId sb = w.CreateShape(body, b);
    EXPECT_EQ(w.Raycast({0, 0, 0}, {0, 0, 1})->shape, sa);
    auto far = w.Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerBit(4));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->shape, sb);
    EXPECT_NEAR(far->distance, 5.5f, 1e-4f);
}

// The shapes lie just within or just beyond the radius of 2. No step runs, so the dynamic sphere
// stays where it was put and the capsule must be found where SetPosition moved it.
TEST(PhysicsQueries, OverlapSphereFindsExactlyTheTouchingShapes) {
    PhysicsWorld w;
    ShapeId touching, outside, zone, sphere, capsule;
    AddStaticBox(w, {2.4f, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, false, &touching);  // face at 1.9
    AddStaticBox(w, {-2.6f, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, false, &outside);  // face at -2.1
    AddStaticBox(w, {0, 0, 2.5f}, {0.5f, 0.5f, 0.6f}, 3, true, &zone);       // face at 1.9
    // A box corner case: the sphere reaches the face but not the corner region beyond.
    AddDynamic(w, {0, 3.4f, 0}, SphereShapeDef(1.5f), &sphere);  // reaches down to 1.9
    BodyId cap = AddCharacter(w, {0, 0, 0}, &capsule, true);
    w.SetPosition(cap, {0, 0, -2.2f});  // capsule surface at z = -1.8
    auto found = w.OverlapSphere({0, 0, 0}, 2.0f, kAllLayers, false);
    std::vector<ShapeId> expected = {touching, sphere, capsule};
    EXPECT_EQ(found, expected) << "in shape order, the trigger left out";
    auto withTriggers = w.OverlapSphere({0, 0, 0}, 2.0f, kAllLayers, true);
    EXPECT_EQ(withTriggers.size(), 4u);
    auto onlyZones = w.OverlapSphere({0, 0, 0}, 2.0f, LayerBit(3), true);
    ASSERT_EQ(onlyZones.size(), 1u);
    EXPECT_EQ(onlyZones[0], zone);
    // The nearest surface is the capsule's at 1.8, so a radius of 1.7 touches nothing.
    EXPECT_TRUE(w.OverlapSphere({0, 0, 0}, 1.7f).empty());
    w.SetShapeEnabled(touching, false);
    // Of the three solid shapes found before, the sphere and the capsule remain.
    EXPECT_EQ(w.OverlapSphere({0, 0, 0}, 2.0f).size(), 2u) << "a disabled shape is not found";
    (void)outside;
}

// The centre is 0.5 from the wall's plane, so a radius of 0.6 reaches it and 0.4 does not. At z =
// 3 the plane is just as near, but the quad ends at z = 1, about 2.06 away, so a test against the
// plane alone would wrongly find it.
TEST(PhysicsQueries, OverlapSphereAgainstAMesh) {
    PhysicsWorld w;
    BodyId wall = w.CreateBody({});
    ShapeId mesh = w.CreateShape(wall, MeshShapeDef(kQuad, kQuadIndices));
    EXPECT_EQ(w.OverlapSphere({4.5f, 0, 0}, 0.6f), std::vector<ShapeId>{mesh});
    EXPECT_TRUE(w.OverlapSphere({4.5f, 0, 0}, 0.4f).empty());
    EXPECT_TRUE(w.OverlapSphere({4.5f, 0, 3}, 0.6f).empty()) << "beside the quad, not on it";
}

}  // namespace
