// The renderer without a GPU: what gets recorded, and how bad handles and data are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/base/log.h"
#include "platform/render/renderer.h"
#include "platform/render/shader_source.h"

using namespace engine;

namespace {

// A renderer with no window and no GPU. Its frames are only recorded, so the tests look at
// LastFrame and LastFrameStats after EndFrame instead of at pixels.
class RenderHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        RenderDef def;
        def.backend = RenderBackendKind::Headless;
        def.headlessWidth = 1080;
        def.headlessHeight = 1920;
        ASSERT_TRUE(renderer.Init(nullptr, def));
        ASSERT_TRUE(renderer.IsHeadless());
        // These need a renderer that is already initialised; before Init, CreateMaterial hands
        // back an empty handle.
        mat = renderer.CreateMaterial({});
        box = renderer.PrimitiveMesh(Primitive::Box);
    }
    RenderDevice renderer;
    MaterialHandle mat;
    MeshHandle box;
};

TEST_F(RenderHeadless, RecordsWhatAFrameSubmits) {
    FontHandle font = renderer.LoadFont();
    ASSERT_TRUE(font);
    renderer.BeginFrame(FrameDef{});
    for (int i = 0; i < 10; ++i) renderer.DrawMesh(box, mat, Mat4::Translate({float(i), 0, 0}));
    renderer.DrawFigure(FigureStyle{}, PoseLocomotion(0, 0), Mat4{});
    renderer.DrawBillboard({});
    renderer.DrawEmoji(EmojiFace::Mad, {0, 2, 0}, 0.5f);
    renderer.DrawDecal({});
    renderer.DrawUiQuad({0, 0, 10, 10}, {}, {0, 0, 1, 1}, Color::White());
    renderer.DrawText(font, "Hi!", {10, 10}, 32, Color::White());
    EXPECT_EQ(renderer.ViewportSize(), (PixelSize{1080, 1920}));
    renderer.EndFrame();

    const FrameStats& s = renderer.LastFrameStats();
    // The same style and pose as the figure drawn above, built again to learn how many parts it
    // has. Each part is recorded as a mesh draw of its own.
    FigureParts parts = BuildFigure(FigureStyle{}, PoseLocomotion(0, 0));
    EXPECT_EQ(s.figures, 1);
    EXPECT_EQ(s.meshDraws, 10 + parts.count);
    // The emoji is drawn as a billboard as well, so two are counted.
    EXPECT_EQ(s.billboards, 2);
    EXPECT_EQ(s.decals, 1);
    EXPECT_EQ(s.texts, 1);
    EXPECT_EQ(s.glyphs, 3);
    // Each glyph of the text is a UI quad too: one plain quad and three for "Hi!".
    EXPECT_EQ(s.uiQuads, 1 + 3);
    // The ten boxes share mesh and material: one batch, plus one per figure part mesh.
    EXPECT_LT(s.meshBatches, 1 + parts.count);
    const DrawList& last = renderer.LastFrame();
    ASSERT_EQ(last.meshes.size(), size_t(10 + parts.count));
    // Draws are recorded in the order they were submitted, so entry 3 is the box moved by 3 in x,
    // which is found in row 0, column 3 of its matrix.
    EXPECT_EQ(last.meshes[3].model.at(0, 3), 3.0f);
    EXPECT_EQ(last.billboards[0].texture, renderer.ParticleTexture()) << "no texture means the soft particle";
    EXPECT_EQ(last.billboards[1].texture, renderer.EmojiAtlas());
    // Nothing is drawn, so there are no pixels to read and no picture to save; both calls report
    // it by their result.
    EXPECT_TRUE(renderer.ReadPixels().Empty());
    EXPECT_FALSE(renderer.SaveScreenshotPng("/tmp/never-written.png"));
}

TEST_F(RenderHeadless, StaleHandlesDrawNothingAndDoNotAliasNewResources) {
    MeshHandle mesh = renderer.CreateMesh(GenBox());
    ASSERT_TRUE(mesh);
    renderer.DestroyMesh(mesh);
    MeshHandle reused = renderer.CreateMesh(GenSphere());  // takes the freed slot
    // Makes sure that the slot really was reused; otherwise the comparison after it would prove
    // nothing.
    ASSERT_EQ(reused.index, mesh.index);
    // The index is the same, so something else in the handle must tell the two apart. Without
    // that, code still holding the old handle would draw the new sphere.
    EXPECT_NE(reused, mesh);

    LogCapture logs;
    renderer.BeginFrame(FrameDef{});
    renderer.DrawMesh(mesh, mat, Mat4{});
    renderer.DrawMesh(mesh, mat, Mat4{});
    renderer.DrawMesh(MeshHandle{}, mat, Mat4{});
    // Here the mesh is live and only the material is unknown; the draw is dropped all the same.
    renderer.DrawMesh(reused, MaterialHandle{99, 1}, Mat4{});
    renderer.EndFrame();
    EXPECT_EQ(renderer.LastFrameStats().meshDraws, 0);
    // Four draws are refused in this frame but only one message is logged, so a stale handle used
    // every frame does not flood the log.
    EXPECT_EQ(logs.Count(LogLevel::Warning, "does not exist"), 1) << "logged once, not per draw";
}

