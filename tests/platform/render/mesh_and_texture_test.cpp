// Procedural meshes and textures: shape, winding and the data checks content meshes go through.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "platform/render/mesh_data.h"
#include "platform/render/procedural_art.h"
#include "platform/render/procedural_textures.h"

using namespace engine;

namespace {

// Checks generated meshes and textures directly on their vertices and pixels. Each mesh generator
// must give valid data of the expected size with its triangles facing outward, and MeshFromArrays
// must either build a mesh or return an empty one with a reason. Pictures are compared through
// FNV-1a hashes collected in sets, where a repeated picture shows up as a hash already present.
// Generation has to be repeatable, since several checks make the same picture twice and expect
// equal bytes.
struct MeshCase {
    const char* name;
    std::function<MeshData()> make;
    // Expected full extent along each axis. A y of 0 marks a flat plane, whose faces are checked
    // against up instead of away from the centre.
    Vec3 size;
};

class Generators : public ::testing::TestWithParam<MeshCase> {};

TEST_P(Generators, AreValidSizedAndWindOutward) {
    const MeshCase& c = GetParam();
    MeshData m = c.make();
    std::string why;
    // Must pass before the loop below, which uses the indices to reach into the vertices without
    // checking them.
    ASSERT_TRUE(m.Validate(&why)) << why;
    Vec3 extent = m.boundsMax - m.boundsMin;
    EXPECT_NEAR(extent.x, c.size.x, 1e-3f);
    EXPECT_NEAR(extent.y, c.size.y, 1e-3f);
    EXPECT_NEAR(extent.z, c.size.z, 1e-3f);
    Vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
    int inward = 0, faces = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
             d = m.vertices[m.indices[t + 2]].position;
        Vec3 n = Cross(b - a, d - a);
        // A triangle with no area, as can occur where a ring closes to a point, has no facing to
        // test.
        if (n.LengthSq() < 1e-12f) continue;
        ++faces;
        // All shapes here are convex, so outward faces point away from the centre (a plane's up).
        Vec3 out = c.size.y == 0 ? Vec3{0, 1, 0} : (a + b + d) / 3.0f - centre;
        // A face edge-on to the outward direction gives 0 and counts as wrong too.
        if (Dot(n, out) <= 0) ++inward;
    }
    // Without this, a mesh whose triangles were all skipped would pass with no inward faces.
    EXPECT_GT(faces, 0);
    EXPECT_EQ(inward, 0) << c.name;
    for (const Vertex& v : m.vertices) ASSERT_NEAR(v.normal.Length(), 1.0f, 1e-3f) << c.name;
}

