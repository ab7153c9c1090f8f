/*
 * Measures how long the renderer takes for a fixed, busy gallery scene. The scene object creates
 * its materials, textures and list of static props once, then submits a whole frame for a given
 * time, adding figures, particles, decals and UI to the props. The runner opens a real window,
 * draws a few untimed frames, times the following ones and reduces the times to percentiles and a
 * mean. Animation depends only on the time passed in, not on the clock, so runs with the same
 * frame count submit the same sequence of scene times.
 */
#include "platform/render/render_bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/base/log.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"

namespace engine {

// What the scene keeps between frames. The renderer is held by reference, so it must outlive the
// scene.
struct BenchScene::Impl {
    RenderDevice& r;
    std::vector<MaterialHandle> materials;
    MaterialHandle floor, wall, canvas, glass;
    TextureHandle canvasTex;
    FontHandle font;
    struct Prop {
        MeshHandle mesh;
        MaterialHandle material;
        Mat4 model;
        Color tint;
    };
    std::vector<Prop> props;
    explicit Impl(RenderDevice& renderer) : r(renderer) {}
};

BenchScene::BenchScene(RenderDevice& renderer) : impl_(new Impl(renderer)) {
    Impl& s = *impl_;
    RenderDevice& r = s.r;
    const Color palette[] = {{0.98f, 0.72f, 0.7f},  {0.7f, 0.85f, 0.98f},  {0.75f, 0.93f, 0.78f}, {0.99f, 0.9f, 0.62f},
                             {0.85f, 0.76f, 0.96f}, {0.98f, 0.82f, 0.62f}, {0.9f, 0.9f, 0.92f},   {0.6f, 0.75f, 0.9f}};
    // The props below use entries 3 and 7 directly, so the palette needs at least eight colours;
    // the other uses wrap around its size.
    for (const Color& c : palette) s.materials.push_back(r.CreateMaterial({c}));
    s.floor = r.CreateMaterial({{0.93f, 0.87f, 0.8f}});
    s.wall = r.CreateMaterial({{0.97f, 0.95f, 0.92f}});
    TextureDef canvas;
    canvas.width = canvas.height = 128;
    canvas.pixels.resize(128 * 128 * 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = &canvas.pixels[size_t(y * 128 + x) * 4];
            // Offsets and amplitudes keep each channel within a byte, so the casts do not
            // overflow: red 20..220, green 70..230, blue 140..240.
            p[0] = uint8_t(120 + 100 * std::sin(x * 0.08f));
            p[1] = uint8_t(150 + 80 * std::cos(y * 0.06f));
            p[2] = uint8_t(190 + 50 * std::sin((x + y) * 0.05f));
            p[3] = 255;
        }
    s.canvasTex = r.CreateTexture(canvas);
    MaterialDef cm;
    cm.texture = s.canvasTex;
    s.canvas = r.CreateMaterial(cm);
    MaterialDef glass;
    glass.baseColor = {0.7f, 0.85f, 1.0f, 0.35f};
    glass.transparent = true;
    s.glass = r.CreateMaterial(glass);
    s.font = r.LoadFont(DefaultFontPaths(true));

    MeshHandle box = r.PrimitiveMesh(Primitive::Box), cyl = r.PrimitiveMesh(Primitive::Cylinder),
               sph = r.PrimitiveMesh(Primitive::Sphere), cap = r.PrimitiveMesh(Primitive::Capsule),
               cone = r.PrimitiveMesh(Primitive::Cone), plane = r.PrimitiveMesh(Primitive::Plane);
    // Records a prop with its matrix worked out once, as props do not move between frames. In all
    // 296 are added: 4 for floor and walls, 32 for paintings, 240 for pedestals, 12 benches and 8
    // glass boxes.
    auto add = [&](MeshHandle m, MaterialHandle mat, Vec3 p, Vec3 scale, float yaw = 0, Color tint = Color::White()) {
        s.props.push_back({m, mat, Mat4::TRS(p, Quat::Euler(0, yaw, 0), scale), tint});
    };
    add(plane, s.floor, {0, 0, 0}, {24, 1, 40});
    add(box, s.wall, {0, 2, 20}, {24, 4, 0.3f});
    add(box, s.wall, {-12, 2, 0}, {0.3f, 4, 40});
    add(box, s.wall, {12, 2, 0}, {0.3f, 4, 40});
    // Paintings along the walls, pedestals with sculptures, benches and rope posts.
    for (int i = 0; i < 16; ++i) {
        float z = -17 + float(i % 8) * 4.8f;
        // The first eight paintings hang on the left wall and the rest on the right. The canvas
        // offset below changes sign with the side, so that it faces the room.
        float x = i < 8 ? -11.8f : 11.8f;
        add(box, s.materials[size_t(i) % s.materials.size()], {x, 1.8f, z}, {0.12f, 1.5f, 2.0f});
        add(box, s.canvas, {x + (i < 8 ? 0.08f : -0.08f), 1.8f, z}, {0.02f, 1.3f, 1.8f});
    }
    for (int i = 0; i < 48; ++i) {
        // Six columns by eight rows: x runs from -8 to 8 and z from -15 to 14.4.
        float x = -8 + float(i % 6) * 3.2f, z = -15 + float(i / 6) * 4.2f;
        MaterialHandle m = s.materials[size_t(i) % s.materials.size()];
        add(box, s.wall, {x, 0.45f, z}, {0.8f, 0.9f, 0.8f});
        MeshHandle top = (i % 4 == 0) ? sph : (i % 4 == 1) ? cone : (i % 4 == 2) ? cap : cyl;
        add(top, m, {x, 1.3f, z}, {0.6f, 0.6f, 0.6f}, float(i) * 20);
        add(box, m, {x, 0.92f, z}, {0.9f, 0.05f, 0.9f});
        add(cyl, s.materials[3], {x + 0.9f, 0.5f, z + 0.9f}, {0.08f, 1.0f, 0.08f});
        add(sph, s.materials[3], {x + 0.9f, 1.02f, z + 0.9f}, {0.14f, 0.14f, 0.14f});
    }
    for (int i = 0; i < 12; ++i)
        add(box, s.materials[7], {-6 + float(i % 3) * 6, 0.25f, -12 + float(i / 3) * 8}, {2, 0.12f, 0.6f});
    for (int i = 0; i < 8; ++i) add(box, s.glass, {-6 + float(i % 4) * 4, 1.3f, 14 + float(i / 4) * 2}, {1, 1, 1});
}

BenchScene::~BenchScene() { delete impl_; }

// Submits one complete frame for time t in seconds, with every draw between BeginFrame and
// EndFrame. It keeps no state of its own from one call to the next.
void BenchScene::Submit(float t) {
    Impl& s = *impl_;
    RenderDevice& r = s.r;
    FrameDef f;
    f.camera.position = {0, 15, -22};
    f.camera.rotation = Quat::Euler(38, 0, 0);
    f.camera.fovY = 55;
    f.camera.farZ = 120;
    r.BeginFrame(f);
    for (const auto& p : s.props) r.DrawMesh(p.mesh, p.material, p.model, p.tint);

    FigureStyle visitor, guard;
    guard.body = {0.3f, 0.38f, 0.6f};
    guard.hat = FigureHat::GuardHat;
    for (int i = 0; i < 60; ++i) {
        float a = float(i) * 0.7f + t * 0.3f;
        Vec3 pos{std::sin(a) * (3 + float(i % 7)), 0, std::cos(a * 0.7f) * (4 + float(i % 9)) + 2};
        FigurePose pose;
        // The order of the tests matters: 0 and 55 are multiples of both 5 and 11 and go to
        // watching. That makes 12 watching figures, 4 punching (11, 22, 33, 44) and 44 walking or
        // standing.
        if (i % 5 == 0) pose = PoseWatching(i, t * 0.3f);
        else if (i % 11 == 0) pose = PosePunch(t * 1.5f);
        else pose = PoseLocomotion(float(i % 3) * 0.5f, t * 1.2f + float(i) * 0.13f);
        visitor.body = Color{0.5f + 0.4f * std::sin(float(i)), 0.6f, 0.8f - 0.3f * std::cos(float(i))};
        // The factor 57 is about 180 / pi, turning the path angle from radians into degrees.
        r.DrawFigure(i % 6 == 0 ? guard : visitor, pose, Mat4::TRS(pos, Quat::Euler(0, a * 57.0f, 0), Vec3::One()));
        if (i % 10 == 0) r.DrawEmoji(EmojiFace(i / 10 % int(EmojiFace::Count)), pos + Vec3{0, 2.2f, 0}, 0.6f);
    }
    for (int i = 0; i < 300; ++i) {
        Billboard b;
        float a = float(i) * 2.4f;
        // Each particle loops once a second with its own offset: particle 10 at t = 0.8 has 1.17,
        // so its life is 0.17. Alpha reaches zero as life nears 1, which hides the jump back to
        // the bottom.
        float life = std::fmod(t + float(i) * 0.037f, 1.0f);
        b.position = {std::sin(a) * 6, 0.3f + life * 2.5f, std::cos(a) * 6 + 2};
        b.size = Vec2{0.25f, 0.25f} * (1 + life);
        b.color = {1, 0.55f + 0.4f * std::sin(a), 0.6f, 1 - life};
        r.DrawBillboard(b);
    }
    for (int i = 0; i < 10; ++i) {
        DecalDraw d;
        // Raised slightly above the floor at y = 0, so the two surfaces do not compete at the same
        // depth.
        d.position = {-8 + float(i) * 1.7f, 0.001f, -4};
        d.size = {1.2f, 1.2f};
        d.rotation = float(i) * 37;
        d.color = {0.95f, 0.3f + 0.05f * float(i), 0.5f, 0.9f};
        r.DrawDecal(d);
    }
    PixelSize vp = r.ViewportSize();
    // UI sizes are written for a width of 1080 and scaled by k, which is 0.5 at 540. Items near
    // the bottom are measured up from H, so they stay there at any aspect ratio.
    float W = float(vp.width), H = float(vp.height), k = W / 1080.0f;
    r.DrawUiQuad({20 * k, 20 * k, 300 * k, 90 * k}, {}, {0, 0, 1, 1}, {0, 0, 0, 0.35f});
    r.DrawText(s.font, "$ 1250K", {40 * k, 65 * k}, 56 * k, Color::White(), TextAlign::Left);
    r.DrawText(s.font, "LEVEL 7", {W * 0.5f, 60 * k}, 64 * k, {1, 0.95f, 0.7f}, TextAlign::Top);
    UiFillDraw radial{FillType::Radial, std::fmod(t, 1.0f), 2, true};
    r.DrawUiQuad({W - 200 * k, 30 * k, 160 * k, 160 * k}, r.CircleTexture(), {0, 0, 1, 1}, {1, 0.8f, 0.3f}, radial);
    for (int i = 0; i < 20; ++i)
        r.DrawUiQuad({40 * k + float(i) * 48 * k, H - 120 * k, 40 * k, 40 * k}, r.CircleTexture(), {0, 0, 1, 1},
                     {1, 1, 1, 0.8f});
    r.DrawUiQuad({W * 0.5f - 150 * k, H - 420 * k, 300 * k, 300 * k}, r.RingTexture(), {0, 0, 1, 1}, {1, 1, 1, 0.5f});
    r.DrawUiQuad({W * 0.5f - 60 * k, H - 330 * k, 120 * k, 120 * k}, r.CircleTexture(), {0, 0, 1, 1}, {1, 1, 1, 0.9f});
    r.DrawText(s.font, "TAP TO START", {W * 0.5f, H * 0.7f}, 72 * k, Color::White(), TextAlign::Center);
    r.EndFrame();
}

// Reads the peak resident memory of the whole process so far, in kB, not just that of the bench.
// atol skips the blanks after the six-character label and stops at the unit. Gives 0 where the
// file or the entry does not exist.
static long PeakRssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

std::string RenderBenchResult::Summary() const {
    if (!ok) return "render bench failed: " + error;
    char buf[400];
    // snprintf cuts the text off at the buffer's end, so a long renderer name can shorten the
    // report but not overrun it.
    std::snprintf(buf, sizeof(buf),
                  "render bench: %d frames at %dx%d on %s: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, mean %.2f ms; "
                  "%d mesh draws in %d batches, %d GL draw calls; peak RSS %ld MB",
                  frames, width, height, glRenderer.c_str(), p50, p95, p99, mean, stats.meshDraws, stats.meshBatches,
                  stats.drawCalls, peakRssKb / 1024);
    return buf;
}

RenderBenchResult RunRenderBench(int frames, int width, int height) {
    RenderBenchResult out;
    // At least one frame is needed: the percentiles index size() - 1 and the mean divides by the
    // number of samples.
    out.frames = std::max(1, frames);
    Window window;
    WindowDef wd;
    wd.title = "Gallery Havoc bench";
    wd.width = width;
    wd.height = height;
    wd.mode = WindowMode::Real;
    wd.resizable = false;
    wd.highDpi = false;
    if (!window.Open(wd)) {
        out.error = window.Error();
        return out;
    }
    // Declared after the window and before the scene, so destruction runs scene, renderer, window,
    // each going before what it refers to.
    RenderDevice renderer;
    if (!renderer.Init(&window)) {
        out.error = renderer.Error();
        return out;
    }
    out.glRenderer = window.Gl().renderer;
    // The reported size is the real drawable area, which may differ from the size asked for.
    PixelSize d = window.DrawableSize();
    out.width = d.width;
    out.height = d.height;
    BenchScene scene(renderer);
    const float dt = 1.0f / 90.0f;
    for (int i = 0; i < 5; ++i) {  // warm-up: shader compiles, font bakes, buffer growth
        window.PollEvents();
        scene.Submit(float(i) * dt);
        window.SwapBuffers();
    }
    std::vector<double> ms;
    ms.reserve(size_t(out.frames));
    for (int i = 0; i < out.frames; ++i) {
        // The time covers event polling, submission and the buffer swap, so any wait inside the
        // swap counts as well.
        auto t0 = std::chrono::steady_clock::now();
        window.PollEvents();
        // Continues from the five warm-up frames, so the animation does not jump back when timing
        // starts.
        scene.Submit(float(i + 5) * dt);
        window.SwapBuffers();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // These counts describe the last frame alone, while the times cover all the measured ones.
    out.stats = renderer.LastFrameStats();
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) {
        // Picks the nearest sample without interpolating. With 100 frames, p95 is 0.95 * 99 + 0.5
        // = 94.55, so index 94, the 95th smallest.
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5))];
    };
    out.p50 = pct(0.5);
    out.p95 = pct(0.95);
    out.p99 = pct(0.99);
    double sum = 0;
    for (double v : ms) sum += v;
    out.mean = sum / double(ms.size());
    out.peakRssKb = PeakRssKb();
    out.ok = true;
    return out;
}

}  // namespace engine