TEST_F(RenderHeadless, RefusesMalformedMeshesTexturesAndRegions) {
    LogCapture logs;
    MeshData bad = GenBox();
    // Adds three indices so that the count stays a multiple of three, and the index past the last
    // vertex is the only thing wrong.
    bad.indices.push_back(9999);
    bad.indices.push_back(0);
    bad.indices.push_back(1);
    EXPECT_FALSE(renderer.CreateMesh(bad));
    EXPECT_FALSE(renderer.CreateMesh(MeshData{}));
    MeshData nan = GenBox();
    nan.vertices[0].position.x = std::nanf("");
    EXPECT_FALSE(renderer.CreateMesh(nan));

    TextureDef wrong;
    wrong.width = 4;
    wrong.height = 4;
    // A 4 x 4 texture at four bytes per pixel needs 64 bytes, so 10 do not fit its size.
    wrong.pixels.resize(10);
    EXPECT_FALSE(renderer.CreateTexture(wrong));
    TextureDef huge;
    // Refused for its width, not for having no pixels: the 16 x 16 texture below has none either
    // and is accepted.
    huge.width = 100000;
    huge.height = 1;
    EXPECT_FALSE(renderer.CreateTexture(huge));

    TextureDef ok;
    ok.width = ok.height = 16;
    TextureHandle tex = renderer.CreateTexture(ok);
    ASSERT_TRUE(tex);
    std::vector<uint8_t> px(16 * 16 * 4, 255);
    // 8 + 8 = 16 reaches exactly to the edge, which is still allowed; starting at 9 gives 17 and
    // is not.
    EXPECT_TRUE(renderer.UpdateTexture(tex, 8, 8, 8, 8, px.data()));
    EXPECT_FALSE(renderer.UpdateTexture(tex, 9, 8, 8, 8, px.data())) << "one column past the edge";
    EXPECT_FALSE(renderer.UpdateTexture(tex, -1, 0, 2, 2, px.data()));
    EXPECT_FALSE(renderer.UpdateTexture(tex, 0, 0, 2, 2, nullptr));
    renderer.DestroyTexture(tex);
    // The pixels and region are fine here; only the destroyed texture makes it fail.
    EXPECT_FALSE(renderer.UpdateTexture(tex, 0, 0, 2, 2, px.data()));
    EXPECT_GE(logs.Count(LogLevel::Error), 5);
}

TEST_F(RenderHeadless, WorldToScreenFollowsTheCamera) {
    FrameDef f;
    f.camera.position = {0, 0, -10};
    // With no rotation the camera looks along +Z, so the origin is 10 in front of it.
    f.camera.rotation = Quat{};
    renderer.BeginFrame(f);
    Vec2 centre, right, up;
    ASSERT_TRUE(renderer.WorldToScreen({0, 0, 0}, centre));
    ASSERT_TRUE(renderer.WorldToScreen({1, 0, 0}, right));
    ASSERT_TRUE(renderer.WorldToScreen({0, 1, 0}, up));
    // A point straight ahead lands in the middle of the 1080 x 1920 drawable, at (540, 960).
    EXPECT_NEAR(centre.x, 540, 0.5f);
    EXPECT_NEAR(centre.y, 960, 0.5f);
    EXPECT_GT(right.x, centre.x) << "+X is to the right";
    EXPECT_LT(up.y, centre.y) << "+Y is up on screen (pixel y grows down)";
    // Without this refusal, a point behind the camera would be projected mirrored to some place on
    // the screen.
    EXPECT_FALSE(renderer.WorldToScreen({0, 0, -20}, centre)) << "behind the camera";
    renderer.EndFrame();
}

