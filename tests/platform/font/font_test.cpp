// Fonts: loading (and failing to), measuring and laying out text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/log.h"
#include "platform/font/font.h"
#include "platform/render/renderer.h"

using namespace engine;

namespace {

// A file that can't be opened gives an empty vector and no error, so callers check the size or let
// the later load fail. Binary mode and stream buffer iterators keep line ends and whitespace bytes
// as they are.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string ReadFileText(const std::string& path) {
    std::vector<uint8_t> b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// gtest builds a new fixture for each test, so every test starts with its own freshly loaded Font
// and no atlas baked by another test.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use font
        // without checking it again.
        ASSERT_TRUE(font.Load(DefaultFontPaths())) << font.Error();
    }
    Font font;
};

TEST(FontLoad, MissingFontNamesEveryPathSearched) {
    log::SetQuiet(true);
    LogCapture logs;
    Font f;
    EXPECT_FALSE(f.Load({"/nope/a.ttf", "/nope/b.ttf"}));
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_NE(f.Error().find("/nope/a.ttf"), std::string::npos) << f.Error();
    EXPECT_NE(f.Error().find("/nope/b.ttf"), std::string::npos) << f.Error();
    // The failure is logged as one error line for the whole search, not one for each path. After
    // it, measuring gives a zero size and the atlas is null, so callers can go on without a font.
    EXPECT_EQ(logs.Count(LogLevel::Error, "/nope/b.ttf"), 1);
    EXPECT_EQ(f.MeasureText("abc", 20), (Vec2{0, 0}));
    EXPECT_EQ(f.AtlasFor(20), nullptr);
}

TEST(FontLoad, RendererDrawsNoTextWithoutAFont) {
    log::SetQuiet(true);
    LogCapture logs;
    RenderDevice r;
    RenderDef def;
    def.backend = RenderBackendKind::Headless;
    ASSERT_TRUE(r.Init(nullptr, def));
    FontHandle missing = r.LoadFont({"/nope/missing.ttf"});
    EXPECT_FALSE(missing);
    EXPECT_NE(r.Error().find("/nope/missing.ttf"), std::string::npos);
    r.BeginFrame(FrameDef{});
    r.DrawText(missing, "Score", {10, 10}, 32, Color::White());
    // A second draw with the same empty handle must not warn again; otherwise a missing font would
    // add a log line for each text in each frame.
    r.DrawText(missing, "Score", {10, 50}, 32, Color::White());
    r.EndFrame();
    EXPECT_EQ(r.LastFrameStats().texts, 0);
    EXPECT_EQ(r.LastFrameStats().uiQuads, 0);
    EXPECT_EQ(logs.Count(LogLevel::Warning, "no font"), 1);
}

TEST(FontLoad, MalformedDataFailsCleanly) {
    log::SetQuiet(true);
    std::vector<uint8_t> real = ReadFile(DefaultFontPaths()[0]);
    // Guards the slices below: real.begin() + 200 is only valid if the file was read and is long
    // enough.
    ASSERT_GT(real.size(), 1000u);
    // The last two cases keep a genuine beginning, so the loader gets past the first bytes and has
    // to compare the offsets it reads with the length it was given.
    const std::vector<uint8_t> cases[] = {
        {},
        {0, 1, 0, 0},
        std::vector<uint8_t>(4096, 0xAB),
        std::vector<uint8_t>(real.begin(), real.begin() + 200),              // table directory cut short
        std::vector<uint8_t>(real.begin(), real.begin() + real.size() / 3),  // tables past the end
    };
    for (const auto& bytes : cases) {
        Font f;
        EXPECT_FALSE(f.LoadFromMemory(bytes, "bad.ttf")) << bytes.size();
        EXPECT_FALSE(f.IsLoaded());
        EXPECT_NE(f.Error().find("bad.ttf"), std::string::npos);
    }
}

