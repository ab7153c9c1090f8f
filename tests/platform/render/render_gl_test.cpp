// Real frames through OpenGL under a display (a private Xvfb when none is set).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/render/image.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/window/window.h"
#include "platform/render/xvfb_display.h"

using namespace engine;

namespace {

// Channels run from 0 to 255 and are held as int, so differences can go negative without wrapping.
struct Rgb {
    int r, g, b;
};

// Reads one pixel from rows of four bytes per pixel, with y = 0 at the top, and drops the alpha.
// Nothing is checked against the image size, so x and y must lie inside it.
Rgb At(const PixelImage& img, int x, int y) {
    const uint8_t* p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

// Brightness in whole numbers with weights 3, 6 and 1 out of 10. White gives 255 and pure red 76,
// which matters where a threshold has to keep red pixels.
int Luma(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// Each channel must be within the tolerance by itself; a large error in one is not made up for by
// the others.
bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Pixels in [x0,x1) x [y0,y1) within `tol` of `c`.
int CountNear(const PixelImage& img, int x0, int y0, int x1, int y1, Rgb c, int tol) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Near(At(img, x, y), c, tol);
    return n;
}

// Gives each test its own hidden window and a renderer on it. Tests draw between BeginFrame (or
// BeginUiFrame) and EndFrame, then read the finished picture back with ReadPixels and check
// colours at known places.
class RenderGl : public ::testing::Test {
protected:
    void SetUp() override {
        HAVOC_REQUIRE_DISPLAY();
        log::SetQuiet(true);
        WindowDef def;
        def.mode = WindowMode::Real;
        def.hidden = true;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // open window and a working renderer.
        ASSERT_TRUE(window.Open(def)) << window.Error();
        ASSERT_TRUE(renderer.Init(&window)) << renderer.Error();
        // A headless renderer reads back an empty image, which the pixel lookups below could not
        // index.
        ASSERT_FALSE(renderer.IsHeadless());
    }

    // A camera on -Z looking at the origin from a little above.
    static FrameDef Scene(Color clear) {
        FrameDef f;
        f.camera.position = {0, 2.2f, -5};
        // The aim is the point (0, 1, 0), so the view tilts down slightly. World +X is to the
        // right, and the sides of objects at lower z are the ones seen.
        f.camera.rotation = Quat::LookRotation(Vec3{0, 1.0f, 0} - f.camera.position);
        f.camera.fovY = 50;
        f.clearColor = clear;
        return f;
    }

    // A frame with nothing but UI on a black background.
    void BeginUiFrame() {
        // Starts the frame but does not end it: the caller adds its UI and calls EndFrame.
        FrameDef f;
        f.clearColor = Color::Black();
        f.light.shadows = false;
        renderer.BeginFrame(f);
    }

    // Members are destroyed in reverse order, so the renderer goes before the window it was given.
    // Keep them in this order.
    Window window;
    RenderDevice renderer;
};

TEST_F(RenderGl, LitBoxAndFigureFillTheFrameAtTheWindowSize) {
    const Color sky{0.2f, 0.3f, 0.8f};
    MaterialHandle red = renderer.CreateMaterial({{0.95f, 0.35f, 0.3f}});
    renderer.BeginFrame(Scene(sky));
    // The 35 degree turn shows the camera two side faces, which the brightness check at the end
    // needs.
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), red,
                      Mat4::TRS({-0.9f, 0.5f, 0}, Quat::Euler(0, 35, 0), Vec3::One()));
    FigureStyle style;
    style.body = {0.3f, 0.9f, 0.4f};
    renderer.DrawFigure(style, PoseLocomotion(0.5f, 0.2f), Mat4::Translate({0.9f, 0, 0}));
    renderer.EndFrame();
    Vec2 boxPx, headPx;
    // Projection still uses the camera of the frame just ended, so these points match the picture
    // read below.
    ASSERT_TRUE(renderer.WorldToScreen({-0.9f, 0.5f, 0}, boxPx));
    FigureJoints joints;
    // Built again with the same style and pose as the drawn figure, to learn where its head is.
    // The joints are relative to the figure, so the drawing offset of 0.9 in x is added before
    // projecting.
    BuildFigure(style, PoseLocomotion(0.5f, 0.2f), &joints);
    ASSERT_TRUE(renderer.WorldToScreen(joints.headCentre + Vec3{0.9f, 0, 0}, headPx));
    PixelImage img = renderer.ReadPixels();

