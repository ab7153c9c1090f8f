// Each picture is a stack of shapes given as signed distance functions (pixels, negative inside),
// so edges come out anti-aliased at any size without image files. Coordinates are texture
// pixels: x right, y down.
#include "platform/ui/procedural_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace engine {
namespace {

using Sdf = std::function<float(Vec2)>;

// The helpers from here to Arc return distances in base pixels, so shapes combine by plain
// arithmetic: min joins two shapes, max with a negated distance cuts one out, and subtracting a
// number grows a shape by that much and rounds its corners.
float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot2(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

float Circle(Vec2 p, Vec2 c, float r) { return Len(p - c) - r; }
// The width is centred on r: r 57 with width 12 covers radii 51 to 63.
float RingShape(Vec2 p, Vec2 c, float r, float width) { return std::fabs(Len(p - c) - r) - width * 0.5f; }
// `half` includes the rounding, so radius must not exceed either half extent. q is measured from
// the centre of the corner curve, which lies `radius` inside both edges.
float Box(Vec2 p, Vec2 c, Vec2 half, float radius) {
    Vec2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    Vec2 outside{std::max(q.x, 0.f), std::max(q.y, 0.f)};
    // At most one of the first two terms is non-zero: the first outside the inner box, the second
    // within it. At the centre of a box with half 31.5 and radius 20, q is -11.5 on both axes,
    // giving -11.5 - 20 = -31.5.
    return Len(outside) + std::min(std::max(q.x, q.y), 0.f) - radius;
}
// A stroke of half thickness r with round ends. h is the nearest point along a-b, clamped to the
// ends; the 1e-6 floor avoids dividing by zero when a equals b, which yields a circle.
float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    float h = std::clamp(Dot2(pa, ba) / std::max(Dot2(ba, ba), 1e-6f), 0.f, 1.f);
    return Len(pa - ba * h) - r;
}
// Needs at least one vertex, since v[0] is read and v.size() - 1 would wrap on an empty list. The
// outline closes itself because j starts at the last vertex, and either winding order works.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = Dot2(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * std::clamp(Dot2(w, e) / std::max(Dot2(e, e), 1e-6f), 0.f, 1.f);
        // d stays squared through the loop, so one square root at the end is enough.
        d = std::min(d, Dot2(b, b));
        // An edge counts as crossed when its y range, closed at one end and open at the other,
        // holds p.y and p lies on the proper side. The half-open range makes a vertex shared by
        // two edges count once, and horizontal edges never flip the sign.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// A ring between two angles (degrees, 0 = right, growing clockwise on screen) with round ends.
float Arc(Vec2 p, Vec2 c, float r, float width, float fromDeg, float toDeg) {
    Vec2 d = p - c;
    float a = std::atan2(d.y, d.x) * kRad2Deg;
    // The second fmod brings negative angles into 0 to 360: -50 becomes 310.
    auto norm = [](float x) { return std::fmod(std::fmod(x, 360.f) + 360.f, 360.f); };
    float span = norm(toDeg - fromDeg);
    // With -50 to 50 the span is 100. A point at -30 degrees is 20 past the start and uses the
    // ring; one at 180 is 230 past it and is measured to the nearer end cap. The span must stay
    // below 360, because a full turn normalises to 0.
    if (norm(a - fromDeg) <= span) return RingShape(p, c, r, width);
    Vec2 e1 = c + Vec2{std::cos(fromDeg * kDeg2Rad), std::sin(fromDeg * kDeg2Rad)} * r;
    Vec2 e2 = c + Vec2{std::cos(toDeg * kDeg2Rad), std::sin(toDeg * kDeg2Rad)} * r;
    return std::min(Len(p - e1), Len(p - e2)) - width * 0.5f;
}
std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int points) {
    std::vector<Vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starting at -90 puts the first outer point at the top, as y grows downwards. With 5
        // points there are 10 vertices 36 degrees apart, outer and inner in turn.
        float a = (-90.f + 180.f * float(i) / float(points)) * kDeg2Rad;
        float r = (i % 2 == 0) ? outer : inner;
        v.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return v;
}