TEST_F(FontTest, MeasuresWidthAndLines) {
    Vec2 one = font.MeasureText("Hello", 32);
    Vec2 longer = font.MeasureText("Hello, gallery", 32);
    Vec2 two = font.MeasureText("Hello\nWorld", 32);
    EXPECT_GT(one.x, 40);
    EXPECT_GT(longer.x, one.x * 2);
    EXPECT_NEAR(two.y, 2 * font.LineHeight(32), 0.01f);
    // The tolerance is relative: if "Hello" is 80 wide at size 32, any width from 153.6 to 166.4
    // passes at size 64.
    EXPECT_NEAR(font.MeasureText("Hello", 64).x, one.x * 2, one.x * 0.08f) << "scales with the size";
    EXPECT_EQ(font.MeasureText("", 32).x, 0);
}

TEST_F(FontTest, AlignsShorterLinesWithinTheBlock) {
    TextLayout left = font.LayoutText("WWWW\nii", 32, 0);
    TextLayout right = font.LayoutText("WWWW\nii", 32, 1);
    ASSERT_EQ(left.quads.size(), right.quads.size());
    ASSERT_EQ(left.lineWidths.size(), 2u);
    // With line widths of 120 and 20, right alignment moves the second line by 100. The last quad
    // belongs to "ii" and must move by that much, while the first belongs to "WWWW", the widest
    // line, and must stay.
    float shift = left.lineWidths[0] - left.lineWidths[1];
    EXPECT_NEAR(right.quads.back().x0 - left.quads.back().x0, shift, 0.01f) << "second line moved right";
    EXPECT_NEAR(right.quads.front().x0, left.quads.front().x0, 0.01f) << "widest line stays";
    for (const GlyphQuad& q : left.quads) {
        // Two pixels of slack allow for glyph shapes that reach slightly past the measured block.
        EXPECT_GE(q.x0, -2);
        EXPECT_LE(q.y1, left.size.y + 2) << "quads inside the measured block";
    }
}

TEST_F(FontTest, SharesAtlasesBetweenNearbySizesAndSurvivesBadUtf8) {
    // Sizes 30 and 31 must return the same pointer, which saves baking an atlas for every size
    // asked for; 60 is far enough away to get its own.
    EXPECT_EQ(font.AtlasFor(30), font.AtlasFor(31));
    EXPECT_NE(font.AtlasFor(30), font.AtlasFor(60));
    const FontAtlas* a = font.AtlasFor(30);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->alpha.size(), size_t(a->width) * size_t(a->height));
    EXPECT_EQ(font.AtlasFor(0), nullptr);
    EXPECT_EQ(font.AtlasFor(-5), nullptr);
    // Three broken sequences: C3 is followed by a byte that can't continue it, E2 82 is cut off by
    // 'B', and F0 by the terminator. The decoder must resume at 'B' and must not read past the
    // end.
    const char bad[] = {'A', char(0xC3), char(0xFF), char(0xE2), char(0x82), 'B', char(0xF0), 0};
    TextLayout t = font.LayoutText(bad, 24);
    EXPECT_GE(t.quads.size(), 3u) << "letters kept, broken sequences drawn as a stand-in glyph";
    // The literal is split because a hex escape takes every hex digit after it, so "\xac5" would
    // be one escape. The text has seven characters and six quads, as the space draws nothing.
    EXPECT_EQ(font.LayoutText("caf\xc3\xa9 \xe2\x82\xac"
                              "5",
                              24)
                  .quads.size(),
              6u)
        << "Latin-1 and the euro sign";
}