    PixelSize size = window.DrawableSize();
    ASSERT_EQ(img.width, size.width);
    ASSERT_EQ(img.height, size.height);
    // SetUp leaves the size alone, so this is the default window of WindowDef.
    EXPECT_EQ(size.width, 540);
    EXPECT_EQ(size.height, 960);
    // The sky colour in bytes: 0.2 * 255 = 51, 0.3 * 255 = 76.5, rounded to 77, and 0.8 * 255 =
    // 204.
    Rgb clear{51, 77, 204};
    int background = CountNear(img, 0, 0, img.width, img.height, clear, 3);
    EXPECT_GT(background, img.width * img.height / 3) << "the clear colour should fill most of the frame";
    EXPECT_LT(background, img.width * img.height * 97 / 100) << "something must be drawn";
    // The box is reddish where its centre projects, the figure's head skin-coloured.
    Rgb box = At(img, int(boxPx.x), int(boxPx.y));
    EXPECT_GT(box.r, box.g + 40) << box.r << "," << box.g << "," << box.b;
    Rgb head = At(img, int(headPx.x), int(headPx.y));
    EXPECT_GT(head.r, 150);
    EXPECT_GT(head.r, head.b + 30);
    // Lit, not flat: the box's faces differ in brightness around its centre.
    int lo = 255, hi = 0;
    // Takes eleven samples along a row 60 pixels wide. If both faces had the same flat colour, the
    // lowest and highest brightness would be almost equal.
    for (int dx = -30; dx <= 30; dx += 6) {
        int l = Luma(At(img, int(boxPx.x) + dx, int(boxPx.y) - 10));
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    EXPECT_GT(hi - lo, 12) << "the two visible side faces should be shaded differently";
}

TEST_F(RenderGl, NearerMeshHidesAFartherOneWhateverTheOrder) {
    // On software GL the window has no depth buffer of its own; the scene still has one.
    MaterialHandle red = renderer.CreateMaterial({{0.9f, 0.1f, 0.1f}});
    MaterialHandle blue = renderer.CreateMaterial({{0.1f, 0.2f, 0.9f}});
    renderer.BeginFrame(Scene(Color::Black()));
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), red, Mat4::TRS({0, 1, -1.5f}, {}, Vec3::One()));
    // Blue is submitted after red and lies behind it, so painting in order of submission would
    // cover the red box. It is 2.5 wide, which lets it show on all sides of the nearer one.
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), blue, Mat4::TRS({0, 1, 1.5f}, {}, Vec3::One() * 2.5f));
    renderer.EndFrame();
    Vec2 px;
    ASSERT_TRUE(renderer.WorldToScreen({0, 1, -1.5f}, px));
    PixelImage img = renderer.ReadPixels();
    Rgb c = At(img, int(px.x), int(px.y));
    EXPECT_GT(c.r, c.b + 40) << "the near red box is in front: " << c.r << "," << c.g << "," << c.b;
    Vec2 edge;
    // A point on the blue box's front face, at z = 0.25. Its x of 1.1 is inside the blue half
    // width of 1.25 and well clear of the red box, which ends at 0.5.
    ASSERT_TRUE(renderer.WorldToScreen({1.1f, 1.8f, 1.5f - 1.25f}, edge));
    Rgb e = At(img, int(edge.x), int(edge.y));
    EXPECT_GT(e.b, e.r + 40) << "the far blue box shows around it";
    // Without shadows the scene draws through the other shader variants, made on first use.
    FrameDef plain = Scene(Color::Black());
    plain.light.shadows = false;
    renderer.BeginFrame(plain);
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), red, Mat4::TRS({0, 1, -1.5f}, {}, Vec3::One()));
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), blue, Mat4::TRS({0, 1, 1.5f}, {}, Vec3::One() * 2.5f));
    renderer.EndFrame();
    PixelImage unshadowed = renderer.ReadPixels();
    // The camera is the same in both frames, so the pixel positions worked out for the first still
    // hold.
    Rgb u = At(unshadowed, int(px.x), int(px.y));
    EXPECT_GT(u.r, u.b + 40) << "unshadowed: " << u.r << "," << u.g << "," << u.b;
    Rgb ue = At(unshadowed, int(edge.x), int(edge.y));
    EXPECT_GT(ue.b, ue.r + 40);
}

