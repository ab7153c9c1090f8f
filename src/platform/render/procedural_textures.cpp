// A tiny signed-distance painter: each shape is a distance function in cell units (0..1, y down)
// and coverage is taken over one pixel, which gives clean anti-aliased edges at any cell size.
#include "platform/render/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {
namespace {

using Sdf = std::function<float(Vec2)>;

float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot2(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

Sdf CircleS(Vec2 c, float r) {
    return [=](Vec2 p) { return Len(p - c) - r; };
}
// The distance is measured in a space where the ellipse is a unit circle, then scaled back by the
// smaller radius. It is zero exactly on the outline but too small beyond the long ends: with radii
// 0.16 and 0.07, a point 0.01 past the wide end gives about 0.0044, so the edge is softer there.
Sdf EllipseS(Vec2 c, float rx, float ry) {
    return [=](Vec2 p) {
        Vec2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
        return (Len(q) - 1) * std::min(rx, ry);
    };
}
Sdf SegmentS(Vec2 a, Vec2 b, float r) {
    return [=](Vec2 p) {
        Vec2 pa = p - a, ba = b - a;
        // h is the position of the closest point along a..b, clamped so the stroke ends in round
        // caps. The 1e-9 floor avoids 0/0 when a equals b, and the shape is then a plain circle.
        float h = std::clamp(Dot2(pa, ba) / std::max(1e-9f, Dot2(ba, ba)), 0.0f, 1.0f);
        return Len(pa - ba * h) - r;
    };
}
// A stroke along a circle between angles a0..a1 (radians, y down so positive is clockwise).
Sdf ArcS(Vec2 c, float radius, float thickness, float a0, float a1) {
    return [=](Vec2 p) {
        Vec2 d = p - c;
        float a = std::atan2(d.y, d.x);
        float mid = (a0 + a1) * 0.5f, half = (a1 - a0) * 0.5f;
        // Wrapping the difference into -pi..pi lets a sweep run past the range of atan2. For
        // -0.2pi..1.6pi, mid is 0.7pi and half is 0.9pi; a point at -0.5pi gives -1.2pi, which
        // wraps to 0.8pi and counts as inside.
        float off = std::remainder(a - mid, 2 * kPi);
        if (std::fabs(off) <= half) return std::fabs(Len(d) - radius) - thickness * 0.5f;
        // Outside the sweep the nearer end point decides, which rounds the ends and makes the
        // stroke reach half a thickness beyond a0 and a1.
        Vec2 e0 = c + Vec2{std::cos(a0), std::sin(a0)} * radius;
        Vec2 e1 = c + Vec2{std::cos(a1), std::sin(a1)} * radius;
        return std::min(Len(p - e0), Len(p - e1)) - thickness * 0.5f;
    };
}
Sdf RoundRectS(Vec2 mn, Vec2 mx, float r) {
    return [=](Vec2 p) {
        // The half size is shrunk by r here and the distance reduced by r at the end, so the shape
        // still fills mn..mx exactly and only its corners are rounded. r must not exceed half the
        // shorter side.
        Vec2 c = (mn + mx) * 0.5f, h = (mx - mn) * 0.5f - Vec2{r, r};
        Vec2 q{std::fabs(p.x - c.x) - h.x, std::fabs(p.y - c.y) - h.y};
        Vec2 o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        // The first term is the distance outside the shrunk box and is zero within it; the second
        // is the negative depth inside and is zero outside, so just one of them acts at a time.
        return Len(o) + std::min(std::max(q.x, q.y), 0.0f) - r;
    };
}
// The larger distance wins, so a point is inside only when both shapes contain it. Both operands
// are captured by value, so the result can outlive the arguments.
Sdf Intersect(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}
Sdf Union(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::min(a(p), b(p)); };
}
// Moves the outline outwards by `by` cell units. Painting the grown shape first and the original
// over it leaves a border of that width.
Sdf Grow(Sdf a, float by) {
    return [=](Vec2 p) { return a(p) - by; };
}
// A tear drop hanging from `top` with a round bottom of radius r at `bottom`.
Sdf DropS(Vec2 top, Vec2 bottom, float r) {
    Sdf round = CircleS(bottom, r);
    return [=](Vec2 p) {
        float best = round(p);
        // Tapering stroke from the bottom circle to the tip.
        for (int i = 1; i <= 6; ++i) {
            float t = float(i) / 6.0f;
            Vec2 c = bottom + (top - bottom) * t;
            // The circles shrink towards the tip: halfway up the radius is 0.5 * 0.85 = 0.425 of
            // r, and at i = 6 it is zero, so the drop ends in a point at `top`.
            best = std::min(best, Len(p - c) - r * (1 - t) * (1 - t * 0.3f));
        }
        return best;
    };
}
// A five-pointed star with its outer points at radius r and its notches at rf * r. Mirroring folds
// the plane until one edge stands for all ten, so a single segment distance is enough.
Sdf StarS(Vec2 c, float r, float rf) {
    return [=](Vec2 pp) {
        // Scales to a unit star and flips y, so that the first point faces up in the y-down cell.
        Vec2 p{(pp.x - c.x) / r, -(pp.y - c.y) / r};
        const Vec2 k1{0.809016994f, -0.587785252f}, k2{-k1.x, k1.y};
        p.x = std::fabs(p.x);
        // Reflects across the line with unit normal k1, but only for points on its positive side;
        // max leaves the others where they are. The folds must run in this order, since each one
        // relies on the half plane left by the one before.
        p = p - k1 * (2 * std::max(Dot2(k1, p), 0.0f));
        p = p - k2 * (2 * std::max(Dot2(k2, p), 0.0f));
        p.x = std::fabs(p.x);
        p.y -= 1;
        // The origin now sits on the tip, and ba runs from there to the notch, which lies 36
        // degrees round at radius rf.
        Vec2 ba = Vec2{-k1.y, k1.x} * rf - Vec2{0, 1};
        float h = std::clamp(Dot2(p, ba) / Dot2(ba, ba), 0.0f, 1.0f);
        // The cross product tells the side of the edge. The star's centre is (0, -1) here and
        // gives -ba.x, which is negative and therefore inside.
        float s = (p.y * ba.x - p.x * ba.y) < 0 ? -1.0f : 1.0f;
        return Len(p - ba * h) * s * r;
    };
}
Sdf HeartS(Vec2 c, float size) {
    return [=](Vec2 pp) {
        // Mirrors the left half onto the right and moves the bottom tip to the origin, with y up.
        // The tip lies half a size below c: for c.y = 0.52 and size 0.62 that is y = 0.83.
        Vec2 p{std::fabs(pp.x - c.x) / size, (c.y - pp.y) / size + 0.5f};
        float d;
        if (p.y + p.x > 1) {
            // Above the diagonal x + y = 1 the outline is a round lobe; the radius sqrt(2)/4 makes
            // it meet both the notch at (0, 1) and the straight side at (0.5, 0.5).
            d = Len(p - Vec2{0.25f, 0.75f}) - std::sqrt(2.0f) / 4;
        } else {
            float m = 0.5f * std::max(p.x + p.y, 0.0f);
            float a = Dot2(p - Vec2{0, 1}, p - Vec2{0, 1});
            float b = Dot2(p - Vec2{m, m}, p - Vec2{m, m});
            // Below the diagonal, the nearer of the notch and the straight side x = y counts.
            // Points with x less than y are inside, hence the negative sign.
            d = std::sqrt(std::min(a, b)) * (p.x - p.y < 0 ? -1.0f : 1.0f);
        }
        return d * size;
    };
}

struct Canvas {
    int width, height;
    std::vector<float> rgba;  // straight alpha, sRGB values
    Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0.0f) {}

