// A small painter over a float canvas: flat and graded fills, anti-aliased discs, boxes and
// silhouettes, value noise for brush texture. Every random choice comes from the picture's own
// seed, so a picture is the same on every run and the game's shared random stream is untouched.
#include "platform/render/procedural_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace engine {
namespace {

// A 32-bit xorshift stream. Painters take their choices from it in a fixed sequence, so adding,
// removing or reordering a draw changes every later choice for the same seed.
struct Rng {
    uint32_t s;
    // Seeds next to each other must give unrelated pictures: mix the seed thoroughly first.
    explicit Rng(uint32_t seed) : s(Mix32(seed * 0x9E3779B9u + 0x7F4A7C15u)) {
        // Xorshift maps zero to zero, so a zero state would return 0 for ever. Both the
        // multiply-add and Mix32 are one-to-one, so exactly one seed lands here.
        if (s == 0) s = 0x6D2B79F5u;
    }
    static uint32_t Mix32(uint32_t h) {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h;
    }
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Keeps the low 24 bits, which a float holds exactly, so both 0 and 1 can come out and R(a, b)
    // can return b itself.
    float F() { return float(Next() & 0xFFFFFF) / float(0xFFFFFF); }
    float R(float a, float b) { return a + (b - a) * F(); }
    // Result is 0..n-1. An n below 1 counts as 1 and gives 0, but still uses up a draw.
    int I(int n) { return int(Next() % uint32_t(std::max(1, n))); }
};

Color Hsv(float h, float s, float v) {
    // Hue is a turn of the colour wheel and wraps, so callers may add offsets freely: 1.2 becomes
    // 0.2 and -0.1 becomes 0.9.
    h = h - std::floor(h);
    // c is the strongest channel above the grey floor m, and x the second one, rising and falling
    // within each pair of sectors. For (0.58, 0.5, 0.95): c = 0.475, h * 6 = 3.48, x = 0.247, m =
    // 0.475, sector 3, giving about (0.475, 0.722, 0.95).
    float c = v * s, x = c * (1 - std::fabs(std::fmod(h * 6, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    switch (int(h * 6) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return {r + m, g + m, b + m, 1};
}

// The clamp means a weight outside 0..1 gives one of the two colours instead of overshooting.
Color Mix(Color a, Color b, float t) { return Lerp(a, b, Clamp01(t)); }

// Smooth value noise in 0..1 over a lattice of `cell` pixels.
struct Noise {
    uint32_t seed;
    // Depends only on the lattice point and the seed, so neighbouring cells agree on their shared
    // corners. Negative coordinates wrap in the unsigned cast, which is well defined.
    float Hash(int x, int y) const {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    }
    float At(float x, float y, float cell) const {
        float fx = x / cell, fy = y / cell;
        // Floor, not truncation, so that tx and ty stay in 0..1 left of and above the origin too.
        int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        float tx = fx - float(ix), ty = fy - float(iy);
        // Smoothstep flattens the blend at the lattice lines, which hides the grid. With cell = 6,
        // x = 7.5 gives fx = 1.25, tx = 0.25, eased to about 0.156.
        tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
        float a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
        return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
    }
};

// An opaque picture held as float colours, row by row from the top, with y growing downward.
// Shapes blend over what is already there, so the order of calls is the stacking order.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), Color{1, 1, 1, 1}) {}
    int w() const { return w_; }
    int h() const { return h_; }
    // No range check: the caller keeps x in 0..w-1 and y in 0..h-1.
    Color& at(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }

    // Coverage-weighted painting: `shape(x, y)` gives a signed distance in pixels (< 0 inside).
    void Shape(const std::function<float(float, float)>& dist, Color c, float alpha = 1) {
        // Every shape tests every pixel of the canvas, so the cost of a picture is its area times
        // the number of shapes, however small they are.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Sampled at the pixel's centre, hence the half. A box edge on a whole coordinate
                // is therefore sharp: with x0 = 4, pixel 4 gets -0.5 (full cover) and pixel 3 gets
                // 0.5 (none).
                float d = dist(float(x) + 0.5f, float(y) + 0.5f);
                if (d >= 0.5f) continue;
                // The edge fades over one pixel: a distance of 0 gives half cover, -0.5 or less
                // gives full cover. The distance only has to be right near the outline, and its
                // slope there sets how soft the edge looks.
                float cover = Clamp01(0.5f - d) * alpha;
                at(x, y) = Mix(at(x, y), c, cover);
            }
    }
    void Fill(Color c) { std::fill(px_.begin(), px_.end(), c); }
    void VGradient(Color top, Color bottom, float y0 = 0, float y1 = -1) {
        // A negative y1, the default, means down to the bottom row.
        if (y1 < 0) y1 = float(h_);
        for (int y = 0; y < h_; ++y) {
            // The range is half open, so two gradients that share a boundary meet without a gap or
            // an overlap.
            if (float(y) < y0 || float(y) >= y1) continue;
            // The floor of 1 avoids dividing by zero for an empty or very thin range.
            Color c = Mix(top, bottom, (float(y) - y0) / std::max(1.0f, y1 - y0));
            for (int x = 0; x < w_; ++x) at(x, y) = c;
        }
    }
    void Disc(float cx, float cy, float r, Color c, float alpha = 1) {
        Shape([=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, c, alpha);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Color c, float alpha = 1) {
        // Approximates the distance by scaling the normalised radius with the shorter half-axis.
        // It is exact along that axis and grows more slowly along the longer one: with rx = 20 and
        // ry = 10, one pixel past the long end reads 0.5, not 1. Both radii must be non-zero.
        Shape([=](float x, float y) { return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * std::min(rx, ry); }, c,
              alpha);
    }
    void Box(float x0, float y0, float x1, float y1, Color c, float alpha = 1) {
        // The largest of the four edge distances is negative only when the point is inside all
        // four edges; taking the maximum also keeps the corners square.
        Shape([=](float x, float y) { return std::max({x0 - x, x - x1, y0 - y, y - y1}); }, c, alpha);
    }
    // Everything below the curve y = top(x).
    void Below(const std::function<float(float)>& top, Color c) {
        // Measures vertically, not perpendicular to the curve. Capturing `top` by reference is
        // fine because Shape finishes before this call returns.
        Shape([&](float x, float y) { return top(x) - y; }, c);
    }
    void Line(float ax, float ay, float bx, float by, float width, Color c) {
        Shape(
            [=](float x, float y) {
                float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
                // t is the nearest point along the segment; clamping it gives round ends. The tiny
                // floor keeps a zero-length line from dividing by zero, so it paints a dot.
                float t = std::clamp((px * dx + py * dy) / std::max(1e-6f, dx * dx + dy * dy), 0.0f, 1.0f);
                return std::hypot(px - dx * t, py - dy * t) - width * 0.5f;
            },
            c);
    }
    // Brush texture: light and dark blotches, so flat fills read as paint.
    void Texture(uint32_t seed, float amount, float cell) {
        Noise n{seed};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // A coarse and a finer layer of noise; the weights add up to 1, so v stays in
                // 0..1.
                float v = n.At(float(x), float(y), cell) * 0.65f + n.At(float(x), float(y), cell * 0.35f) * 0.35f;
                // Maps noise to a brightness factor around 1: amount = 0.12 gives 0.88 to 1.12. It
                // scales the colours already painted, so painters call this after their last
                // shape.
                float k = 1 + (v - 0.5f) * 2 * amount;
                Color& p = at(x, y);
                p = {Clamp01(p.r * k), Clamp01(p.g * k), Clamp01(p.b * k), 1};
            }
    }
    TextureDef Finish() const {
        TextureDef t;
        t.width = w_;
        t.height = h_;
        t.pixels.resize(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            t.pixels[i * 4] = uint8_t(std::lround(Clamp01(px_[i].r) * 255));
            t.pixels[i * 4 + 1] = uint8_t(std::lround(Clamp01(px_[i].g) * 255));
            t.pixels[i * 4 + 2] = uint8_t(std::lround(Clamp01(px_[i].b) * 255));
            // Alpha is written as opaque here, whatever blending did to the canvas's own alpha.
            t.pixels[i * 4 + 3] = 255;
        }
        return t;
    }

private:
    int w_, h_;
    std::vector<Color> px_;
};

// Rolling hills: a sum of sines, between y0 (top) and y1.
std::function<float(float)> Hills(Rng& r, float y, float amp, float width) {
    // f1 gives 1 to 2.5 waves across the width and f2 gives 3 to 6. These are separate
    // declarators, so the four draws happen in this order.
    float f1 = r.R(1.0f, 2.5f) * 2 * kPi / width, f2 = r.R(3, 6) * 2 * kPi / width, p1 = r.R(0, 6), p2 = r.R(0, 6);
    // The two weights add up to 1, so the curve stays within amp above and below y. The lambda
    // copies its numbers and does not hold on to the Rng.
    return [=](float x) { return y + amp * (0.65f * std::sin(x * f1 + p1) + 0.35f * std::sin(x * f2 + p2)); };
}

void PaintLandscape(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    float hue = r.R(0, 1);
    bool evening = r.F() < 0.4f;
    Color skyTop = evening ? Hsv(0.62f + r.R(-0.05f, 0.05f), 0.55f, 0.55f) : Hsv(0.58f, 0.5f, 0.95f);
    Color skyLow = evening ? Hsv(0.06f, 0.6f, 1.0f) : Hsv(0.55f, 0.2f, 1.0f);
    // The sky runs down to 0.65 h although the first hills start higher: their edge can dip to 0.5
    // h + 0.08 h = 0.58 h, so no bare white canvas shows between them.
    c.VGradient(skyTop, skyLow, 0, h * 0.65f);
    c.Disc(r.R(0.2f, 0.8f) * w, r.R(0.15f, 0.35f) * h, h * r.R(0.07f, 0.11f),
           evening ? Hsv(0.08f, 0.7f, 1) : Hsv(0.14f, 0.35f, 1));
    // Clouds.
    for (int i = 0; i < 3; ++i) {
        // Each cloud is three overlapping puffs 1.2 s apart, with the middle one raised by 0.4 s.
        float cx = r.R(0, 1) * w, cy = r.R(0.08f, 0.3f) * h, s = h * r.R(0.05f, 0.09f);
        for (int k = 0; k < 3; ++k)
            c.Ellipse(cx + (float(k) - 1) * s * 1.2f, cy + (k == 1 ? -s * 0.4f : 0), s * 1.1f, s * 0.7f,
                      Color{1, 1, 1, 1}, 0.85f);
    }
    float g = hue;
    // Back to front: each layer starts lower, is darker and more saturated, and has a flatter
    // outline, so it covers the foot of the one behind.
    for (int layer = 0; layer < 3; ++layer) {
        float y = h * (0.5f + 0.13f * float(layer));
        Color col =
            Hsv(0.22f + g * 0.15f + 0.03f * float(layer), 0.45f + 0.12f * float(layer), 0.75f - 0.14f * float(layer));
        // Fading the farthest hills toward the horizon colour makes them look distant.
        if (layer == 0) col = Mix(col, skyLow, 0.45f);
        c.Below(Hills(r, y, h * (0.08f - 0.02f * float(layer)), w), col);
    }
    // A few trees: trunk and a round crown.
    int trees = 2 + r.I(4);
    for (int i = 0; i < trees; ++i) {
        // `base` is the foot of the tree. The trunk reaches 1.4 s up and the crown, centred 1.6 s
        // up with radius s, is painted after it and hides its top.
        float x = r.R(0.05f, 0.95f) * w, base = h * r.R(0.74f, 0.92f), s = h * r.R(0.05f, 0.09f);
        c.Box(x - s * 0.12f, base - s * 1.4f, x + s * 0.12f, base, Hsv(0.07f, 0.6f, 0.35f));
        c.Disc(x, base - s * 1.6f, s, Hsv(0.28f + r.R(-0.05f, 0.05f), 0.6f, 0.45f));
    }
    c.Texture(r.Next(), 0.12f, 6);
}

void PaintSeascape(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    // Sky, sea, sun, waves and boat are all placed from this one value, so they move together.
    float horizon = h * r.R(0.42f, 0.55f);
    c.VGradient(Hsv(0.58f, 0.45f, 0.9f), Hsv(0.1f, 0.25f, 1.0f), 0, horizon);
    c.VGradient(Hsv(0.55f, 0.6f, 0.75f), Hsv(0.6f, 0.75f, 0.4f), horizon, h);
    c.Disc(r.R(0.15f, 0.85f) * w, horizon - h * 0.12f, h * 0.08f, Hsv(0.12f, 0.5f, 1));
    Noise n{r.Next()};
    // Waves: short light strokes, denser toward the front.
    for (int i = 0; i < 40; ++i) {
        // A power below 1 pushes the strokes toward the bottom: a draw of 0.5 becomes about 0.62
        // of the way down the water.
        float y = horizon + (h - horizon) * std::pow(r.F(), 0.7f);
        // `len` is half a stroke: 0.03 w at the horizon, growing to 0.12 w at the bottom edge.
        float x = r.F() * w, len = w * 0.03f * (1 + 3 * (y - horizon) / (h - horizon));
        c.Line(x - len, y, x + len, y - len * 0.15f, 1.2f, Color{0.9f, 0.95f, 1, 1});
    }
    (void)n;
    // A sailing boat.
    float bx = r.R(0.25f, 0.75f) * w, by = horizon + (h - horizon) * r.R(0.25f, 0.5f), s = h * 0.12f;
    c.Shape(
        [=](float x, float y) {
            float t = (x - bx) / (s * 1.2f);
            // The hull lies between the deck at y = by and the keel 0.25 s lower. Its outline
            // narrows on the way down, from a half-length of 1.2 s at the deck to 0.7 of that at
            // the keel.
            return std::max({y - (by + s * 0.25f), by - y, std::fabs(t) - 1 + (y - by) / (s * 0.25f) * 0.3f});
        },
        Hsv(0.02f, 0.6f, 0.5f));
    c.Shape(
        [=](float x, float y) {
            // A triangle to the right of the mast, with its foot one pixel above the deck. Its
            // slanted edge starts 0.9 s out and moves in by 0.8 per unit of height, meeting the
            // mast 1.125 s up, below the 1.3 s limit and the mast's top at 1.35 s.
            return std::max({bx - x, x - (bx + s * 0.9f) + (by - y) * 0.8f, y - by + 1, by - s * 1.3f - y});
        },
        Color{0.98f, 0.97f, 0.92f, 1});
    c.Line(bx, by, bx, by - s * 1.35f, 1.5f, Hsv(0.07f, 0.5f, 0.3f));
    c.Texture(r.Next(), 0.1f, 5);
}

void PaintPortrait(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    Color back = Hsv(r.R(0, 1), r.R(0.3f, 0.6f), r.R(0.35f, 0.6f));
    c.Fill(back);
    c.Disc(w * 0.5f, h * 0.45f, h * 0.5f, Mix(back, Color{1, 1, 1, 1}, 0.2f), 0.5f);
    Color skin = Mix(Hsv(0.07f, 0.45f, 0.95f), Hsv(0.06f, 0.6f, 0.45f), r.F() * 0.8f);
    Color cloth = Hsv(r.R(0, 1), 0.6f, 0.45f);
    // About three in ten portraits get light hair; the others stay within 0.4 of the dark end. The
    // dark branch takes a second draw, which shifts all later ones.
    Color hair = Mix(Hsv(0.08f, 0.7f, 0.2f), Hsv(0.12f, 0.6f, 0.9f), r.F() < 0.3f ? 0.8f : r.F() * 0.4f);
    // The whole figure hangs on cx, so the random shift moves it as one piece.
    float cx = w * 0.5f + r.R(-0.06f, 0.06f) * w;
    // The order from here matters: the neck overlaps the shoulders, the face covers the neck's top
    // and most of the back hair, and the fringe covers the forehead down to 0.29 h, clear of the
    // eyes at 0.35 h.
    c.Ellipse(cx, h * 1.02f, w * 0.3f, h * 0.38f, cloth);                                           // shoulders
    c.Box(cx - h * 0.06f, h * 0.5f, cx + h * 0.06f, h * 0.7f, Mix(skin, Color{0, 0, 0, 1}, 0.1f));  // neck
    c.Ellipse(cx, h * 0.26f, h * 0.2f, h * 0.2f, hair);                                             // hair behind
    c.Ellipse(cx, h * 0.36f, h * 0.15f, h * 0.19f, skin);                                           // face
    c.Ellipse(cx, h * 0.2f, h * 0.17f, h * 0.09f, hair);                                            // fringe
    for (float s : {-1.0f, 1.0f}) c.Disc(cx + s * h * 0.055f, h * 0.35f, h * 0.017f, Color{0.15f, 0.1f, 0.1f, 1});
    c.Ellipse(cx, h * 0.46f, h * 0.04f, h * 0.012f, Hsv(0.98f, 0.5f, 0.6f));  // mouth
    c.Texture(r.Next(), 0.1f, 5);
}

void PaintStillLife(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    c.VGradient(Hsv(r.R(0.05f, 0.15f), 0.4f, 0.45f), Hsv(0.08f, 0.45f, 0.3f), 0, h * 0.62f);
    // The table begins exactly where the wall ends; the vase's body reaches down to 0.69 h, so it
    // stands on the table instead of at its edge.
    c.VGradient(Hsv(0.07f, 0.55f, 0.55f), Hsv(0.06f, 0.6f, 0.35f), h * 0.62f, h);
    float vx = w * r.R(0.3f, 0.45f);
    Color vase = Hsv(r.R(0, 1), 0.55f, 0.7f);
    c.Ellipse(vx, h * 0.55f, h * 0.13f, h * 0.14f, vase);
    c.Box(vx - h * 0.05f, h * 0.3f, vx + h * 0.05f, h * 0.45f, vase);
    // Flowers above the vase.
    for (int i = 0; i < 5; ++i) {
        float fx = vx + r.R(-0.12f, 0.12f) * h, fy = h * r.R(0.12f, 0.28f);
        // Stems start inside the neck, whose rim is at 0.3 h, and each flower head is painted
        // after its stem to cover the end.
        c.Line(vx, h * 0.32f, fx, fy, 1.2f, Hsv(0.3f, 0.6f, 0.4f));
        c.Disc(fx, fy, h * 0.045f, Hsv(r.R(0, 1), 0.65f, 0.95f));
        c.Disc(fx, fy, h * 0.015f, Hsv(0.14f, 0.8f, 1));
    }
    // Fruit on the table.
    for (int i = 0; i < 3; ++i)
        c.Disc(w * r.R(0.6f, 0.85f), h * r.R(0.7f, 0.78f), h * r.R(0.05f, 0.08f), Hsv(r.R(0.0f, 0.15f), 0.75f, 0.85f));
    c.Texture(r.Next(), 0.12f, 5);
}

void PaintColourFields(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    float hue = r.R(0, 1);
    c.Fill(Hsv(hue, 0.6f, 0.45f));
    int fields = 2 + r.I(2);
    float y = h * 0.08f;
    for (int i = 0; i < fields; ++i) {
        // Divides what the margins and gaps leave. Two fields get (0.84 - 0.05) / 2 = 0.395 h
        // each, three get about 0.247 h, and either way the last one ends at 0.92 h.
        float fh = (h * 0.84f - h * 0.05f * float(fields - 1)) / float(fields);
        // Every second field is moved half a turn round the colour wheel, so neighbours contrast.
        Color col = Hsv(hue + r.R(-0.15f, 0.15f) + (i % 2 ? 0.5f : 0), r.R(0.5f, 0.8f), r.R(0.6f, 0.95f));
        // Soft, brushed edges.
        Noise n{r.Next()};
        float y0 = y, y1 = y + fh;
        c.Shape(
            [&](float px, float py) {
                // Shifts the edge by up to 1.5 pixels in or out. The noise has its own seed for
                // each field, so their edges differ.
                float wob = (n.At(px, py, 4) - 0.5f) * 3;
                return std::max({w * 0.08f - px, px - w * 0.92f, y0 - py, py - y1}) + wob;
            },
            col, 0.92f);
        y += fh + h * 0.05f;
    }
    c.Texture(r.Next(), 0.08f, 7);
}

void PaintGrid(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    c.Fill(Color{0.95f, 0.94f, 0.9f, 1});
    const Color primaries[] = {Hsv(0.0f, 0.85f, 0.85f), Hsv(0.62f, 0.8f, 0.65f), Hsv(0.14f, 0.85f, 0.98f),
                               Color{0.1f, 0.1f, 0.12f, 1}};
    // Split the picture into boxes, then paint some of them.
    struct B {
        float x0, y0, x1, y1;
    };
    std::vector<B> boxes{{0, 0, w, h}};
    // Each pass replaces one box with its two halves, so six passes leave seven boxes that still
    // tile the canvas exactly.
    for (int i = 0; i < 6; ++i) {
        size_t k = size_t(r.I(int(boxes.size())));
        // A copy, because the erase and push_back below would invalidate a reference into the
        // vector.
        B b = boxes[k];
        // Usually cuts across the longer side, which keeps the boxes from becoming long strips.
        bool vertical = (b.x1 - b.x0) > (b.y1 - b.y0) ? r.F() < 0.75f : r.F() < 0.25f;
        // Keeping the cut away from the ends avoids slivers: a box 100 wide is split at 30 to 70.
        float t = r.R(0.3f, 0.7f);
        boxes.erase(boxes.begin() + long(k));
        if (vertical) {
            float x = b.x0 + (b.x1 - b.x0) * t;
            boxes.push_back({b.x0, b.y0, x, b.y1});
            boxes.push_back({x, b.y0, b.x1, b.y1});
        } else {
            float y = b.y0 + (b.y1 - b.y0) * t;
            boxes.push_back({b.x0, b.y0, b.x1, y});
            boxes.push_back({b.x0, y, b.x1, b.y1});
        }
    }
    for (const B& b : boxes)
        if (r.F() < 0.45f) c.Box(b.x0, b.y0, b.x1, b.y1, primaries[r.I(4)]);
    float line = std::max(1.5f, h * 0.025f);
    // A separate pass after all the fills, so that no fill covers a line. Only top and left edges
    // are drawn: a box's right and bottom edges inside the picture are the left and top edges of
    // its neighbours.
    for (const B& b : boxes) {
        c.Box(b.x0 - line * 0.5f, b.y0 - line * 0.5f, b.x1 + line * 0.5f, b.y0 + line * 0.5f,
              Color{0.08f, 0.08f, 0.1f, 1});
        c.Box(b.x0 - line * 0.5f, b.y0 - line * 0.5f, b.x0 + line * 0.5f, b.y1 + line * 0.5f,
              Color{0.08f, 0.08f, 0.1f, 1});
    }
    c.Texture(r.Next(), 0.05f, 8);
}

void PaintCircles(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    float hue = r.R(0, 1);
    c.VGradient(Hsv(hue, 0.25f, 0.95f), Hsv(hue + 0.1f, 0.35f, 0.8f));
    int n = 5 + r.I(5);
    for (int i = 0; i < n; ++i) {
        float cx = r.F() * w, cy = r.F() * h, rad = h * r.R(0.08f, 0.28f);
        // The offset of 0.2 to 0.8 of a turn keeps the discs away from the background's hue.
        Color col = Hsv(hue + r.R(0.2f, 0.8f), r.R(0.5f, 0.9f), r.R(0.5f, 0.95f));
        c.Disc(cx, cy, rad, col, 0.9f);
        if (r.F() < 0.6f) c.Disc(cx, cy, rad * 0.55f, Hsv(hue + r.R(0, 1), 0.7f, 0.9f), 0.9f);
        if (r.F() < 0.4f) c.Disc(cx, cy, rad * 0.2f, Color{0.1f, 0.1f, 0.12f, 1});
    }
    for (int i = 0; i < 4; ++i) c.Line(r.F() * w, r.F() * h, r.F() * w, r.F() * h, 1.3f, Color{0.1f, 0.1f, 0.12f, 1});
    c.Texture(r.Next(), 0.06f, 6);
}

void PaintNight(Canvas& c, Rng& r) {
    float w = float(c.w()), h = float(c.h());
    c.VGradient(Hsv(0.63f, 0.7f, 0.3f), Hsv(0.6f, 0.6f, 0.55f));
    // Swirling strokes across the sky.
    for (int i = 0; i < 14; ++i) {
        float cx = r.F() * w, cy = r.R(0.1f, 0.6f) * h, rad = h * r.R(0.06f, 0.18f);
        float a0 = r.R(0, 6);
        for (int k = 0; k < 10; ++k) {
            float a = a0 + float(k) * 0.35f, b = a + 0.35f;
            // Each stroke starts 5% of the full radius further in. Ending the stroke at 0.95 of
            // its own radius brings it close to the start of the next, so ten short lines read as
            // one inward curl of 3.5 radians.
            float rr = rad * (1 - float(k) * 0.05f);
            c.Line(cx + std::cos(a) * rr, cy + std::sin(a) * rr, cx + std::cos(b) * rr * 0.95f,
                   cy + std::sin(b) * rr * 0.95f, 1.6f, Hsv(0.58f + r.R(-0.05f, 0.05f), 0.5f, 0.8f));
        }
    }
    for (int i = 0; i < 9; ++i) {
        float sx = r.F() * w, sy = r.R(0.05f, 0.6f) * h;
        // A half-transparent halo first, then the smaller solid core on top.
        c.Disc(sx, sy, h * 0.04f, Hsv(0.14f, 0.6f, 1), 0.5f);
        c.Disc(sx, sy, h * 0.018f, Hsv(0.15f, 0.4f, 1));
    }
    c.Disc(w * r.R(0.6f, 0.9f), h * 0.18f, h * 0.08f, Hsv(0.13f, 0.7f, 1));
    c.Below(Hills(r, h * 0.82f, h * 0.04f, w), Hsv(0.62f, 0.6f, 0.18f));
    // A dark cypress.
    float tx = w * r.R(0.1f, 0.3f);
    // A cone with its tip at 0.3 h that widens by 0.12 on each side per pixel downward: on a
    // canvas 100 high it is 8.4 pixels to either side at the bottom. Above the tip the distance is
    // positive, so nothing is painted.
    c.Shape([=](float x, float y) { return std::fabs(x - tx) - (y - h * 0.3f) * 0.12f; }, Hsv(0.35f, 0.6f, 0.15f));
    c.Texture(r.Next(), 0.1f, 4);
}

}  // namespace

// With eight kinds, seed 1 gives (1 + 7) % 8 = 0, the first, seed 8 gives the last and seed 9
// starts again. Count must stay the last enumerator, and reordering the kinds changes what
// existing seeds paint.
ArtKind ArtKindOf(uint32_t seed) { return ArtKind(int((seed + 7) % uint32_t(ArtKind::Count))); }

TextureDef GenerateArtTexture(int width, int height, uint32_t seed) {
    // Sizes below 8, zero and negative included, are raised to 8, so the texture can be larger
    // than requested; read its size from the result.
    Canvas c(std::max(8, width), std::max(8, height));
    Rng r(seed);
    switch (ArtKindOf(seed)) {
        case ArtKind::Landscape: PaintLandscape(c, r); break;
        case ArtKind::Seascape: PaintSeascape(c, r); break;
        case ArtKind::Portrait: PaintPortrait(c, r); break;
        case ArtKind::StillLife: PaintStillLife(c, r); break;
        case ArtKind::ColourFields: PaintColourFields(c, r); break;
        case ArtKind::Grid: PaintGrid(c, r); break;
        case ArtKind::Circles: PaintCircles(c, r); break;
        case ArtKind::Night: PaintNight(c, r); break;
        // The remainder in ArtKindOf never yields Count.
        case ArtKind::Count: break;
    }
    TextureDef t = c.Finish();
    t.mipmaps = true;
    return t;
}

TextureDef GenerateTapestryTexture(int width, int height, uint32_t seed) {
    Canvas c(std::max(8, width), std::max(8, height));
    Rng r(seed);
    float w = float(c.w()), h = float(c.h());
    float hue = r.R(0, 1);
    Color ground = Hsv(hue, r.R(0.55f, 0.8f), r.R(0.4f, 0.65f));
    Color accent = Hsv(hue + r.R(0.08f, 0.2f) * (r.F() < 0.5f ? 1 : -1), 0.55f, 0.9f);
    Color gold = Hsv(0.12f, 0.6f, 0.9f);
    Color dark = Mix(ground, Color{0, 0, 0, 1}, 0.5f);
    c.Fill(ground);
    // Taken from the seed directly, not from the Rng, so consecutive seeds step through the three
    // patterns.
    int pattern = int(seed % 3);
    if (pattern == 0) {
        // Horizontal bands with a zigzag in each.
        int bands = 5 + r.I(3);
        for (int i = 0; i < bands; ++i) {
            // Bands are 0.1 h high, and even seven of them lie 0.125 h apart, so they never
            // overlap.
            float y0 = h * (float(i) + 0.5f) / float(bands + 1), bh = h * 0.05f;
            c.Box(0, y0 - bh, w, y0 + bh, i % 2 ? accent : gold);
            c.Shape(
                [=](float x, float y) {
                    // A triangle wave between 0 and 1 that repeats every 0.16 w; the next line
                    // maps it to 0.6 bh either side of the band's middle, so the zigzag stays
                    // inside the band.
                    float tri = std::fabs(std::fmod(x / (w * 0.08f), 2.0f) - 1);
                    return std::fabs(y - (y0 - bh * 0.6f + tri * bh * 1.2f)) - 0.9f;
                },
                dark);
        }
    } else if (pattern == 1) {
        // A lattice of lozenges.
        float sx = w / float(3 + r.I(3)), sy = sx * 1.4f;
        c.Shape(
            [=](float x, float y) {
                // Folds the position into one cell, measured from the cell's centre: with sx = 20,
                // x = 23 gives u = 3. Adding half a cell first puts the centres on multiples of
                // sx.
                float u = std::fmod(x + sx * 0.5f, sx) - sx * 0.5f, v = std::fmod(y + sy * 0.5f, sy) - sy * 0.5f;
                // The sum of the two scaled offsets is constant along a diamond; 0.8 leaves a
                // strip of ground between neighbours. The factor sx * 0.3 brings the value back to
                // roughly pixels for the edge fade.
                return (std::fabs(u) / (sx * 0.5f) + std::fabs(v) / (sy * 0.5f) - 0.8f) * sx * 0.3f;
            },
            accent);
        // Uses the same cells with a limit of 0.3, which puts a small gold lozenge in the centre
        // of each larger one.
        c.Shape(
            [=](float x, float y) {
                float u = std::fmod(x + sx * 0.5f, sx) - sx * 0.5f, v = std::fmod(y + sy * 0.5f, sy) - sy * 0.5f;
                return (std::fabs(u) / (sx * 0.5f) + std::fabs(v) / (sy * 0.5f) - 0.3f) * sx * 0.3f;
            },
            gold);
    } else {
        // A medallion in the middle, corner pieces.
        c.Ellipse(w * 0.5f, h * 0.5f, w * 0.34f, h * 0.26f, gold);
        c.Ellipse(w * 0.5f, h * 0.5f, w * 0.28f, h * 0.21f, accent);
        c.Ellipse(w * 0.5f, h * 0.5f, w * 0.14f, h * 0.1f, dark);
        for (float cx : {0.18f, 0.82f})
            for (float cy : {0.15f, 0.85f}) c.Disc(w * cx, h * cy, w * 0.1f, gold);
    }
    // Border and the weave.
    float b = w * 0.07f;
    // The smallest distance to the inner rectangle's sides is negative only outside it, so this
    // paints the rim and leaves the middle alone. It comes after the pattern to cut it off
    // cleanly.
    c.Shape([=](float x, float y) { return std::min({x - b, w - b - x, y - b, h - b - y}); }, dark);
    c.Shape(
        [=](float x, float y) {
            return std::fabs(std::min({x - b * 0.5f, w - b * 0.5f - x, y - b * 0.5f, h - b * 0.5f - y})) - 0.8f;
        },
        gold);
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) {
            // A checkerboard of single pixels, 4% lighter and 6% darker, applied last so that it
            // covers the border as well.
            float k = ((x + y) % 2 == 0) ? 1.04f : 0.94f;
            Color& p = c.at(x, y);
            p = {Clamp01(p.r * k), Clamp01(p.g * k), Clamp01(p.b * k), 1};
        }
    TextureDef t = c.Finish();
    t.mipmaps = true;
    return t;
}

// Takes no seed and draws nothing at random, so a given size yields the same picture each time.
TextureDef GenerateVaseTexture(int width, int height) {
    Canvas c(std::max(8, width), std::max(8, height));
    float w = float(c.w()), h = float(c.h());
    const Color clay = Hsv(0.07f, 0.7f, 0.85f), black{0.09f, 0.07f, 0.06f, 1};
    c.Fill(clay);
    c.Box(0, 0, w, h * 0.12f, black);
    c.Box(0, h * 0.88f, w, h, black);
    c.Box(0, h * 0.18f, w, h * 0.22f, black);
    c.Box(0, h * 0.78f, w, h * 0.82f, black);
    // A meander along the upper band, figures in the middle.
    float step = w / 4;
    for (int i = 0; i < 4; ++i) {
        float x = step * float(i);
        // Four strokes make one hook: up, across, down and partly back. With w = 128 a step is 32,
        // so the first hook spans x = 3.2 to 22.4 and turns back to 12.8.
        c.Line(x + step * 0.1f, h * 0.3f, x + step * 0.1f, h * 0.24f, 1.5f, black);
        c.Line(x + step * 0.1f, h * 0.24f, x + step * 0.7f, h * 0.24f, 1.5f, black);
        c.Line(x + step * 0.7f, h * 0.24f, x + step * 0.7f, h * 0.3f, 1.5f, black);
        c.Line(x + step * 0.7f, h * 0.3f, x + step * 0.4f, h * 0.3f, 1.5f, black);
    }
    for (int i = 0; i < 2; ++i) {
        // The two figures stand at a quarter and three quarters of the width; the raised arm
        // reaches 0.16 w to the right, so the second one ends at 0.91 w, inside the picture.
        float x = w * (0.25f + 0.5f * float(i));
        c.Disc(x, h * 0.44f, h * 0.05f, black);
        c.Box(x - w * 0.05f, h * 0.49f, x + w * 0.05f, h * 0.62f, black);
        c.Line(x - w * 0.04f, h * 0.62f, x - w * 0.09f, h * 0.74f, 2, black);
        c.Line(x + w * 0.04f, h * 0.62f, x + w * 0.1f, h * 0.74f, 2, black);
        c.Line(x + w * 0.05f, h * 0.52f, x + w * 0.16f, h * 0.46f, 2, black);
    }
    c.Texture(5, 0.06f, 4);
    TextureDef t = c.Finish();
    t.mipmaps = true;
    return t;
}

}  // namespace engine