// A painted surface: where the paint layer covers it, the paint; elsewhere the surface's colour.
TEST_F(RenderGl, PaintLiesOverTheSurfacesOwnColour) {
    TextureDef paint;
    paint.width = 2;
    paint.height = 1;
    // Nearest filtering without mipmaps keeps the two texels from blending, so a sample sees full
    // paint or no paint at all.
    paint.filter = TextureFilter::Nearest;
    paint.mipmaps = false;
    paint.pixels = {30, 230, 40, 255, 0, 0, 0, 0};  // green paint on one half, none on the other
    MaterialDef painted;
    painted.texture = renderer.CreateTexture(paint);
    painted.painted = true;
    painted.paintBase = {0.9f, 0.1f, 0.1f};
    MaterialHandle m = renderer.CreateMaterial(painted);
    // Runs with and without shadows because the two are drawn by different shader variants, and
    // both have to mix in the paint.
    for (bool shadows : {true, false}) {
        FrameDef f = Scene(Color::Black());
        f.light.shadows = shadows;
        renderer.BeginFrame(f);
        renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), m, Mat4::TRS({0, 1, 0}, {}, {3, 2, 0.2f}));
        renderer.EndFrame();
        PixelImage img = renderer.ReadPixels();
        Vec2 l, r;
        // The box is 3 wide and 0.2 deep, so its near face is at z = -0.1, and x = -0.75 and 0.75
        // are the middles of its two halves.
        ASSERT_TRUE(renderer.WorldToScreen({-0.75f, 1, -0.1f}, l));
        ASSERT_TRUE(renderer.WorldToScreen({0.75f, 1, -0.1f}, r));
        Rgb a = At(img, int(l.x), int(l.y)), b = At(img, int(r.x), int(r.y));
        // Which texel lands on the left depends on the box's texture coordinates, so the test
        // finds out instead of assuming. If both halves had the same colour, one of the two checks
        // below would still fail.
        bool greenLeft = a.g > a.r;
        Rgb green = greenLeft ? a : b, red = greenLeft ? b : a;
        EXPECT_GT(green.g, green.r + 60) << "painted half: " << green.r << "," << green.g << "," << green.b;
        EXPECT_GT(red.r, red.g + 60) << "bare half shows the surface's red: " << red.r << "," << red.g << "," << red.b;
    }
}

TEST_F(RenderGl, ShadowDarkensTheFloorUnderABox) {
    MaterialHandle floor = renderer.CreateMaterial({{0.9f, 0.9f, 0.9f}});
    MaterialHandle box = renderer.CreateMaterial({{0.8f, 0.6f, 0.4f}});
    FrameDef f = Scene(Color::Black());
    f.light.direction = {0, -1, 0};  // straight down: the shadow lies right under the box
    f.light.shadowStrength = 0.8f;
    renderer.BeginFrame(f);
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Plane), floor, Mat4::TRS({}, {}, {10, 1, 10}));
    // The box spans 0.3 to each side of the origin, so with light from straight above its shadow
    // covers the same square of the floor.
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Box), box, Mat4::TRS({0, 1.6f, 0}, {}, {0.6f, 0.2f, 0.6f}));
    renderer.EndFrame();
    // The floor under the box is seen below the box from the camera's height.
    Vec2 under, away;
    // This floor point is inside the shadow. The box's underside is at height 1.5, well above the
    // line of sight from the camera, so the floor and not the box is seen here.
    ASSERT_TRUE(renderer.WorldToScreen({0, 0, -0.15f}, under));
    ASSERT_TRUE(renderer.WorldToScreen({1.6f, 0, -0.15f}, away));
    PixelImage img = renderer.ReadPixels();
    int dark = Luma(At(img, int(under.x), int(under.y)));
    int lit = Luma(At(img, int(away.x), int(away.y)));
    // Both samples are on the same floor material, so a gap this wide has to come from the shadow.
    EXPECT_LT(dark, lit - 40) << "shadowed " << dark << " vs lit " << lit;
}