    // Paints `sdf` over the cell at (cx, cy) of `cell` pixels, colour from `paint(p)`.
    template <typename Paint>
    void Fill(int cx, int cy, int cell, const Sdf& sdf, Paint&& paint) {
        // The size of one pixel in cell units, used both to place the sample points and to turn
        // distances into pixels.
        float px = 1.0f / float(cell);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                Vec2 p{(float(x) + 0.5f) * px, (float(y) + 0.5f) * px};
                // Coverage is one half on the outline and reaches 0 or 1 half a pixel to either
                // side. With a 128 pixel cell, a distance of -1/256 already gives full coverage.
                float cov = std::clamp(0.5f - sdf(p) / px, 0.0f, 1.0f);
                if (cov <= 0) continue;
                Color c = paint(p);
                float a = c.a * cov;
                // There is no clipping, so the caller has to keep the whole cell inside the
                // canvas.
                float* d = &rgba[(size_t(cy + y) * size_t(width) + size_t(cx + x)) * 4];
                // Source-over blending for straight alpha: colours are weighted by their alpha,
                // added, and divided by the resulting alpha. Later fills therefore cover earlier
                // ones, and the order of calls matters.
                float outA = a + d[3] * (1 - a);
                // A fully transparent paint on an empty texel gives zero alpha, which would make
                // the divisions below 0/0.
                if (outA <= 0) continue;
                d[0] = (c.r * a + d[0] * d[3] * (1 - a)) / outA;
                d[1] = (c.g * a + d[1] * d[3] * (1 - a)) / outA;
                d[2] = (c.b * a + d[2] * d[3] * (1 - a)) / outA;
                d[3] = outA;
            }
    }
    // Overload resolution prefers this non-template version when a Color is passed, so the
    // template receives only callables.
    void Fill(int cx, int cy, int cell, const Sdf& sdf, Color c) {
        Fill(cx, cy, cell, sdf, [c](Vec2) { return c; });
    }

    TextureDef ToTexture() const {
        TextureDef t;
        t.width = width;
        t.height = height;
        t.pixels.resize(rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            t.pixels[i] = uint8_t(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
        // Transparent texels take the colour of their neighbours' ink so bilinear filtering and
        // mipmaps do not pull dark fringes into the edges.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* d = &t.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                // The test uses the rounded alpha, so a texel with very faint ink that became 0 is
                // also given a neighbour's colour.
                if (d[3] != 0) continue;
                for (int k = 0; k < 8; ++k) {
                    // The four direct neighbours come before the diagonals. Alpha stays 0 in the
                    // texels filled here, so they do not serve as a source for others, and the
                    // colour spreads by just one texel although the loop works in place.
                    static const int dx[] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[] = {0, 0, 1, -1, 1, -1, 1, -1};
                    int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const uint8_t* s = &t.pixels[(size_t(ny) * size_t(width) + size_t(nx)) * 4];
                    if (s[3] > 0) {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                        break;
                    }
                }
            }
        return t;
    }
};

