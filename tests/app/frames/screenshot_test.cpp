// Screenshots of the real game through the executable, on a virtual display (Xvfb is started
// here when there is no display; the tests skip when neither exists).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/frames/on_display.h"
#include "app/screens.h"
#include "game_library.h"
#include "platform/render/image.h"
#include "platform/scene/render_components.h"
#include "platform/scene/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"
#include "kit/FPSCounter.h"
#include "ui/LevelComplete.h"
#include "ui/PerformanceCounter.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

// Runs the game to take a screenshot; returns the picture (empty on failure).
PixelImage Shoot(const std::string& extra, const havoc_test::TempDir& dir) {
    // Picture, save data and output all go below the caller's temporary directory, so two shots
    // share state only if they are given the same one.
    std::string png = dir.str() + "/shot.png";
    std::string cmd = std::string(HAVOC_BINARY_DIR) + "/havoc --screenshot " + png + " --data-dir " + dir.str() +
                      "/data --content " + HAVOC_SOURCE_DIR + "/content " + extra + " > " + dir.str() + "/out.txt 2>&1";
    // Wrapped last, so that xvfb-run covers the whole command line. The virtual screen is 1024
    // high, which leaves room for the 960-pixel-high picture the tests expect.
    cmd = havoc_test::OnDisplay(cmd, "1280x1024x24");
    int rc = std::system(cmd.c_str());
    // Not fatal: a failed run is recorded and the load is still tried, so a test that needs the
    // picture has to check its size itself.
    EXPECT_EQ(rc, 0) << cmd;
    std::string err;
    return LoadPng(png, &err);
}

// Coordinates outside the picture read the nearest edge pixel. The picture must not be empty,
// since the clamp needs an upper bound of at least 0. Pixels are four bytes each, row by row: at
// width 540, (2, 1) starts at byte (540 + 2) * 4 = 2168. The stored alpha is ignored.
Color At(const PixelImage& img, int x, int y) {
    x = std::clamp(x, 0, img.width - 1);
    y = std::clamp(y, 0, img.height - 1);
    const uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
}

// Sums the three channel differences, so the result runs from 0 to 3. A threshold of 0.2 means 51
// steps of 255, spread over the channels in any way.
float Diff(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

// Edges are truncated to whole pixels, with the right and bottom ones left out. A rectangle that
// covers no pixel gives a default Color instead of dividing by zero.
Color Mean(const PixelImage& img, ScreenRect r) {
    double s[3] = {0, 0, 0};
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            Color c = At(img, x, y);
            s[0] += c.r, s[1] += c.g, s[2] += c.b, ++n;
        }
    return n ? Color{float(s[0] / n), float(s[1] / n), float(s[2] / n), 1} : Color{};
}

// Where the first level's tap-to-start prompt and a guard are, from the same content laid out
// in-process for the same screen.
struct Landmarks {
    ScreenRect prompt;
    ScreenRect levelLabel;
    std::vector<ScreenRect> counters;  // the frame-time and FPS labels, as --show-fps shows them
    std::vector<Vec2> characters;
};

// The size must be that of the screenshot the results are compared with, because both the layout
// and the projection depend on it.
Landmarks FindLandmarks(int w, int h) {
    Landmarks out;
    StartPlatform({true, ""});
    RegisterGameTypes();
    havoc_test::TestWorld tw(havoc_test::ContentDir());
    InstallEngineSystems(*tw);
    EXPECT_TRUE(tw->LoadSceneNow(0));
    tw.Seconds(1.0);
    std::vector<GameObject*> counters;
    // The true argument is there to find the labels while they are inactive; they are switched on
    // below, before the layout, so that their rectangles are measured as shown.
    for (auto* c : tw->FindObjectsOfType<PerformanceCounter>(true)) counters.push_back(&c->gameObject());
    for (auto* c : tw->FindObjectsOfType<QUORIX::FPSCounter>(true)) counters.push_back(&c->gameObject());
    for (GameObject* c : counters) c->SetActive(true);
    GetUiSystem(*tw).SetScreenSize(float(w), float(h));
    GetUiSystem(*tw).Layout();
    for (GameObject* c : counters) out.counters.push_back(GetScreenRect(*c));
    UIManager* ui = UIManager::Instance();
    if (ui && ui->tapToStartButton) out.prompt = GetScreenRect(*ui->tapToStartButton);
    if (ui && ui->levelCounter) out.levelLabel = GetScreenRect(ui->levelCounter->gameObject());
    Camera* cam = Camera::Main(*tw);
    // Without a camera the character list stays empty, which the test of the first level treats as
    // a failure.
    if (!cam) return out;
    Mat4 vp = Mat4::Perspective(cam->fieldOfView, float(w) / float(h), cam->nearClip, cam->farClip) *
              Mat4::View(cam->transform().position(), cam->transform().rotation());
    for (FigureRenderer* f : tw->FindObjectsOfType<FigureRenderer>()) {
        Vec3 p = f->transform().position() + Vec3{0, 1.0f, 0};  // the chest
        float clip[4];
        // Multiplies the view-projection matrix by (p, 1), one row at a time.
        for (int r = 0; r < 4; ++r) clip[r] = vp.at(r, 0) * p.x + vp.at(r, 1) * p.y + vp.at(r, 2) * p.z + vp.at(r, 3);
        // A point behind the camera has no valid place on the screen; the division below would
        // mirror it into view.
        if (clip[3] <= 0) continue;
        // Maps -1..1 to pixels and flips y, which points up in clip space and down in the picture.
        // At 540x960, a divided position of (0.5, 0.5) becomes (405, 240). Points beyond the edges
        // are kept, so callers must filter them.
        out.characters.push_back({(clip[0] / clip[3] * 0.5f + 0.5f) * w, (1 - (clip[1] / clip[3] * 0.5f + 0.5f)) * h});
    }
    return out;
}

}  // namespace

