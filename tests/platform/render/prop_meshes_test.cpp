// The named prop meshes: every name builds a valid mesh facing outward, the car's parts fit its
// measurements, and the paint canvas's texture coordinates keep each triangle on one face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/procedural_meshes.h"

using namespace engine;

namespace {

// The parameter is a mesh name. The suite is filled from KnownMeshNames(), so a name added to that
// list is tested with no change here.
class NamedMeshes : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedMeshes, AreValidAndFaceOutward) {
    NamedMesh m;
    ASSERT_TRUE(BuildNamedMesh(GetParam(), m));
    std::string why;
    ASSERT_TRUE(m.mesh.Validate(&why)) << why;
    int against = 0, faces = 0;
    // Validate has to pass first, because this loop reads indices in threes and uses them on the
    // vertex array unchecked.
    for (size_t t = 0; t < m.mesh.indices.size(); t += 3) {
        const Vertex& a = m.mesh.vertices[m.mesh.indices[t]];
        const Vertex& b = m.mesh.vertices[m.mesh.indices[t + 1]];
        const Vertex& c = m.mesh.vertices[m.mesh.indices[t + 2]];
        Vec3 n = Cross(b.position - a.position, c.position - a.position);
        // The cross product's length is twice the triangle's area. A collapsed triangle has no
        // direction, and its dot product of about 0 would count as facing inward, so it is left
        // out.
        if (n.LengthSq() < 1e-12f) continue;
        ++faces;
        // The front face (the winding) agrees with the shading normals.
        if (Dot(n, a.normal + b.normal + c.normal) <= 0) ++against;
    }
    // Without this, a mesh made only of collapsed triangles would pass, since nothing would be
    // left to compare.
    EXPECT_GT(faces, 0);
    EXPECT_EQ(against, 0);
    for (const Vertex& v : m.mesh.vertices) ASSERT_NEAR(v.normal.Length(), 1.0f, 1e-3f);
    // The far mesh is optional. Where there is one, it must be cheaper to draw than the near mesh.
    if (!m.far.vertices.empty()) {
        EXPECT_LT(m.far.indices.size(), m.mesh.indices.size());
    }
}

INSTANTIATE_TEST_SUITE_P(All, NamedMeshes, ::testing::ValuesIn(KnownMeshNames()),
                         [](const auto& info) { return info.param; });

TEST(NamedMesh, UnknownNamesBuildNothing) {
    NamedMesh m;
    // The output starts as a box so that a failed build which clears or half fills it shows up in
    // the vertex count at the end.
    m.mesh = GenBox();
    EXPECT_FALSE(BuildNamedMesh("car_bodyy", m));
    EXPECT_FALSE(BuildNamedMesh("", m));
    EXPECT_FALSE(IsKnownMeshName("Box"));
    EXPECT_TRUE(IsKnownMeshName("box"));
    EXPECT_TRUE(IsKnownMeshName("car_body"));
    EXPECT_EQ(m.mesh.vertices.size(), GenBox().vertices.size()) << "untouched";
}

// Builds the mesh and returns its size along each axis, with its lowest corner in `lo` if asked
// for. It uses EXPECT because a fatal ASSERT is only allowed in functions returning void, so after
// a failed build it goes on with whatever bounds the mesh holds.
Vec3 Extent(const char* name, Vec3* lo = nullptr) {
    NamedMesh m;
    EXPECT_TRUE(BuildNamedMesh(name, m)) << name;
    if (lo) *lo = m.mesh.boundsMin;
    return m.mesh.boundsMax - m.mesh.boundsMin;
}

TEST(NamedMesh, TheCarsPartsSitOnItsMeasurements) {
    using C = CarDimensions;
    Vec3 lo;
    Vec3 body = Extent("car_body", &lo);
    EXPECT_NEAR(body.x, 2 * C::halfWidth, 0.02f);
    EXPECT_NEAR(body.z, 2 * C::halfLength, 0.02f);
    EXPECT_NEAR(lo.y, C::bottom, 0.01f);
    EXPECT_NEAR(lo.y + body.y, C::roof, 0.02f);
    Vec3 tyres = Extent("car_tyres", &lo);
    EXPECT_NEAR(lo.y, 0, 0.01f) << "the wheels stand on the ground";
    // The wheel centres lie at plus and minus wheelZ, so the tyres reach one radius further at
    // both ends.
    EXPECT_NEAR(tyres.z, 2 * (C::wheelZ + C::wheelRadius), 0.03f);
    EXPECT_LE(tyres.x, 2 * C::halfWidth + 0.02f) << "inside the body's width";
    Vec3 glass = Extent("car_glass", &lo);
    EXPECT_GT(lo.y, 0.9f) << "the windows are above the belt";
    EXPECT_LT(glass.x, 2 * C::halfWidth);
    for (const char* lights : {"car_lights_front", "car_lights_rear"}) {
        Vec3 e = Extent(lights, &lo);
        EXPECT_GT(e.x, 1.0f) << lights << ": a pair, one each side";
        // A mesh holding the lamps of both ends would be about as long as the car.
        EXPECT_LT(e.z, 0.2f) << lights << ": at one end";
    }
}