// Turns a distance in painted pixels into opacity with a ramp one pixel wide: -0.5 gives 1, 0
// gives 0.5 and 0.5 gives 0. Callers must scale base distances first, or the edge gets blurred or
// jagged.
float Coverage(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

// Source-over blending of colours that are not premultiplied. src.a is ignored, so `a` must
// already include it. With dst.a and a both 0.5, outA is 0.75 and the new colour weighs 0.5 /
// 0.75, two thirds. The early return avoids dividing by zero.
Color Over(Color dst, Color src, float a) {
    float outA = a + dst.a * (1 - a);
    if (outA <= 0) return Color::Clear();
    auto ch = [&](float s, float d) { return (s * a + d * dst.a * (1 - a)) / outA; };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), outA};
}

// One shape in a single colour. Layers are painted in list order, later ones on top; the default
// white leaves the colour to the image's tint.
struct Layer {
    Sdf sdf;
    Color color = Color::White();
};

// Painted at `scale` times the base size w x h: shapes are given in base pixels, distances are
// turned into pixels of the painted copy, so every copy's edges are anti-aliased over one pixel.
using Shade = std::function<Color(Vec2 basePoint, float pixelsPerBase)>;

std::shared_ptr<Sprite> Paint(const std::string& name, int w, int h, float scale, const Shade& shade,
                              SpriteBorder border = {}) {
    // Rounding to whole pixels can stretch the axes differently, hence separate sx and sy. 128 x
    // 192 at 0.3 becomes 38 x 58, so sx is about 0.297 and sy about 0.302, and k takes the
    // smaller.
    int pw = std::max(1, int(std::lround(w * scale))), ph = std::max(1, int(std::lround(h * scale)));
    float sx = float(pw) / float(w), sy = float(ph) / float(h);
    float k = std::min(sx, sy);
    auto tex = std::make_shared<Texture>(name, pw, ph, Color::Clear());
    // Samples are taken at pixel centres and mapped back to base coordinates: at scale 2, pixel 0
    // reads base position 0.25.
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) tex->SetPixel(x, y, shade({(float(x) + 0.5f) / sx, (float(y) + 0.5f) / sy}, k));
    tex->Touch();
    // Borders arrive in base pixels and must follow the texture: 24 at scale 2 becomes 48.
    border = {border.left * sx, border.bottom * sy, border.right * sx, border.top * sy};
    auto sprite = Sprite::Create(name, tex, border);
    // Records the scale reached after rounding, which can differ slightly from the one requested.
    sprite->paintedScale = k;
    return sprite;
}

std::shared_ptr<Sprite> PaintLayers(const std::string& name, int w, int h, float scale, std::vector<Layer> layers,
                                    SpriteBorder border = {}) {
    // Capturing `layers` by reference works because Paint calls the shader only before it returns.
    return Paint(
        name, w, h, scale,
        [&](Vec2 p, float k) {
            Color out = Color::Clear();
            for (auto& l : layers) {
                // Multiplying by k converts base distance to painted pixels, which Coverage
                // expects.
                float a = Coverage(l.sdf(p) * k) * l.color.a;
                if (a > 0) out = Over(out, l.color, a);
            }
            return out;
        },
        border);
}

// A constant distance has no edge, so every pixel gets the same coverage; at scale 1 that is 0.5 +
// 1, clamped to fully opaque.
std::shared_ptr<Sprite> White(const std::string& n, float k) {
    return PaintLayers(n, 8, 8, k, {{[](Vec2) { return -1.f; }}}, {2, 2, 2, 2});
}

// Both variants share the body; `off` swaps the two sound arcs, centred on (70, 64) and opening to
// the right, for a small cross.
std::shared_ptr<Sprite> Speaker(const std::string& n, float k, bool off) {
    std::vector<Layer> layers;
    std::vector<Vec2> body{{18, 48}, {42, 48}, {68, 24}, {68, 104}, {42, 80}, {18, 80}};
    layers.push_back({[body](Vec2 p) { return Polygon(p, body) - 2; }});
    if (off) {
        layers.push_back({[](Vec2 p) {
            return std::min(Segment(p, {84, 48}, {112, 80}, 6), Segment(p, {112, 48}, {84, 80}, 6));
        }});
    } else {
        layers.push_back({[](Vec2 p) { return Arc(p, {70, 64}, 20, 8, -50, 50); }});
        layers.push_back({[](Vec2 p) { return Arc(p, {70, 64}, 40, 8, -50, 50); }});
    }
    return PaintLayers(n, 128, 128, k, layers);
}