// The round shapes use segment counts divisible by 4, so vertices can fall on both the x and z
// axes and the extent equals the full diameter; 10 segments would fall about 5 percent short on
// one axis. The short capsule asks for a height of 0.2 with a radius of 0.5, and its two caps
// alone make it 1 high.
INSTANTIATE_TEST_SUITE_P(
    All, Generators,
    ::testing::Values(MeshCase{"box",
                               [] {
                                   return GenBox({1, 2, 3});
                               },
                               {1, 2, 3}},
                      MeshCase{"sphere", [] { return GenSphere(0.5f, 16, 12); }, {1, 1, 1}},
                      MeshCase{"capsule", [] { return GenCapsule(0.25f, 2.0f, 12, 4); }, {0.5f, 2, 0.5f}},
                      MeshCase{"cylinder", [] { return GenCylinder(0.5f, 3.0f, 16); }, {1, 3, 1}},
                      MeshCase{"cone", [] { return GenCone(0.5f, 1.0f, 16); }, {1, 1, 1}},
                      MeshCase{"plane", [] { return GenPlane(4, 2, 3); }, {4, 0, 2}},
                      MeshCase{"short_capsule", [] { return GenCapsule(0.5f, 0.2f, 12, 0); }, {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshFromArrays, BuildsNormalsAndRejectsBrokenData) {
    std::vector<float> pos = {0, 0, 0, 0, 1, 0, 1, 0, 0};
    std::string err;
    // Empty normals and texture coordinates are accepted; the normals are then worked out from the
    // triangles.
    MeshData m = MeshFromArrays(pos, {}, {}, {0, 1, 2}, &err);
    ASSERT_EQ(m.vertices.size(), 3u) << err;
    // Here b - a is (0, 1, 0) and c - a is (1, 0, 0), whose cross product is (0, 0, -1).
    EXPECT_NEAR(m.vertices[0].normal.z, -1.0f, 1e-5f) << "winding (b - a) x (c - a) is the outside";

    struct Bad {
        std::vector<float> pos, nrm, uv;
        std::vector<uint32_t> idx;
    };
    // In order: no positions, a position count that is not a multiple of three, one normal for
    // three vertices, one texture coordinate for three vertices, index 3 where the last vertex is
    // 2, two indices that make no triangle, and a NaN position.
    const Bad bad[] = {{{}, {}, {}, {0, 1, 2}},
                       {{0, 0, 0, 1}, {}, {}, {0, 0, 0}},
                       {pos, {0, 0, 1}, {}, {0, 1, 2}},
                       {pos, {}, {0, 0}, {0, 1, 2}},
                       {pos, {}, {}, {0, 1, 3}},
                       {pos, {}, {}, {0, 1}},
                       {{0, 0, 0, NAN, 1, 0, 1, 0, 0}, {}, {}, {0, 1, 2}}};
    for (const Bad& b : bad) {
        // Cleared each time, so a message left by the previous case cannot pass for this one's.
        err.clear();
        MeshData r = MeshFromArrays(b.pos, b.nrm, b.uv, b.idx, &err);
        EXPECT_TRUE(r.vertices.empty());
        EXPECT_FALSE(err.empty());
    }
}

TEST(ProceduralTextures, EmojiCellsAreDrawnAndAllDifferent) {
    const int cell = 48;
    TextureDef atlas = GenerateEmojiAtlas(cell);
    ASSERT_EQ(atlas.width, cell * kEmojiAtlasColumns);
    ASSERT_EQ(atlas.height, cell * kEmojiAtlasRows);
    ASSERT_EQ(atlas.pixels.size(), size_t(atlas.width) * size_t(atlas.height) * 4);
    std::set<uint64_t> distinct;  // FNV-1a of each cell
    for (int f = 0; f < int(EmojiFace::Count); ++f) {
        Rect r = EmojiAtlasRect(EmojiFace(f));
        // The rectangle is in fractions of the atlas. Rounding matters because a product just
        // under a whole pixel would be cut down to the one before and shift the cell.
        int x0 = int(std::lround(r.x * float(atlas.width))), y0 = int(std::lround(r.y * float(atlas.height)));
        uint64_t hash = 1469598103934665603ull;
        int covered = 0;
        for (int y = y0; y < y0 + cell; ++y)
            for (int x = x0; x < x0 + cell; ++x) {
                const uint8_t* p = &atlas.pixels[(size_t(y) * size_t(atlas.width) + size_t(x)) * 4];
                for (int k = 0; k < 4; ++k) hash = (hash ^ p[k]) * 1099511628211ull;
                covered += p[3] > 128;
            }
        // With 48-pixel cells there are 2304 pixels, so more than 384 and fewer than 2073 must be
        // mostly opaque.
        EXPECT_GT(covered, cell * cell / 6) << "face " << f << " has ink";
        EXPECT_LT(covered, cell * cell * 9 / 10) << "face " << f << " leaves its corners clear";
        distinct.insert(hash);
    }
    EXPECT_EQ(distinct.size(), size_t(EmojiFace::Count));
    // A face number out of range falls back to the exclamation mark and not to a rectangle outside
    // the atlas.
    EXPECT_EQ(EmojiAtlasRect(EmojiFace(-3)), EmojiAtlasRect(EmojiFace::Exclamation));
}

TEST(ProceduralTextures, ParticleFadesFromTheCentreAndSplashIsSeeded) {
    TextureDef p = GenerateParticleTexture(32);
    auto alpha = [&](const TextureDef& t, int x, int y) {
        return t.pixels[(size_t(y) * size_t(t.width) + size_t(x)) * 4 + 3];
    };
    EXPECT_GT(alpha(p, 16, 16), 240);
    // The corner is about 22.6 pixels from the centre, beyond the 16 to the edge, so it must be
    // fully clear or the square would show around the particle.
    EXPECT_EQ(alpha(p, 0, 0), 0);
    EXPECT_GT(alpha(p, 16, 16), alpha(p, 24, 16));
    EXPECT_EQ(GenerateSplashTexture(64, 3).pixels, GenerateSplashTexture(64, 3).pixels);
    EXPECT_NE(GenerateSplashTexture(64, 3).pixels, GenerateSplashTexture(64, 4).pixels);
    TextureDef ring = GenerateCircleTexture(64, 0.3f);
    EXPECT_EQ(alpha(ring, 32, 32), 0) << "a ring is open in the middle";
    // Pixel 60 is 28 out from the centre, close to the rim at 32, where the ring has to be solid.
    EXPECT_GT(alpha(ring, 60, 32), 200);
}

}  // namespace

namespace {

// Covers the pixels but not the width or height, so it is used to compare pictures of one size.
uint64_t Hash(const TextureDef& t) {
    uint64_t h = 1469598103934665603ULL;
    for (uint8_t b : t.pixels) h = (h ^ b) * 1099511628211ULL;
    return h;
}

// Every painting of the game its own picture, each kind of picture among them, none blank.
TEST(ProceduralArt, EveryNumberPaintsItsOwnPictureAndEveryKindComesUp) {
    std::set<uint64_t> seen;
    std::set<int> kinds;
    // These 48 numbers must also bring up every ArtKind for the count after the loop; a new kind
    // that none of them selects would fail there.
    for (uint32_t n = 1; n <= 48; ++n) {
        TextureDef t = GenerateArtTexture(144, 96, n);
        ASSERT_EQ(t.pixels.size(), size_t(144 * 96 * 4));
        EXPECT_TRUE(seen.insert(Hash(t)).second) << "art" << n << " repeats another picture";
        kinds.insert(int(ArtKindOf(n)));
        // Not a flat fill: the picture has something in it.
        std::set<uint32_t> colours;
        // Looks at every 37th pixel, about 374 of the 13824, and keeps the top 4 bits of each
        // channel. Close shades such as 200 and 205 both become 12, so slight noise on a flat fill
        // does not count as many colours.
        for (size_t i = 0; i < t.pixels.size(); i += 4 * 37)
            colours.insert(uint32_t(t.pixels[i] >> 4) << 8 | uint32_t(t.pixels[i + 1] >> 4) << 4 |
                           uint32_t(t.pixels[i + 2] >> 4));
        EXPECT_GT(colours.size(), 6u) << "art" << n;
        if (n % 8 == 0) {
            EXPECT_EQ(Hash(GenerateArtTexture(144, 96, n)), Hash(t)) << "the same number paints the same picture";
        }
    }
    EXPECT_EQ(kinds.size(), size_t(ArtKind::Count));
    // A set of its own, as the tapestries have another size and only need to differ from each
    // other.
    std::set<uint64_t> hangings;
    for (uint32_t n = 1; n <= 32; ++n)
        EXPECT_TRUE(hangings.insert(Hash(GenerateTapestryTexture(96, 128, n))).second) << n;
}

}  // namespace