TEST(NamedMesh, UnitPropsFitTheUnitBox) {
    Vec3 lo;
    Vec3 e = Extent("plinth", &lo);
    EXPECT_NEAR(e.x, 1, 1e-3f);
    EXPECT_NEAR(e.y, 1, 1e-3f);
    // Height 1 from -0.5 puts the top at 0.5, so the prop is centred on its origin rather than
    // standing on it.
    EXPECT_NEAR(lo.y, -0.5f, 1e-3f);
}

// The projection a paint canvas uses, on a box from (-1, 0, -2) to (1, 1.5, 2).
CanvasUv Project(Vec3 p, Vec3 n) {
    const Vec3 centre{0, 0.75f, 0}, size{2, 1.5f, 4};
    Vec3 d = p - centre;
    CanvasUv s;
    // Maps an offset from the centre to 0..1 across the box: on the 4 long z axis, 1 gives 1/4 +
    // 0.5 = 0.75. The clamp holds points outside the box at the edge of their face.
    auto f = [](float o, float e) { return std::clamp(o / e + 0.5f, 0.0f, 1.0f); };
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The largest part of the normal picks the face, with ties going to x, then y. Even faces look
    // along the positive axis, odd ones along the negative.
    if (ax >= ay && ax >= az) s = {n.x > 0 ? 0 : 1, f(d.z, size.z), f(d.y, size.y)};
    else if (ay >= az) s = {n.y > 0 ? 2 : 3, f(d.x, size.x), f(d.z, size.z)};
    else s = {n.z > 0 ? 4 : 5, f(d.x, size.x), f(d.y, size.y)};
    return s;
}

TEST(CanvasUvs, EveryTriangleStaysOnTheFaceItsNormalPicks) {
    NamedMesh car;
    ASSERT_TRUE(BuildNamedMesh("car_body", car));
    MeshData m = ReprojectForCanvas(car.mesh, Mat4::Identity(), Project);
    ASSERT_TRUE(m.Validate());
    // Only the index count is compared, so a vertex shared by two faces may be split in two.
    EXPECT_EQ(m.indices.size(), car.mesh.indices.size());
    int faces[6] = {};
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        Vec3 n = Cross(m.vertices[m.indices[t + 1]].position - a.position,
                       m.vertices[m.indices[t + 2]].position - a.position);
        if (n.LengthSq() < 1e-12f) continue;
        // The face depends on the normal alone, so any position will do, and the normal's length
        // does not matter.
        int face = Project({}, n).face;
        ++faces[face];
        for (int k = 0; k < 3; ++k) {
            Vec2 uv = m.vertices[m.indices[t + size_t(k)]].uv;
            // The face's square of the 3 x 2 grid (v = 0 at the bottom of the texture).
            float col = uv.x * 3, row = (1 - uv.y) * 2;
            // Face 4, for example, has column 4 % 3 = 1 and row 4 / 3 = 1, so its u must lie in
            // 1/3..2/3 and its v in 0..1/2. The small slack allows for rounding at the borders.
            ASSERT_GE(col, float(face % 3) - 1e-4f);
            ASSERT_LE(col, float(face % 3) + 1 + 1e-4f);
            ASSERT_GE(row, float(face / 3) - 1e-4f);
            ASSERT_LE(row, float(face / 3) + 1 + 1e-4f);
        }
    }
    for (int f = 0; f < 6; ++f) EXPECT_GT(faces[f], 0) << "the car shows on face " << f;
    // The placement is applied: scaled twice, the same point of the mesh lands twice as far out.
    MeshData big = ReprojectForCanvas(car.mesh, Mat4::TRS({}, Quat::Identity(), {2, 2, 2}), Project);
    EXPECT_NEAR(big.boundsMax.x, 2 * m.boundsMax.x, 1e-4f);
}

}  // namespace