TEST_F(FontTest, AtlasTakesLatin1OnlyWhenATextNeedsIt) {
    const FontAtlas* a = font.AtlasFor(40);
    ASSERT_NE(a, nullptr);
    // id and size are copied because a rebake changes the object behind a, and reading them
    // through the pointer later would give the new values.
    uint32_t asciiId = a->id;
    size_t asciiBytes = a->alpha.size();
    font.LayoutText("Cafe $100", 40);
    EXPECT_EQ(a->id, asciiId) << "ASCII text keeps the small atlas";
    TextLayout real = font.LayoutText("caf\xc3\xa9", 40);
    EXPECT_NE(a->id, asciiId) << "baked again, under a new id";
    EXPECT_GT(a->alpha.size(), asciiBytes);
    ASSERT_EQ(real.quads.size(), 4u);
    // Both layouts come from the atlas as it is after the rebake, so their u0 values can be
    // compared. Equal values would mean that the accented letter was drawn as '?'.
    EXPECT_NE(real.quads.back().u0, font.LayoutText("caf?", 40).quads.back().u0) << "the real letter, not the stand-in";
    EXPECT_EQ(font.AtlasFor(40), a) << "the same atlas object, so pointers held elsewhere stay good";
}

TEST_F(FontTest, ReleasedAtlasPixelsComeBackTheSameAndLayoutGoesOn) {
    const FontAtlas* a = font.AtlasFor(112);
    ASSERT_NE(a, nullptr);
    TextLayout before = font.LayoutText("Gallery $1,250", 100);
    std::vector<uint8_t> baked = font.AtlasPixels(*a);
    ASSERT_EQ(baked.size(), size_t(a->width) * size_t(a->height));
    // Passing true hands the pixels over and empties alpha. The copy in baked has to be taken
    // first, as it is the reference for everything below.
    EXPECT_EQ(font.AtlasPixels(*a, true), baked) << "handed over";
    EXPECT_TRUE(a->alpha.empty()) << "the font keeps no copy once released";
    TextLayout after = font.LayoutText("Gallery $1,250", 100);
    ASSERT_EQ(after.quads.size(), before.quads.size());
    for (size_t i = 0; i < after.quads.size(); ++i) {
        // Texture coordinates must not change, or quads laid out after the release would no longer
        // match the pixels already handed over.
        EXPECT_EQ(after.quads[i].u0, before.quads[i].u0);
        EXPECT_EQ(after.quads[i].v1, before.quads[i].v1);
    }
    EXPECT_EQ(font.AtlasPixels(*a), baked) << "rasterised again, glyph for glyph";
    // Only the rows the packer used are kept, and every glyph lies inside them.
    for (const GlyphQuad& q : after.quads) {
        EXPECT_GE(q.v0, 0.0f);
        EXPECT_LE(q.v1, 1.0f);
    }
    Font other;
    ASSERT_TRUE(other.Load(DefaultFontPaths()));
    // The other font has an atlas of the same size, so a lookup by size alone would wrongly return
    // pixels here.
    EXPECT_TRUE(font.AtlasPixels(*other.AtlasFor(112)).empty()) << "another font's atlas is not ours";
}

TEST(FontShared, SamePathsShareOneFontAndAFailedLoadIsNotKept) {
    log::SetQuiet(true);
    std::shared_ptr<Font> a = SharedFont(DefaultFontPaths());
    std::shared_ptr<Font> b = SharedFont(DefaultFontPaths());
    ASSERT_TRUE(a && a->IsLoaded());
    EXPECT_EQ(a, b) << "one font, so each atlas is baked once";
    // A different path list must give a different font, since fonts are shared by the paths asked
    // for.
    EXPECT_NE(SharedFont(DefaultFontPaths(true)), a);
    std::string error;
    std::string missing = (std::filesystem::temp_directory_path() / "havoc-no-such-font.ttf").string();
    EXPECT_EQ(SharedFont({missing}, &error), nullptr);
    EXPECT_NE(error.find(missing), std::string::npos);
    { std::ofstream(missing, std::ios::binary) << std::string(ReadFileText(DefaultFontPaths()[0])); }
    // The stream above is a temporary, closed at the end of its statement, so the file is complete
    // before this load. The same path failed a moment ago, and a remembered failure would return
    // null again.
    std::shared_ptr<Font> later = SharedFont({missing});
    // Removed before the check, so the file doesn't stay behind when the check fails.
    std::filesystem::remove(missing);
    EXPECT_TRUE(later && later->IsLoaded()) << "the failure was not cached";
}

}  // namespace