using Maker = std::function<std::shared_ptr<Sprite>(const std::string&, float scale)>;

// Built on the first call and kept for the program's life. It holds only the recipes; nothing is
// painted until a maker is called. The map's key order is what makes BuiltinSpriteNames sorted.
const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> makers = {
        {"white", White},
        {"circle",
         [](const std::string& n, float k) {
             // Radius 63 leaves a one-pixel margin, so the soft edge is not cut off by the
             // texture.
             return PaintLayers(n, 128, 128, k, {{[](Vec2 p) { return Circle(p, {64, 64}, 63); }}});
         }},
        {"ring",
         [](const std::string& n, float k) {
             return PaintLayers(n, 128, 128, k, {{[](Vec2 p) { return RingShape(p, {64, 64}, 57, 12); }}});
         }},
        {"rounded",
         [](const std::string& n, float k) {
             // The corner curve ends 20.5 pixels in, inside the 24-pixel border, so the curves
             // stay wholly within the border corners.
             return PaintLayers(n, 64, 64, k, {{[](Vec2 p) {
                                    return Box(p, {32, 32}, {31.5f, 31.5f}, 20);
                                }}},
                                {24, 24, 24, 24});
         }},
        {"rounded_outline",
         [](const std::string& n, float k) {
             return PaintLayers(n, 64, 64, k, {{[](Vec2 p) {
                                    return std::fabs(Box(p, {32, 32}, {29.5f, 29.5f}, 18)) - 2;
                                }}},
                                {24, 24, 24, 24});
         }},
        {"star",
         [](const std::string& n, float k) {
             // The centre is below the middle because a star pointing up reaches 58 above it but
             // only about 47 below.
             auto pts = StarPoints({64, 68}, 58, 26, 5);
             return PaintLayers(n, 128, 128, k, {{[pts](Vec2 p) { return Polygon(p, pts) - 3; }}});
         }},
        {"star_gold",
         [](const std::string& n, float k) {
             // A gold star with a darker rim and a lighter face: reads on light and dark boxes.
             auto outer = StarPoints({64, 68}, 60, 27, 5);
             auto face = StarPoints({64, 66}, 40, 18, 5);
             // The same outline is used twice, grown by 2 and shrunk by 5, which leaves a rim 7
             // pixels wide. These colours are baked in, so a tint multiplies gold rather than
             // white.
             return PaintLayers(n, 128, 128, k,
                                {{[outer](Vec2 p) { return Polygon(p, outer) - 2; }, {0.78f, 0.42f, 0.04f, 1}},
                                 {[outer](Vec2 p) { return Polygon(p, outer) + 5; }, {1.0f, 0.76f, 0.12f, 1}},
                                 {[face](Vec2 p) { return Polygon(p, face); }, {1.0f, 0.88f, 0.38f, 1}}});
         }},
        {"coin",
         [](const std::string& n, float k) {
             auto pts = StarPoints({64, 66}, 26, 12, 5);
             return PaintLayers(n, 128, 128, k,
                                {{[](Vec2 p) {
                                      return Circle(p, {64, 64}, 62);
                                  },
                                  {0.78f, 0.52f, 0.08f, 1}},
                                 {[](Vec2 p) {
                                      // The face is centred 3 pixels above the disc, so the rim is
                                      // 7 pixels thick at the top and 13 at the bottom.
                                      return Circle(p, {64, 61}, 52);
                                  },
                                  {1.0f, 0.80f, 0.20f, 1}},
                                 {[](Vec2 p) {
                                      return RingShape(p, {64, 61}, 44, 3);
                                  },
                                  {0.86f, 0.60f, 0.12f, 1}},
                                 {[pts](Vec2 p) { return Polygon(p, pts) - 1; }, {1.0f, 0.92f, 0.50f, 1}},
                                 {[](Vec2 p) {
                                      // Angles 200 to 250 lie at the upper left. This translucent
                                      // highlight is last so that it shows over the face.
                                      return Arc(p, {64, 61}, 38, 5, 200, 250);
                                  },
                                  {1, 1, 1, 0.55f}}});
         }},
        {"heart",
         [](const std::string& n, float k) {
             std::vector<Vec2> tip{{16, 56}, {112, 56}, {64, 112}};
             return PaintLayers(
                 n, 128, 128, k, {{[tip](Vec2 p) {
                     // The triangle grown by 2 spans x 14 to 114, the same as the two circles
                     // together, so the sides join without a step.
                     return std::min({Circle(p, {41, 44}, 27), Circle(p, {87, 44}, 27), Polygon(p, tip) - 2});
                 }}});
         }},
        {"joystick_base",
         [](const std::string& n, float k) {
             return PaintLayers(n, 256, 256, k,
                                {{[](Vec2 p) {
                                      return Circle(p, {128, 128}, 124);
                                  },
                                  {1, 1, 1, 0.28f}},
                                 {[](Vec2 p) {
                                      // The ring's outer edge meets the disc's at radius 124.
                                      // Where they overlap, the opacity is 0.8 + 0.28 * 0.2 =
                                      // 0.856.
                                      return RingShape(p, {128, 128}, 121, 6);
                                  },
                                  {1, 1, 1, 0.8f}}});
         }},
        {"joystick_knob",
         [](const std::string& n, float k) {
             // Calls Paint directly because the brightness varies from pixel to pixel, while a
             // Layer has one colour.
             return Paint(n, 128, 128, k, [](Vec2 p, float px) {
                 float d = Len(p - Vec2{64, 64});
                 // Darkens with the square of the distance: 1 at the centre, 0.955 at half the
                 // radius and 0.82 at the edge.
                 float shade = 1.f - 0.18f * std::clamp(d / 62.f, 0.f, 1.f) * std::clamp(d / 62.f, 0.f, 1.f);
                 return Color{shade, shade, shade, Coverage((d - 62) * px)};
             });
         }},
        {"silhouette",
         [](const std::string& n, float k) {
             // A trophy: the item picture of the unlock display is tinted black over white.
             return PaintLayers(
                 n, 128, 192, k, {{[](Vec2 p) {
                     float cup = Box(p, {64, 58}, {40, 40}, 16);
                     float rim = Box(p, {64, 22}, {46, 6}, 4);
                     // The rings mirror each other about x = 64, and the inner part of each is
                     // hidden in the cup, leaving loops at the sides.
                     float handles = std::min(RingShape(p, {22, 56}, 16, 7), RingShape(p, {106, 56}, 16, 7));
                     float stem = Box(p, {64, 114}, {9, 20}, 2);
                     float base = Box(p, {64, 146}, {34, 10}, 5);
                     float plinth = Box(p, {64, 172}, {48, 12}, 4);
                     return std::min({cup, rim, handles, stem, base, plinth});
                 }}});
         }},
        {"check",
         [](const std::string& n, float k) {
             return PaintLayers(
                 n, 128, 128, k, {{[](Vec2 p) {
                     // Both strokes end at (54, 92), where their round caps merge into a smooth
                     // joint.
                     return std::min(Segment(p, {28, 66}, {54, 92}, 10), Segment(p, {54, 92}, {100, 38}, 10));
                 }}});
         }},
        {"cross",
         [](const std::string& n, float k) {
             return PaintLayers(
                 n, 128, 128, k, {{[](Vec2 p) {
                     return std::min(Segment(p, {34, 34}, {94, 94}, 10), Segment(p, {94, 34}, {34, 94}, 10));
                 }}});
         }},
        {"play",
         [](const std::string& n, float k) {
             std::vector<Vec2> tri{{42, 30}, {100, 64}, {42, 98}};
             return PaintLayers(n, 128, 128, k, {{[tri](Vec2 p) { return Polygon(p, tri) - 5; }}});
         }},
        {"pause",
         [](const std::string& n, float k) {
             return PaintLayers(n, 128, 128, k, {{[](Vec2 p) {
                                    return std::min(Box(p, {44, 64}, {13, 38}, 5), Box(p, {84, 64}, {13, 38}, 5));
                                }}});
         }},
        {"arrow",
         [](const std::string& n, float k) {
             std::vector<Vec2> head{{70, 30}, {108, 64}, {70, 98}};
             return PaintLayers(n, 128, 128, k, {{[head](Vec2 p) {
                                    // The shaft runs on to x = 94 with its cap, well inside the
                                    // head that starts near 70, so no gap shows.
                                    return std::min(Segment(p, {22, 64}, {84, 64}, 10), Polygon(p, head) - 3);
                                }}});
         }},
        {"gear",
         [](const std::string& n, float k) {
             return PaintLayers(n, 128, 128, k, {{[](Vec2 p) {
                                    Vec2 d = p - Vec2{64, 64};
                                    float a = std::atan2(d.y, d.x);
                                    // cos(8a) gives eight teeth. The gain and clamp flatten tops
                                    // and valleys, leaving short flanks where the cosine is
                                    // between -0.2 and 0.2; the radius then runs from 44 to 58.
                                    float tooth = std::clamp(std::cos(8 * a) * 2.5f + 0.5f, 0.f, 1.f);
                                    float outer = Len(d) - (44 + 14 * tooth);
                                    return std::max(outer, -Circle(p, {64, 64}, 18));
                                }}});
         }},
        {"home",
         [](const std::string& n, float k) {
             std::vector<Vec2> roof{{14, 62}, {64, 16}, {114, 62}};
             return PaintLayers(n, 128, 128, k, {{[roof](Vec2 p) {
                                    float house = std::min(Polygon(p, roof) - 3, Box(p, {64, 84}, {36, 30}, 3));
                                    // The doorway reaches y = 116, past the wall's bottom at 114,
                                    // so it is open below.
                                    return std::max(house, -Box(p, {64, 96}, {11, 20}, 3));
                                }}});
         }},
        {"restart",
         [](const std::string& n, float k) {
             std::vector<Vec2> head{{84, 10}, {112, 30}, {80, 48}};
             return PaintLayers(n, 128, 128, k, {{[head](Vec2 p) {
                                    // The arc covers 300 degrees and leaves a gap at the upper
                                    // right; the arrow head sits on its -40 degree end.
                                    return std::min(Arc(p, {64, 66}, 38, 13, -40, 260), Polygon(p, head) - 2);
                                }}});
         }},
        {"speaker", [](const std::string& n, float k) { return Speaker(n, k, false); }},
        {"speaker_off", [](const std::string& n, float k) { return Speaker(n, k, true); }},
        {"vibrate",
         [](const std::string& n, float k) {
             return PaintLayers(n, 128, 128, k, {{[](Vec2 p) {
                                    float phone = std::fabs(Box(p, {64, 64}, {22, 40}, 8)) - 4;
                                    float waves = 1e9f;
                                    const Vec2 zig[] = {{20, 40}, {10, 52}, {20, 64}, {10, 76}, {20, 88}};
                                    // Five points make four strokes, and 128 - x mirrors each one
                                    // to the other side of the phone.
                                    for (int i = 0; i + 1 < 5; ++i) {
                                        waves = std::min(waves, Segment(p, zig[i], zig[i + 1], 3.5f));
                                        waves = std::min(waves, Segment(p, {128 - zig[i].x, zig[i].y},
                                                                        {128 - zig[i + 1].x, zig[i + 1].y}, 3.5f));
                                    }
                                    return std::min(phone, waves);
                                }}});
         }},
        {"tap",
         [](const std::string& n, float k) {
             // The dot is opaque and the rings fade outwards, at 0.7 and then 0.4 opacity.
             return PaintLayers(n, 128, 128, k,
                                {{[](Vec2 p) {
                                     return Circle(p, {64, 64}, 16);
                                 }},
                                 {[](Vec2 p) {
                                      return RingShape(p, {64, 64}, 34, 6);
                                  },
                                  {1, 1, 1, 0.7f}},
                                 {[](Vec2 p) {
                                      return RingShape(p, {64, 64}, 52, 5);
                                  },
                                  {1, 1, 1, 0.4f}}});
         }},
    };
    return makers;
}

}  // namespace

// The names are copied from the map once, so the returned reference stays valid and later calls
// cost nothing.
const std::vector<std::string>& BuiltinSpriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& [n, m] : Makers()) v.push_back(n);
        return v;
    }();
    return names;
}

std::shared_ptr<Sprite> MakeBuiltinSprite(const std::string& name, float scale) {
    auto it = Makers().find(name);
    if (it == Makers().end()) return nullptr;
    // Written as !(scale > 0) so that NaN is caught along with zero and negatives; these and
    // infinity fall back to 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // The clamp bounds the texture size: a 128-pixel picture comes out between 2 and 2048 pixels.
    // Each call paints a new sprite, as nothing is cached here.
    return it->second(name, std::clamp(scale, 1.f / 64, 16.f));
}

}  // namespace engine