Color Rgb(int r, int g, int b, float a = 1) { return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, a}; }

// Ties a canvas to one cell, so that the face code works in 0..1 coordinates alone. The canvas is
// held by reference and must outlive the painter.
struct FacePainter {
    Canvas& cv;
    int cx, cy, cell;
    void Fill(const Sdf& s, Color c) { cv.Fill(cx, cy, cell, s, c); }
    void Gradient(const Sdf& s, Color top, Color bottom) {
        // The ramp follows the cell and not the shape: `top` down to y = 0.1, an even mix at 0.5,
        // and `bottom` from 0.9 on.
        cv.Fill(cx, cy, cell, s,
                [=](Vec2 p) { return Lerp(top, bottom, std::clamp((p.y - 0.1f) / 0.8f, 0.0f, 1.0f)); });
    }
    // Face disc with a darker rim and a soft top highlight.
    void Face(Color top, Color bottom, Color rim) {
        Fill(CircleS({0.5f, 0.5f}, 0.46f), rim);
        // Laid over the larger rim disc, this leaves a ring 0.03 wide visible; swapping the two
        // fills would hide the gradient.
        Gradient(CircleS({0.5f, 0.5f}, 0.43f), top, bottom);
        Fill(EllipseS({0.42f, 0.24f}, 0.16f, 0.07f), Color{1, 1, 1, 0.28f});
    }
    void Eyes(Color c, float ry = 0.07f) {
        Fill(EllipseS({0.36f, 0.44f}, 0.05f, ry), c);
        Fill(EllipseS({0.64f, 0.44f}, 0.05f, ry), c);
    }
    void AngryBrows(Color c, float t = 0.04f) {
        Fill(SegmentS({0.25f, 0.29f}, {0.43f, 0.37f}, t), c);
        Fill(SegmentS({0.57f, 0.37f}, {0.75f, 0.29f}, t), c);
    }
    // The circle's centre lies below the mouth and the negative angles pick its upper part, so the
    // curve peaks at y = 0.86 - 0.2 = 0.66 and its ends turn down.
    void Frown(Color c) { Fill(ArcS({0.5f, 0.86f}, 0.2f, 0.055f, -0.8f * kPi, -0.2f * kPi), c); }
};

const Color kInk = Rgb(92, 52, 28);
const Color kYellowTop = Rgb(255, 226, 92), kYellowBottom = Rgb(250, 172, 40), kYellowRim = Rgb(214, 128, 30);
const Color kTear = Rgb(96, 184, 255);

