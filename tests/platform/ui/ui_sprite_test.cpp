/*
 * Covers where sprites come from: built-in shapes drawn into a texture by name, rectangles cut out
 * of an existing texture, and PNG files read from the sprites folder of the content directory. The
 * built-in checks count alpha values to tell a soft-edged shape from a solid fill. The file checks
 * write their own content first, then open a world on that directory and load by name.
 */
#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/ui/ui_test_support.h"

using namespace engine;

class BuiltinSprites : public ::testing::TestWithParam<std::string> {};

TEST_P(BuiltinSprites, AreDrawnWithSoftEdges) {
    auto s = MakeBuiltinSprite(GetParam());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->texture);
    EXPECT_EQ(s->name, GetParam());
    EXPECT_GT(s->width(), 0);
    EXPECT_EQ(s->width(), float(s->texture->width));
    int clear = 0, solid = 0, soft = 0;
    // Pixels are four bytes, RGBA, so starting at 3 and stepping by 4 visits only the alpha
    // values.
    for (size_t i = 3; i < s->texture->rgba.size(); i += 4) {
        uint8_t a = s->texture->rgba[i];
        if (a == 0) ++clear;
        else if (a == 255) ++solid;
        else ++soft;
    }
    // White is the one plain fill: it must be opaque throughout, and the shape checks below would
    // fail on it.
    if (GetParam() == "white") {
        EXPECT_EQ(clear + soft, 0);
        return;
    }
    EXPECT_GT(clear, 0) << "a shape, not a filled square";
    EXPECT_GT(soft, 0) << "anti-aliased edges";
    // The joystick base is exempt, as it need not contain a fully opaque pixel.
    if (GetParam() != "joystick_base") {
        EXPECT_GT(solid, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, BuiltinSprites, ::testing::ValuesIn(BuiltinSpriteNames()),
                         [](const auto& info) { return info.param; });

TEST(Sprites, TheNamesTheLayoutsUseAreBuiltIn) {
    for (const char* n : {"circle", "rounded", "star", "coin", "joystick_base", "joystick_knob", "silhouette"})
        EXPECT_NE(MakeBuiltinSprite(n), nullptr) << n;
    EXPECT_EQ(MakeBuiltinSprite("nope"), nullptr);
    auto rounded = MakeBuiltinSprite("rounded");
    EXPECT_FALSE(rounded->border.IsZero()) << "made for nine-slice panels";
}

TEST(Sprites, CreateKeepsTheRectangleInsideTheTexture) {
    auto tex = std::make_shared<Texture>("t", 64, 32);
    // The rectangle starts inside the 64 x 32 texture but runs past both far edges, so it is cut
    // to 64 - 48 = 16 by 32 - 16 = 16.
    auto s = Sprite::Create("part", tex, PixelRect{48, 16, 64, 64});
    EXPECT_EQ(s->rect.width, 16);
    EXPECT_EQ(s->rect.height, 16);
    float u0, v0, u1, v1;
    s->GetUv(u0, v0, u1, v1);
    // 48 / 64 = 0.75 and 16 / 32 = 0.5; the far corner lands exactly on 1.
    EXPECT_FLOAT_EQ(u0, 0.75f);
    EXPECT_FLOAT_EQ(v0, 0.5f);
    EXPECT_FLOAT_EQ(u1, 1);
    EXPECT_FLOAT_EQ(v1, 1);
    // A missing texture still gives a sprite object, one of zero width.
    auto none = Sprite::Create("none", nullptr);
    EXPECT_EQ(none->width(), 0);
}

class ContentSprites : public ::testing::Test {
protected:
    void SetUp() override { log::ResetOnce(); }
    havoc_test::TempDir content;
};

TEST_F(ContentSprites, PngFilesUnderSpritesLoadByNameAndAreCached) {
    std::filesystem::create_directories(content.path / "sprites");
    const uint8_t px[3 * 2 * 4] = {255, 0,   0,   255, 0, 255, 0, 255, 0,  0,  255, 255,
                                   255, 255, 255, 128, 0, 0,   0, 0,   10, 20, 30,  40};
    // The last argument is the length of a row in bytes: 3 pixels of 4 channels.
    ASSERT_TRUE(stbi_write_png((content.path / "sprites/badge.png").c_str(), 3, 2, 4, px, 3 * 4));
    havoc_test::TestWorld w(content.str());
    auto s = LoadSprite(*w, "badge");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), (Vec2{3, 2}));
    // The second pixel of the first row is pure green; bytes of 255 become 1 in a Color.
    EXPECT_EQ(s->texture->GetPixel(1, 0), (Color{0, 1, 0, 1}));
    // The pointers are compared, so an equal copy would not pass.
    EXPECT_EQ(LoadSprite(*w, "badge"), s) << "cached in the resource store";
    EXPECT_EQ(LoadSprite(*w, "coin"), LoadSprite(*w, "coin"));
}

TEST_F(ContentSprites, BadFilesAndNamesFailWithAReason) {
    std::filesystem::create_directories(content.path / "sprites");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(content.path / "sprites/broken.png") << "not a png at all";
    // Placed beside the sprites folder, so "../secret" would reach a real file if names were
    // simply joined to the path. The expected error shows that the name itself is refused.
    content.Write("secret.png", "x");
    havoc_test::TestWorld w(content.str());
    std::string err;
    EXPECT_EQ(LoadSprite(*w, "broken", &err), nullptr);
    EXPECT_NE(err.find("broken.png"), std::string::npos) << err;
    EXPECT_EQ(LoadSprite(*w, "../secret", &err), nullptr);
    EXPECT_NE(err.find("no sprite named"), std::string::npos) << err;
    EXPECT_EQ(LoadSprite(*w, "missing", &err), nullptr);
    EXPECT_NE(err.find("coin"), std::string::npos) << "lists the built-in names: " << err;
}