// One fill setting and what it should cover. Area alone cannot tell a fill from its mirror image,
// so a case may also name a point that must be drawn and one that must stay empty.
struct FillCase {
    const char* name;
    UiFillDraw fill;
    float expected;       // fraction of the quad covered
    // A negative x means that no point is given, and the test skips that check.
    Vec2 shown{-1, -1};   // a point of the unit square (y down) that must be drawn
    Vec2 hidden{-1, -1};  // and one that must not
};

// Joins the window fixture to a parameter, so each fill case gets a fresh window and renderer.
class RenderGlFill : public RenderGl, public ::testing::WithParamInterface<FillCase> {};

TEST_P(RenderGlFill, FilledQuadCoversItsAmount) {
    const FillCase& c = GetParam();
    BeginUiFrame();
    UiQuadDraw q;
    q.rect = {100, 200, 200, 200};
    q.fill = c.fill;
    renderer.DrawUiQuad(q);
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    int white = CountNear(img, 100, 200, 300, 400, {255, 255, 255}, 60);
    // The quad is 200 x 200, hence 40000 pixels. The tolerance of 0.02 allows 800 of them to
    // differ, enough for soft edges along the cut.
    EXPECT_NEAR(float(white) / 40000.0f, c.expected, 0.02f);
    // Turns a point of the unit square into a pixel of the quad: (0.08, 0.3) becomes (116, 260).
    auto drawn = [&](Vec2 p) { return Near(At(img, 100 + int(p.x * 200), 200 + int(p.y * 200)), {255, 255, 255}, 60); };
    if (c.shown.x >= 0) {
        EXPECT_TRUE(drawn(c.shown)) << "at " << c.shown.x << "," << c.shown.y;
    }
    if (c.hidden.x >= 0) {
        EXPECT_FALSE(drawn(c.hidden)) << "at " << c.hidden.x << "," << c.hidden.y;
    }
    // Looks at the strip to the left of the quad, over the full height of the window.
    EXPECT_EQ(CountNear(img, 0, 0, 100, 960, {255, 255, 255}, 60), 0) << "nothing drawn outside the rect";
}