// Paints from back to front, so the order of the fills within a case decides what stays visible.
// The cell must start out transparent, because the faces do not clear it.
void PaintFace(FacePainter& f, EmojiFace face) {
    const Color white{1, 1, 1, 1};
    switch (face) {
        case EmojiFace::LaughCry: {
            f.Face(kYellowTop, kYellowBottom, kYellowRim);
            f.Fill(ArcS({0.36f, 0.46f}, 0.08f, 0.045f, -0.9f * kPi, -0.1f * kPi), kInk);
            f.Fill(ArcS({0.64f, 0.46f}, 0.08f, 0.045f, -0.9f * kPi, -0.1f * kPi), kInk);
            // The lambda is a half plane, negative below y = 0.56, so the intersection keeps the
            // lower part of the circle.
            Sdf mouth = Intersect(CircleS({0.5f, 0.56f}, 0.22f), [](Vec2 p) { return 0.56f - p.y; });
            f.Fill(mouth, Rgb(120, 30, 30));
            f.Fill(Intersect(mouth, CircleS({0.5f, 0.8f}, 0.1f)), Rgb(255, 110, 120));
            // Negative above y = 0.62, which leaves the teeth as a strip from 0.56 to 0.62 that
            // follows the mouth's outline.
            f.Fill(Intersect(mouth, [](Vec2 p) { return p.y - 0.62f; }), white);
            f.Fill(DropS({0.27f, 0.47f}, {0.15f, 0.62f}, 0.075f), kTear);
            f.Fill(DropS({0.73f, 0.47f}, {0.85f, 0.62f}, 0.075f), kTear);
            break;
        }
        case EmojiFace::Cry:
            f.Face(kYellowTop, kYellowBottom, kYellowRim);
            f.Fill(SegmentS({0.27f, 0.33f}, {0.42f, 0.28f}, 0.03f), kInk);
            f.Fill(SegmentS({0.58f, 0.28f}, {0.73f, 0.33f}, 0.03f), kInk);
            f.Eyes(kInk);
            f.Frown(kInk);
            f.Fill(DropS({0.35f, 0.53f}, {0.33f, 0.7f}, 0.065f), kTear);
            break;
        case EmojiFace::Angry:
            f.Face(Rgb(255, 200, 80), Rgb(245, 130, 40), Rgb(200, 90, 30));
            f.AngryBrows(kInk);
            f.Eyes(kInk, 0.06f);
            f.Frown(kInk);
            break;
        case EmojiFace::Exclamation: {
            Sdf bar = SegmentS({0.5f, 0.16f}, {0.5f, 0.6f}, 0.09f);
            Sdf dot = CircleS({0.5f, 0.83f}, 0.09f);
            // Growing the union, and not each part when painted, gives bar and dot one common
            // white border, drawn first so the coloured shape covers its middle.
            f.Fill(Grow(Union(bar, dot), 0.04f), white);
            f.Gradient(Union(bar, dot), Rgb(255, 90, 80), Rgb(215, 30, 40));
            break;
        }
        case EmojiFace::Mad: {
            f.Face(Rgb(255, 120, 90), Rgb(220, 40, 40), Rgb(160, 25, 25));
            f.AngryBrows(Rgb(70, 10, 10), 0.045f);
            f.Eyes(Rgb(70, 10, 10), 0.055f);
            Sdf teeth = RoundRectS({0.3f, 0.62f}, {0.7f, 0.76f}, 0.05f);
            f.Fill(Grow(teeth, 0.02f), Rgb(70, 10, 10));
            f.Fill(teeth, white);
            for (float x : {0.4f, 0.5f, 0.6f}) f.Fill(SegmentS({x, 0.62f}, {x, 0.76f}, 0.008f), Rgb(150, 110, 110));
            f.Fill(SegmentS({0.3f, 0.69f}, {0.7f, 0.69f}, 0.008f), Rgb(150, 110, 110));
            break;
        }
        case EmojiFace::Scared:
            f.Face(Rgb(175, 200, 255), Rgb(250, 200, 70), Rgb(120, 130, 190));
            f.Fill(ArcS({0.36f, 0.36f}, 0.1f, 0.03f, -0.85f * kPi, -0.25f * kPi), kInk);
            // The mirror image of the arc above: a sweep a0..a1 flipped left to right becomes -pi
            // - a1..-pi - a0, so -0.85pi..-0.25pi turns into -0.75pi..-0.15pi.
            f.Fill(ArcS({0.64f, 0.36f}, 0.1f, 0.03f, -0.75f * kPi, -0.15f * kPi), kInk);
            f.Fill(CircleS({0.36f, 0.46f}, 0.085f), white);
            f.Fill(CircleS({0.64f, 0.46f}, 0.085f), white);
            f.Fill(CircleS({0.36f, 0.47f}, 0.035f), kInk);
            f.Fill(CircleS({0.64f, 0.47f}, 0.035f), kInk);
            f.Fill(EllipseS({0.5f, 0.72f}, 0.08f, 0.12f), Rgb(110, 30, 30));
            break;
        case EmojiFace::Angry2: {
            f.Face(Rgb(235, 80, 60), Rgb(170, 20, 25), Rgb(110, 10, 15));
            f.AngryBrows(Rgb(40, 5, 5), 0.05f);
            f.Eyes(Rgb(40, 5, 5), 0.05f);
            Sdf band = RoundRectS({0.24f, 0.6f}, {0.76f, 0.8f}, 0.04f);
            f.Fill(band, Rgb(25, 20, 25));
            f.Fill(StarS({0.35f, 0.7f}, 0.055f, 0.45f), white);
            f.Fill(SegmentS({0.47f, 0.65f}, {0.47f, 0.72f}, 0.014f), white);
            f.Fill(CircleS({0.47f, 0.755f}, 0.014f), white);
            // The sweep covers 1.8pi, leaving a gap at the upper right that the round ends narrow
            // further.
            f.Fill(ArcS({0.63f, 0.7f}, 0.045f, 0.022f, -0.2f * kPi, 1.6f * kPi), white);
            break;
        }
        case EmojiFace::Happy:
            f.Face(kYellowTop, kYellowBottom, kYellowRim);
            f.Eyes(kInk);
            f.Fill(ArcS({0.5f, 0.52f}, 0.22f, 0.055f, 0.18f * kPi, 0.82f * kPi), kInk);
            break;
        case EmojiFace::Surprised:
            f.Face(kYellowTop, kYellowBottom, kYellowRim);
            f.Fill(ArcS({0.36f, 0.36f}, 0.09f, 0.03f, -0.8f * kPi, -0.2f * kPi), kInk);
            f.Fill(ArcS({0.64f, 0.36f}, 0.09f, 0.03f, -0.8f * kPi, -0.2f * kPi), kInk);
            f.Eyes(kInk, 0.08f);
            f.Fill(EllipseS({0.5f, 0.72f}, 0.07f, 0.09f), Rgb(110, 30, 30));
            break;
        case EmojiFace::Heart:
            f.Fill(Grow(HeartS({0.5f, 0.52f}, 0.62f), 0.03f), white);
            f.Gradient(HeartS({0.5f, 0.52f}, 0.62f), Rgb(255, 100, 120), Rgb(220, 30, 60));
            f.Fill(EllipseS({0.34f, 0.36f}, 0.07f, 0.045f), Color{1, 1, 1, 0.45f});
            break;
        case EmojiFace::Question: {
            // The arc runs from the left over the top to straight down, ending at y = 0.35 + 0.16
            // = 0.51, where the stem begins. Its thickness 0.1 is twice the stem radius 0.05, so
            // the joint has no step.
            Sdf hook =
                Union(ArcS({0.5f, 0.35f}, 0.16f, 0.1f, -kPi, 0.5f * kPi), SegmentS({0.5f, 0.51f}, {0.5f, 0.6f}, 0.05f));
            Sdf dot = CircleS({0.5f, 0.83f}, 0.075f);
            f.Fill(Grow(Union(hook, dot), 0.04f), white);
            f.Gradient(Union(hook, dot), Rgb(120, 170, 255), Rgb(60, 100, 230));
            break;
        }
        case EmojiFace::Star:
            // The tips span y from 0.11 to about 0.87, so the centre at 0.53 puts the star roughly
            // in the middle of the cell.
            f.Fill(Grow(StarS({0.5f, 0.53f}, 0.42f, 0.45f), 0.03f), Rgb(200, 120, 20));
            f.Gradient(StarS({0.5f, 0.53f}, 0.42f, 0.45f), Rgb(255, 240, 120), Rgb(255, 180, 30));
            break;
        case EmojiFace::Count: break;
    }
}