TEST(Screenshot, TheFirstLevelShowsThePromptAndTheCharacters) {
    if (!havoc_test::HaveDisplayOrXvfb()) GTEST_SKIP() << "no display and no xvfb-run";
    havoc_test::TempDir dir;
    PixelImage img = Shoot("--at 1", dir);
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);
    // Not blank: many different colours.
    std::set<uint32_t> colours;
    // Looks at every 97th pixel, about 5,300 of them. As 97 and the width of 540 have no common
    // factor, the samples shift across the columns instead of staying in a few.
    for (size_t i = 0; i < img.pixels.size(); i += 4 * 97)
        colours.insert(uint32_t(img.pixels[i]) << 16 | uint32_t(img.pixels[i + 1]) << 8 | img.pixels[i + 2]);
    EXPECT_GT(colours.size(), 50u);

    Landmarks lm = FindLandmarks(540, 960);
    ASSERT_GT(lm.prompt.width, 10);
    // The prompt (its middle, which stays inside while it pulses) stands out from the scene
    // just above it.
    ScreenRect inner{lm.prompt.x + lm.prompt.width * 0.3f, lm.prompt.y + lm.prompt.height * 0.3f,
                     lm.prompt.width * 0.4f, lm.prompt.height * 0.4f};
    // For a prompt 100 high at y = 600, this band covers 520 to 560 and the inner box 630 to 670.
    ScreenRect above{inner.x, lm.prompt.y - lm.prompt.height * 0.8f, inner.width, lm.prompt.height * 0.4f};
    EXPECT_GT(Diff(Mean(img, inner), Mean(img, above)), 0.2f);

    // At least one character silhouette: its chest differs from the floor a little below it.
    ASSERT_FALSE(lm.characters.empty());
    int seen = 0;
    for (Vec2 c : lm.characters) {
        // At would clamp an off-screen point and compare edge pixels that have nothing to do with
        // the character.
        if (c.x < 0 || c.y < 0 || c.x >= 540 || c.y >= 960) continue;
        float best = 0;
        // Tries a 5 by 5 grid, 3 pixels apart, and keeps the strongest contrast, so the projected
        // chest need not hit the figure exactly.
        for (int dy = -6; dy <= 6; dy += 3)
            for (int dx = -6; dx <= 6; dx += 3)
                best = std::max(best, Diff(At(img, int(c.x) + dx, int(c.y) + dy), At(img, int(c.x), int(c.y) + 60)));
        seen += best > 0.25f;
    }
    EXPECT_GE(seen, 1);
}

TEST(Screenshot, AfterTheTapTheHudShowsTheLevelLabel) {
    if (!havoc_test::HaveDisplayOrXvfb()) GTEST_SKIP() << "no display and no xvfb-run";
    // Separate directories keep the played run from sharing its save or picture file with the
    // first.
    havoc_test::TempDir before, after;
    PixelImage a = Shoot("--at 1", before);
    PixelImage b = Shoot("--at 3 --autoplay win", after);
    ASSERT_EQ(b.width, 540);
    Landmarks lm = FindLandmarks(540, 960);
    ASSERT_GT(lm.levelLabel.width, 10);
    // The label's pixels change once the HUD is up, and the prompt has gone.
    float labelChange = 0;
    // One strongly changed pixel is enough, so sampling every second pixel in each direction will
    // do.
    for (int y = int(lm.levelLabel.y); y < int(lm.levelLabel.y + lm.levelLabel.height); y += 2)
        for (int x = int(lm.levelLabel.x); x < int(lm.levelLabel.x + lm.levelLabel.width); x += 2)
            labelChange = std::max(labelChange, Diff(At(a, x, y), At(b, x, y)));
    EXPECT_GT(labelChange, 0.5f);
    ScreenRect inner{lm.prompt.x + lm.prompt.width * 0.3f, lm.prompt.y + lm.prompt.height * 0.3f,
                     lm.prompt.width * 0.4f, lm.prompt.height * 0.4f};
    EXPECT_GT(Diff(Mean(a, inner), Mean(b, inner)), 0.2f) << "the prompt is gone";
}