INSTANTIATE_TEST_SUITE_P(
    Fills, RenderGlFill,
    ::testing::Values(
        FillCase{"radial_quarter", {FillType::Radial, 0.25f, 0, true}, 0.25f},
        FillCase{"radial_most", {FillType::Radial, 0.7f, 2, false}, 0.7f},
        FillCase{"horizontal", {FillType::Horizontal, 0.3f, 1, true}, 0.3f},
        FillCase{"vertical", {FillType::Vertical, 0.6f, 0, true}, 0.6f},
        FillCase{"none", {FillType::None, 0.1f, 0, true}, 1.0f},
        // About the bottom-left corner: clockwise starts along the
        // left edge, counter-clockwise along the bottom one.
        FillCase{"corner_cw", {FillType::Radial90, 0.25f, 0, true}, 0.2071f, {0.08f, 0.3f}, {0.9f, 0.9f}},
        FillCase{"corner_ccw", {FillType::Radial90, 0.25f, 0, false}, 0.2071f, {0.7f, 0.92f}, {0.08f, 0.3f}},
        FillCase{"corner_top_right", {FillType::Radial90, 0.5f, 2, true}, 0.5f, {0.9f, 0.6f}, {0.4f, 0.1f}},
        // About the bottom edge's middle: clockwise from the left.
        FillCase{"edge_cw", {FillType::Radial180, 0.25f, 0, true}, 0.125f, {0.1f, 0.9f}, {0.9f, 0.9f}},
        FillCase{"edge_left_ccw", {FillType::Radial180, 0.5f, 1, false}, 0.5f, {0.5f, 0.9f}, {0.5f, 0.1f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The renderer cuts radial fills itself; the UI toolkit defines them as triangles. Every
// origin and direction of the three radial kinds must agree.
TEST_F(RenderGl, RadialFillsCutWhatTheUiToolkitsTrianglesCover) {
    // Pairs the renderer's name for a radial kind with the UI toolkit's, as the two use separate
    // enums.
    struct Kind {
        FillType draw;
        UiFill ui;
    };
    const Kind kinds[] = {{FillType::Radial90, UiFill::Radial90},
                          {FillType::Radial180, UiFill::Radial180},
                          {FillType::Radial, UiFill::Radial360}};
    const float amount = 0.35f;
    // Tells whether a point lies in one of the triangles. It is inside when it is on the same side
    // of all three edges; both signs are accepted, so the winding does not matter, and a point on
    // an edge counts as inside.
    auto inside = [](const std::vector<Vec2>& tris, Vec2 p) {
        // Twice the signed area of the triangle a, b, c; the sign tells on which side of the line
        // from a to b the point c lies.
        auto side = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            float d0 = side(tris[i], tris[i + 1], p), d1 = side(tris[i + 1], tris[i + 2], p),
                  d2 = side(tris[i + 2], tris[i], p);
            if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
        }
        return false;
    };
    BeginUiFrame();
    int n = 0;
    for (const Kind& k : kinds)
        for (int origin = 0; origin < 4; ++origin)
            for (bool cw : {true, false}) {
                UiQuadDraw q;
                // Lays the 24 fills out in one frame, four to a row. A step of 110 for quads of
                // 100 leaves gaps of 10 pixels, and the last row ends at y = 670, inside the 960
                // high window.
                q.rect = {float(20 + (n % 4) * 110), float(20 + (n / 4) * 110), 100, 100};
                q.fill = {k.draw, amount, origin, cw};
                renderer.DrawUiQuad(q);
                ++n;
            }
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    // Counts from zero again: these loops must run in the same order as the drawing loops, or n
    // would point at another fill's quad.
    n = 0;
    for (const Kind& k : kinds)
        for (int origin = 0; origin < 4; ++origin)
            for (bool cw : {true, false}) {
                std::vector<Vec2> tris = UiFillTriangles(k.ui, origin, amount, cw);
                int wrong = 0;
                for (int j = 0; j < 10; ++j)
                    for (int i = 0; i < 10; ++i) {
                        // Samples the middles of a 10 x 10 grid, so pixels 5, 15 and so on up to
                        // 95, and none on the quad's outline.
                        Vec2 p{(float(i) + 0.5f) / 10, (float(j) + 0.5f) / 10};
                        bool drawn =
                            Near(At(img, 20 + (n % 4) * 110 + int(p.x * 100), 20 + (n / 4) * 110 + int(p.y * 100)),
                                 {255, 255, 255}, 60);
                        wrong += drawn != inside(tris, p);
                    }
                // Up to 3 of the 100 samples may disagree, since a sample right on the cut can
                // round either way. A wrong origin or direction would miss far more.
                EXPECT_LE(wrong, 3) << "fill " << int(k.ui) << " origin " << origin
                                    << (cw ? " clockwise" : " counter-clockwise");
                ++n;
            }
}

TEST_F(RenderGl, RadialFillStartsAtItsOriginAndSweepsClockwise) {
    BeginUiFrame();
    UiQuadDraw q;
    q.rect = {100, 200, 200, 200};
    q.fill = {FillType::Radial, 0.25f, 0, true};  // from the bottom, a quarter clockwise: the bottom-left quadrant
    renderer.DrawUiQuad(q);
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    // Each region is one quadrant of the quad, drawn in by 10 pixels so that soft edges stay out
    // of the count. That leaves 80 x 80 = 6400 pixels, of which 6000 must be white, while the
    // other two regions must have none.
    EXPECT_GT(CountNear(img, 110, 310, 190, 390, {255, 255, 255}, 60), 6000) << "bottom-left filled";
    EXPECT_EQ(CountNear(img, 210, 310, 290, 390, {255, 255, 255}, 60), 0) << "bottom-right empty";
    EXPECT_EQ(CountNear(img, 110, 210, 190, 290, {255, 255, 255}, 60), 0) << "top-left empty";
}

TEST_F(RenderGl, TextDrawsGlyphPixelsInsideItsMeasuredBox) {
    FontHandle font = renderer.LoadFont();
    ASSERT_TRUE(font) << renderer.Error();
    Vec2 size = renderer.MeasureText(font, "Gallery 42K", 48);
    ASSERT_GT(size.x, 100);
    BeginUiFrame();
    renderer.DrawText(font, "Gallery 42K", {50, 300}, 48, Color::White());
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    // Adds two pixels because the counted box starts one pixel up and left of the text, which
    // gives a margin of one pixel on each side.
    int boxW = int(size.x) + 2, boxH = int(size.y) + 2;
    // Ink is whatever is not close to black, so the grey edge pixels of the glyphs count too.
    int inside = boxW * boxH - CountNear(img, 49, 299, 49 + boxW, 299 + boxH, {0, 0, 0}, 40);
    int total = img.width * img.height - CountNear(img, 0, 0, img.width, img.height, {0, 0, 0}, 40);
    EXPECT_GT(inside, 500) << "glyph pixels expected";
    // At most 2 percent of the ink may fall outside the box.
    EXPECT_LE(total - inside, total / 50) << "nearly all ink is inside the measured box";
    // The whole string counts as one text, however many glyphs it has.
    EXPECT_EQ(renderer.LastFrameStats().texts, 1);
}

TEST_F(RenderGl, ALatin1TextRebakingTheAtlasMidFrameLeavesEarlierTextDrawn) {
    FontHandle font = renderer.LoadFont();
    ASSERT_TRUE(font) << renderer.Error();
    // Counts the pixels that are not black in a strip 400 wide and 60 high starting at y; each
    // text is drawn 5 pixels below the top of its strip.
    auto inkIn = [&](const PixelImage& img, int y) {
        return 400 * 60 - CountNear(img, 40, y, 440, y + 60, {0, 0, 0}, 40);
    };
    BeginUiFrame();
    // The plain text goes first, so it is already queued when the accented letter makes the atlas
    // change. If its glyph positions still referred to the old atlas, it would come out garbled.
    renderer.DrawText(font, "Cafe 42", {50, 100}, 44, Color::White());
    renderer.DrawText(font, "Caf\xc3\xa9 42", {50, 300}, 44, Color::White());  // needs Latin-1
    renderer.EndFrame();
    PixelImage first = renderer.ReadPixels();
    EXPECT_GT(inkIn(first, 295), 300);
    // The second frame holds only the plain text and draws it from the atlas as it now is, which
    // gives the picture to compare with.
    BeginUiFrame();
    renderer.DrawText(font, "Cafe 42", {50, 100}, 44, Color::White());
    renderer.EndFrame();
    PixelImage next = renderer.ReadPixels();
    // The lower bound catches text that has vanished, the upper one glyphs that have turned into
    // solid blocks.
    EXPECT_GT(inkIn(next, 95), 300);
    EXPECT_LT(inkIn(next, 95), 400 * 60 / 2) << "glyphs, not a filled box";
    // The text drawn before the atlas was baked again looks as it does on the new atlas.
    int differ = 0;
    for (int y = 95; y < 155; ++y)
        for (int x = 40; x < 440; ++x) differ += !Near(At(first, x, y), At(next, x, y), 60);
    // The strip has 24000 pixels, so 40 leaves room for slight differences at glyph edges but not
    // for a wrong or shifted letter.
    EXPECT_LT(differ, 40) << differ << " pixels differ";
}

TEST_F(RenderGl, TurnedTextTurnsAboutItsCentre) {
    FontHandle font = renderer.LoadFont();
    ASSERT_TRUE(font) << renderer.Error();
    // Draws the line at the given angle in a frame of its own and measures it: the size of the box
    // around all ink, and the average position of the text's pixels and of the shadow's.
    auto inkBox = [&](float rotation) {
        BeginUiFrame();
        TextDraw t;
        t.font = font;
        t.text = "HAVOC HAVOC";
        t.position = {270, 480};
        t.align = TextAlign::Center;
        t.pixelSize = 40;
        t.color = Color::White();
        t.shadowColor = {1, 0, 0, 1};
        t.shadowOffset = {0, 6};
        t.rotation = rotation;
        // The centre of rotation is also the point the text is centred on, so the turned line
        // should stay around (270, 480).
        t.rotationCentre = {270, 480};
        renderer.DrawText(t);
        renderer.EndFrame();
        PixelImage img = renderer.ReadPixels();
        int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
        double sx = 0, sy = 0, n = 0, rx = 0, ry = 0, rn = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                Rgb c = At(img, x, y);
                // Skips the black background. The pure red shadow has a brightness of 76 and so
                // passes; the box therefore takes in text and shadow together.
                if (Luma(c) < 60) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                // White text has a high green value, so strong red with little green can only be
                // the shadow.
                if (c.r > 200 && c.g < 80) {
                    rx += x, ry += y, ++rn;  // the shadow, where the text leaves it showing
                } else {
                    sx += x, sy += y, ++n;
                }
            }
        struct Box {
            int w, h;
            Vec2 ink, shadow;
        };
        // The divisor is at least 1, so a frame without text or shadow pixels gives an average of
        // 0 rather than a division by zero.
        return Box{x1 - x0,
                   y1 - y0,
                   {float(sx / std::max(1.0, n)), float(sy / std::max(1.0, n))},
                   {float(rx / std::max(1.0, rn)), float(ry / std::max(1.0, rn))}};
    };
    auto flat = inkBox(0), turned = inkBox(90);
    EXPECT_GT(flat.w, flat.h * 3);
    EXPECT_GT(flat.shadow.y, flat.ink.y + 2) << "the shadow lies below the flat text";
    EXPECT_GT(turned.h, turned.w * 3) << "a quarter turn stands the line up";
    EXPECT_NEAR(turned.h, flat.w, 8);
    EXPECT_NEAR(turned.ink.x, 270, 10) << "about its centre";
    EXPECT_NEAR(turned.ink.y, 480, 10);
    // A positive angle turns clockwise on screen, so the offset of 6 down becomes 6 to the left.
    EXPECT_LT(turned.shadow.x, turned.ink.x - 2) << "the shadow turns with it: below the text becomes left of it";
}

TEST_F(RenderGl, UpdatedTextureRegionShowsOnScreen) {
    TextureDef def;
    def.width = def.height = 8;
    def.pixels.assign(8 * 8 * 4, 255);  // white
    def.mipmaps = false;
    TextureHandle tex = renderer.CreateTexture(def);
    std::vector<uint8_t> red(4 * 4 * 4);
    // The buffer starts at zero, so setting red and alpha is enough for opaque red.
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    ASSERT_TRUE(renderer.UpdateTexture(tex, 4, 0, 4, 4, red.data()));  // top-right quarter
    BeginUiFrame();
    UiQuadDraw q;
    // Eight texels over 400 pixels make 50 pixels per texel. The points sampled below are the
    // middles of three quarters, 100 pixels from the colour border, where filtering cannot mix the
    // colours.
    q.rect = {0, 0, 400, 400};
    q.texture = tex;
    renderer.DrawUiQuad(q);
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    EXPECT_TRUE(Near(At(img, 300, 100), {255, 0, 0}, 10)) << "top-right painted red";
    EXPECT_TRUE(Near(At(img, 100, 100), {255, 255, 255}, 10));
    EXPECT_TRUE(Near(At(img, 300, 300), {255, 255, 255}, 10));
}

TEST_F(RenderGl, ScreenshotPngRoundTrips) {
    MaterialHandle m = renderer.CreateMaterial({{0.4f, 0.7f, 0.9f}});
    renderer.BeginFrame(Scene({0.95f, 0.9f, 0.85f}));
    renderer.DrawMesh(renderer.PrimitiveMesh(Primitive::Sphere), m, Mat4::TRS({0, 1, 0}, {}, Vec3::One() * 1.5f));
    renderer.DrawEmoji(EmojiFace::LaughCry, {0, 2.2f, 0}, 0.8f);
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    // The process id in the name keeps test runs going on at the same time from writing to the
    // same file.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("havoc-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(renderer.SaveScreenshotPng(path.string())) << renderer.Error();
    PixelImage back = LoadPng(path.string());
    // Removed before the comparisons, so that a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(back.width, img.width);
    ASSERT_EQ(back.height, img.height);
    // The screenshot and ReadPixels show the same finished frame, and PNG loses nothing, so the
    // bytes must match exactly, alpha included.
    EXPECT_EQ(back.pixels, img.pixels);
    // The clear colour in bytes: 0.95, 0.9 and 0.85 times 255, rounded. An empty picture would
    // round trip just as well, so at least a tenth of it must be something else.
    int background = CountNear(back, 0, 0, back.width, back.height, {242, 230, 217}, 3);
    EXPECT_LT(background, back.width * back.height * 9 / 10) << "the sphere and emoji are in the picture";
}

// Opens its own window instead of using the fixture, because the fixture's is always portrait.
TEST(RenderGlWindow, ALandscapeWindowShowsThePortraitPlayAreaCentredWithQuietSides) {
    HAVOC_REQUIRE_DISPLAY();
    log::SetQuiet(true);
    Window window;
    WindowDef def;
    def.mode = WindowMode::Real;
    def.hidden = true;
    def.width = 640;
    def.height = 360;
    ASSERT_TRUE(window.Open(def)) << window.Error();
    RenderDevice renderer;
    ASSERT_TRUE(renderer.Init(&window)) << renderer.Error();
    PlayArea area = renderer.CurrentPlayArea();
    // The area is limited to three by four: 360 * 3 / 4 = 270 wide, which leaves (640 - 270) / 2 =
    // 185 on each side.
    ASSERT_EQ(area.width, 270);
    ASSERT_EQ(area.x, 185);
    FrameDef f;
    f.clearColor = {0.1f, 0.2f, 0.9f};
    f.surroundColor = {0.2f, 0.6f, 0.2f};
    f.light.shadows = false;
    renderer.BeginFrame(f);
    EXPECT_EQ(renderer.ViewportSize(), (PixelSize{270, 360})) << "the scene and the UI see the play area";
    // The UI's x = 0 is window pixel 185, so this quad covers x from 185 to 215 in the picture
    // read back. The last check looks at the 20 x 20 pixels in its middle.
    renderer.DrawUiQuad({0, 0, 30, 30}, {}, {0, 0, 1, 1}, {1, 0, 0, 1});  // the area's top-left corner
    renderer.EndFrame();
    PixelImage img = renderer.ReadPixels();
    ASSERT_EQ(img.width, 640) << "a picture of the whole window";
    const Rgb surround{51, 153, 51}, clear{26, 51, 230}, red{255, 0, 0};
    // Both side strips stop 5 pixels short of the play area, which runs from 185 to 455, so the
    // exact counts do not depend on how its border is drawn.
    EXPECT_EQ(CountNear(img, 0, 0, 180, 360, surround, 3), 180 * 360) << "the left side";
    EXPECT_EQ(CountNear(img, 460, 0, 640, 360, surround, 3), 180 * 360) << "the right side";
    // The region is 260 x 310 = 80600 pixels and lies below the red quad; 75000 of them must show
    // the clear colour.
    EXPECT_GT(CountNear(img, 190, 40, 450, 350, clear, 3), 250 * 300) << "the scene fills the play area";
    EXPECT_EQ(CountNear(img, 190, 5, 210, 25, red, 3), 20 * 20) << "UI coordinates start at the play area's corner";
}

}  // namespace