TEST(ShaderSource, SwapsTheHeaderForGles) {
    const char* src = "#version 330 core\nlayout(location = 0) out vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    std::string es = ShaderSourceFor(GlslTarget::Es300, src);
    // A search from the end that is limited to position 0 can only match at the start, so this
    // means "begins with". The version line has to come first in a GLSL ES 3.00 shader.
    EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(es.find("precision highp float;"), std::string::npos);
    // The old header must be replaced and not just preceded by the new one, as a second #version
    // line would not compile.
    EXPECT_EQ(es.find("330"), std::string::npos);
    EXPECT_NE(es.find("void main()"), std::string::npos);
    std::string desktop = ShaderSourceFor(GlslTarget::Desktop330, src);
    EXPECT_EQ(desktop, src);
}

}  // namespace

namespace {

// Never calls Init. Each call has to be harmless in that state and leave nothing in the
// statistics.
TEST(RendererUninitialised, DrawsNothingAndDoesNotCrash) {
    engine::log::SetQuiet(true);
    engine::RenderDevice r;
    r.BeginFrame(engine::FrameDef{});
    r.DrawBillboard({});
    r.DrawUiQuad({});
    r.DrawMesh({}, {}, engine::Mat4{});
    r.EndFrame();
    EXPECT_FALSE(r.CreateMaterial({}));
    EXPECT_EQ(r.LastFrameStats().billboards, 0);
    EXPECT_TRUE(r.ReadPixels().Empty());
}

}  // namespace

namespace {

// A window size and the part of it that the game should use, with the offset first and then the
// size.
struct AreaCase {
    const char* name;
    int width, height;
    PlayArea expected;
};

// GoogleTest finds this by its name and prints the case by its own name in messages, instead of as
// raw bytes.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class PlayAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(PlayAreas, APortraitGameKeepsItsShapeInAnyWindow) {
    const AreaCase& c = GetParam();
    // Takes the limit from RenderDef's default, so changing that default changes what these cases
    // expect.
    PlayArea a = PlayAreaFor(c.width, c.height, RenderDef{}.maxAspect);
    EXPECT_EQ(a.x, c.expected.x);
    EXPECT_EQ(a.y, c.expected.y);
    EXPECT_EQ(a.width, c.expected.width);
    EXPECT_EQ(a.height, c.expected.height);
    // The headless renderer draws the scene and the UI in that area of its drawable.
    log::SetQuiet(true);
    RenderDef def;
    def.backend = RenderBackendKind::Headless;
    def.headlessWidth = c.width;
    def.headlessHeight = c.height;
    RenderDevice device;
    ASSERT_TRUE(device.Init(nullptr, def));
    device.BeginFrame(FrameDef{});
    device.EndFrame();
    // The viewport can still be asked for after EndFrame, and gives the play area rather than the
    // whole drawable.
    EXPECT_EQ(device.ViewportSize(), (PixelSize{c.expected.width, c.expected.height}));
    EXPECT_EQ(device.LastFrame().drawable, (PixelSize{std::max(1, c.width), std::max(1, c.height)}));
    EXPECT_EQ(device.LastFrame().areaX, c.expected.x);
}

// Windows no wider than 3:4 are used whole, and 1536 x 2048 is exactly at that limit. Wider ones
// keep their height and are cut: 720 * 3 / 4 = 540, moved right by (1280 - 540) / 2 = 370. For a
// single pixel 3/4 would round down to nothing, so the width is kept at 1.
INSTANTIATE_TEST_SUITE_P(Windows, PlayAreas,
                         ::testing::Values(AreaCase{"PhoneUsesTheWholeWindow", 540, 960, {0, 0, 540, 960}},
                                           AreaCase{"TallPhoneUsesTheWholeWindow", 1170, 2532, {0, 0, 1170, 2532}},
                                           AreaCase{"TabletUsesTheWholeWindow", 1536, 2048, {0, 0, 1536, 2048}},
                                           AreaCase{"LandscapeShowsATabletShapeCentred", 1280, 720, {370, 0, 540, 720}},
                                           AreaCase{"SquareWindowIsCutToThreeByFour", 800, 800, {100, 0, 600, 800}},
                                           AreaCase{"OnePixelWindowKeepsOnePixel", 1, 1, {0, 0, 1, 1}}),
                         [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST(PlayAreas, NoLimitMeansTheWholeDrawable) {
    // A limit of 0 turns the cut off, so even a wide window is used in full. The cases above run
    // as Windows/PlayAreas, so this plain test can share their name.
    PlayArea a = PlayAreaFor(1280, 720, 0);
    EXPECT_EQ(a.width, 1280);
    EXPECT_EQ(a.x, 0);
}

}  // namespace