TEST(Screenshot, WithShowFpsTheFrameCountersAreDrawnAndOnlyThen) {
    if (!havoc_test::HaveDisplayOrXvfb()) GTEST_SKIP() << "no display and no xvfb-run";
    havoc_test::TempDir plain, shown;
    PixelImage a = Shoot("--at 1", plain);
    PixelImage b = Shoot("--at 1 --show-fps", shown);
    ASSERT_EQ(a.width, 540);
    ASSERT_EQ(b.width, 540);
    Landmarks lm = FindLandmarks(540, 960);
    ASSERT_EQ(lm.counters.size(), 2u) << "the HUD carries a frame-time and an FPS counter";
    for (const ScreenRect& r : lm.counters) {
        ASSERT_GT(r.width, 10);
        ASSERT_GT(r.height, 10);
        // A label starting off the screen would be compared through clamped edge pixels.
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        // Text strokes: a good share of the label's pixels change when the counters are shown.
        int changed = 0, all = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x, ++all) changed += Diff(At(a, x, y), At(b, x, y)) > 0.5f;
        // More than 2% must change: over 40 pixels for a label of 100 by 20.
        EXPECT_GT(changed, all / 50) << "counter at " << r.x << ", " << r.y;
    }
}

namespace {

// The screen staged in this process as the executable stages it for --screen, laid out for w x h.
std::vector<ScreenRect> StarRects(GameScreen screen, int w, int h) {
    std::vector<ScreenRect> out;
    StartPlatform({true, ""});
    RegisterGameTypes();
    havoc_test::TestWorld tw(havoc_test::ContentDir());
    InstallEngineSystems(*tw);
    EXPECT_TRUE(tw->LoadSceneNow(0));
    std::string err;
    EXPECT_TRUE(StageScreen(*tw, screen, err)) << err;
    // Layout comes after staging, so the rectangles belong to the staged screen.
    GetUiSystem(*tw).SetScreenSize(float(w), float(h));
    GetUiSystem(*tw).Layout();
    if (auto* lc = tw->FindObjectOfType<LevelComplete>())
        for (auto& star : lc->stars)
            if (star) out.push_back(GetScreenRect(star->gameObject()));
    return out;
}

// The weights add up to 1, so a grey keeps its own value and the result stays within 0 to 1.
float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

}  // namespace

TEST(Screenshot, ResultStarsShowGoldWhenLitAndDimWhenNot) {
    if (!havoc_test::HaveDisplayOrXvfb()) GTEST_SKIP() << "no display and no xvfb-run";
    havoc_test::TempDir dir;
    PixelImage img = Shoot("--screen complete-1", dir);
    ASSERT_EQ(img.width, 540);
    std::vector<ScreenRect> stars = StarRects(GameScreen::Complete1, 540, 960);
    ASSERT_EQ(stars.size(), 3u);
    // A small patch from 40% to 60% of the width and 45% to 65% of the height, away from the
    // star's outline.
    auto middle = [](const ScreenRect& r) {
        return ScreenRect{r.x + r.width * 0.4f, r.y + r.height * 0.45f, r.width * 0.2f, r.height * 0.2f};
    };
    // The box around the stars, just below them.
    Color box = Mean(img, {stars[1].x, stars[1].y + stars[1].height * 1.15f, stars[1].width, 6});
    Color lit = Mean(img, middle(stars[0]));
    EXPECT_GT(lit.r, 0.85f) << "lit: gold";
    EXPECT_GT(lit.g, 0.6f);
    EXPECT_LT(lit.b, 0.45f) << "lit: gold, not white (" << lit.r << ", " << lit.g << ", " << lit.b << ")";
    for (int i : {1, 2}) {
        Color unlit = Mean(img, middle(stars[size_t(i)]));
        // The same blue limit as for the lit star, from the other side, so no colour can pass as
        // both.
        EXPECT_GT(unlit.b, 0.45f) << "unlit star " << i << " is not gold";
        EXPECT_LT(Luma(unlit), Luma(box) - 0.08f) << "unlit star " << i << " shows against the box";
        EXPECT_GT(Luma(unlit), 0.4f) << "unlit star " << i << " is dim, not black";
    }
}