// Advances the caller's state by one step, relying on unsigned wrap-around. The lowest 8 bits are
// dropped because in a generator modulo a power of two they repeat after short cycles.
uint32_t NextRandom(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}
// Both ends are possible: the 16 bits kept give 0 to 65535, so the result can be exactly 1.
float Random01(uint32_t& s) { return float(NextRandom(s) & 0xFFFF) / 65535.0f; }

}  // namespace

TextureDef GenerateEmojiAtlas(int cellSize) {
    cellSize = std::clamp(cellSize, 16, 512);
    Canvas cv(cellSize * kEmojiAtlasColumns, cellSize * kEmojiAtlasRows);
    for (int i = 0; i < int(EmojiFace::Count); ++i) {
        // Cells fill row by row in enum order: Scared is 5, so with 128 pixel cells it starts at
        // (128, 128). The 12 faces use up the 4 x 3 grid; adding one needs a larger grid too, or
        // its cell lies beyond the canvas.
        FacePainter f{cv, (i % kEmojiAtlasColumns) * cellSize, (i / kEmojiAtlasColumns) * cellSize, cellSize};
        PaintFace(f, EmojiFace(i));
    }
    return cv.ToTexture();
}

Rect EmojiAtlasRect(EmojiFace face) {
    int i = int(face);
    if (i < 0 || i >= int(EmojiFace::Count)) i = int(EmojiFace::Exclamation);
    float w = 1.0f / kEmojiAtlasColumns, h = 1.0f / kEmojiAtlasRows;
    // Must mirror the cell order of GenerateEmojiAtlas. Mad is 4, which gives column 0 and row 1,
    // hence {0, 1/3, 1/4, 1/3}; the cell size cancels out.
    return {float(i % kEmojiAtlasColumns) * w, float(i / kEmojiAtlasColumns) * h, w, h};
}

TextureDef GenerateParticleTexture(int size) {
    size = std::clamp(size, 4, 1024);
    TextureDef t;
    t.width = t.height = size;
    t.pixels.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float(x) + 0.5f) / float(size) * 2 - 1, dy = (float(y) + 0.5f) / float(size) * 2 - 1;
            // The squared radius is capped at 1 so the corners outside the circle get zero alpha;
            // without the cap, squaring below would make them visible again.
            float r2 = std::min(1.0f, dx * dx + dy * dy);
            // Falls to zero with no visible rim, as the slope is zero there too. At half the
            // radius it is 0.75 * 0.75 = 0.5625, stored as 143.
            float a = (1 - r2) * (1 - r2);
            uint8_t* p = &t.pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * 255));
        }
    return t;
}

TextureDef GenerateSplashTexture(int size, uint32_t seed) {
    size = std::clamp(size, 16, 1024);
    // Spreads neighbouring seeds far apart in the state. All later draws come from this one
    // sequence, so adding or reordering a draw changes the shape for each seed.
    uint32_t s = seed * 2654435761u + 12345u;
    float phase[5], amp[5];
    for (int i = 0; i < 5; ++i) {
        phase[i] = Random01(s) * 2 * kPi;
        // The integer division i / 2 gives divisors 1, 1, 2, 2, 3, so the faster ripples are
        // weaker.
        amp[i] = (0.02f + 0.05f * Random01(s)) / float(1 + i / 2);
    }
    Sdf blob = [=](Vec2 p) {
        Vec2 d = p - Vec2{0.5f, 0.5f};
        float a = std::atan2(d.y, d.x);
        float r = 0.3f;
        // Whole-number frequencies 3 to 7 make the outline close where atan2 jumps from pi to -pi.
        // Even if all the ripples align, they take off less than 0.24, so the radius stays
        // positive.
        for (int i = 0; i < 5; ++i) r += amp[i] * std::sin(float(i + 3) * a + phase[i]);
        return Len(d) - r;
    };
    Sdf shape = blob;
    for (int i = 0; i < 7; ++i) {
        // The three draws happen from left to right, since each declarator is evaluated before the
        // next.
        float a = Random01(s) * 2 * kPi, dist = 0.36f + 0.1f * Random01(s), r = 0.015f + 0.03f * Random01(s);
        Vec2 c{0.5f + std::cos(a) * dist, 0.5f + std::sin(a) * dist};
        shape = Union(shape, CircleS(c, r));
        if (i % 2 == 0)  // a streak joining some droplets to the blot
            shape = Union(shape, SegmentS({0.5f + std::cos(a) * 0.25f, 0.5f + std::sin(a) * 0.25f}, c, r * 0.6f));
    }
    Canvas cv(size, size);
    cv.Fill(0, 0, size, shape, Color::White());
    return cv.ToTexture();
}

TextureDef GenerateCircleTexture(int size, float ringWidth) {
    size = std::clamp(size, 4, 1024);
    Canvas cv(size, size);
    // Pulling the edge in by one pixel leaves room for its soft rim inside the texture: at size
    // 128 the radius is 63 pixels out of 64.
    float edge = 0.5f - 1.0f / float(size);
    Sdf disc = CircleS({0.5f, 0.5f}, edge);
    if (ringWidth > 0) {
        float inner = edge * (1 - std::min(ringWidth, 1.0f));
        // Negative outside the inner circle, so the intersection cuts the hole. A ringWidth of
        // 0.25 puts the inner radius at 0.75 of the edge, and values above 1 act as 1.
        disc = Intersect(disc, [inner](Vec2 p) { return inner - Len(p - Vec2{0.5f, 0.5f}); });
    }
    cv.Fill(0, 0, size, disc, Color::White());
    return cv.ToTexture();
}

TextureDef GenerateAppIcon(int size) {
    size = std::clamp(size, 16, 1024);
    const Color night = Rgb(34, 28, 53), wall = Rgb(58, 48, 88), gold = Rgb(232, 178, 58), goldDark = Rgb(168, 112, 30),
                canvas = Rgb(246, 238, 220), paint = Rgb(236, 64, 122), paintLight = Rgb(255, 128, 171);
    Canvas cv(size, size);
    // The tile, lit from behind the frame like a gallery wall.
    cv.Fill(0, 0, size, RoundRectS({0, 0}, {1, 1}, 0.2f), [&](Vec2 p) {
        // The glow is strongest at (0.5, 0.42) and fades linearly to nothing at a distance of
        // 0.55; beyond that max keeps the colour at plain `night`.
        float glow = std::max(0.0f, 1.0f - Len(p - Vec2{0.5f, 0.42f}) / 0.55f);
        return Lerp(night, wall, glow * 0.8f);
    });
    // The frame, its inner bevel and the canvas.
    auto box = [](float hw, float hh, float r) {
        return RoundRectS({0.5f - hw, 0.5f - hh}, {0.5f + hw, 0.5f + hh}, r);
    };
    Sdf picture = box(0.243f, 0.198f, 0.009f);
    cv.Fill(0, 0, size, box(0.324f, 0.279f, 0.027f), gold);
    cv.Fill(0, 0, size, box(0.27f, 0.225f, 0.0135f), goldDark);
    cv.Fill(0, 0, size, picture, canvas);
    // The splash: a wobbly blot with drops around it, on the canvas only, lighter in the middle.
    auto splash = [](Vec2 c, float r) {
        return [=](Vec2 p) {
            Vec2 d = p - c;
            float a = std::atan2(d.y, d.x);
            // Frequencies 5 and 9 are whole numbers so that the rim has no seam at the angle where
            // atan2 wraps.
            float wobble = 1.0f + 0.16f * std::sin(5 * a + 0.7f) + 0.08f * std::sin(9 * a + 2.1f);
            float dist = Len(d) - r * wobble;
            const float drops[4][3] = {
                {0.6f, 1.55f, 0.22f}, {2.3f, 1.45f, 0.17f}, {3.9f, 1.6f, 0.2f}, {5.2f, 1.4f, 0.14f}};
            for (const auto& drop : drops) {
                // Each row holds an angle, a distance and a radius, the last two as multiples of
                // r. For r = 0.108 the first drop sits 0.167 from the centre with a radius of
                // about 0.024, so the pattern scales with the blot.
                Vec2 o = c + Vec2{std::cos(drop[0]), std::sin(drop[0])} * (r * drop[1]);
                dist = std::min(dist, Len(p - o) - r * drop[2]);
            }
            return dist;
        };
    };
    // Clipping to `picture`, the same shape that painted the canvas, keeps drops off the bevel and
    // frame.
    cv.Fill(0, 0, size, Intersect(splash({0.473f, 0.518f}, 0.108f), picture), paint);
    cv.Fill(0, 0, size, Intersect(splash({0.446f, 0.491f}, 0.0405f), picture), paintLight);
    TextureDef t = cv.ToTexture();
    t.mipmaps = false;
    return t;
}

}  // namespace engine
