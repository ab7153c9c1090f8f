// The named prop meshes. Shapes are built from a few operations (flat polygons, surfaces of
// revolution, lofts of cross-sections, tubes along a path, transformed copies of the primitives)
// and kept low in triangles: software rasterisers pay for every one on the main thread.
#include "platform/render/procedural_meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace engine {
namespace {

using C = CarDimensions;

// Collects triangles; Finish() turns every triangle outward (by its vertex normals) and bounds it.
class Builder {
public:
    uint32_t V(Vec3 p, Vec3 n, Vec2 uv = {}) {
        m_.vertices.push_back({p, n, uv});
        return uint32_t(m_.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { m_.indices.insert(m_.indices.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // A flat convex polygon facing `normal` (its winding is fixed at the end), UVs planar 0..1.
    void Poly(const std::vector<Vec3>& pts, Vec3 normal) {
        if (pts.size() < 3) return;
        Vec3 n = normal.Normalized();
        Vec3 ax = (pts[1] - pts[0]).Normalized();
        Vec3 ay = Cross(n, ax);
        float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (Vec3 p : pts) {
            u0 = std::min(u0, Dot(p, ax)), u1 = std::max(u1, Dot(p, ax));
            v0 = std::min(v0, Dot(p, ay)), v1 = std::max(v1, Dot(p, ay));
        }
        uint32_t base = uint32_t(m_.vertices.size());
        for (Vec3 p : pts)
            V(p, n, {(Dot(p, ax) - u0) / std::max(1e-6f, u1 - u0), (Dot(p, ay) - v0) / std::max(1e-6f, v1 - v0)});
        for (uint32_t i = 1; i + 1 < pts.size(); ++i) Tri(base, base + i, base + i + 1);
    }
    void FlatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) { Poly({a, b, c, d}, outward); }
    // A box (centre, full size), optionally turned.
    void Box(Vec3 centre, Vec3 size, Quat rot = Quat::Identity()) {
        Append(GenBox(size), Mat4::TRS(centre, rot, Vec3::One()));
    }
    void Append(const MeshData& src, const Mat4& xf) {
        uint32_t base = uint32_t(m_.vertices.size());
        // Normals go through the inverse transpose (right for non-uniform scales).
        Mat4 inv = xf.Inverse();
        for (const Vertex& v : src.vertices) {
            Vec3 a = v.normal;
            Vec3 n = Vec3{inv.at(0, 0) * a.x + inv.at(1, 0) * a.y + inv.at(2, 0) * a.z,
                          inv.at(0, 1) * a.x + inv.at(1, 1) * a.y + inv.at(2, 1) * a.z,
                          inv.at(0, 2) * a.x + inv.at(1, 2) * a.y + inv.at(2, 2) * a.z}
                         .Normalized();
            m_.vertices.push_back({xf.MultiplyPoint(v.position), n, v.uv});
        }
        for (uint32_t i : src.indices) m_.indices.push_back(base + i);
    }
    void Append(const Builder& b) { Append(b.m_, Mat4::Identity()); }
    // Surface of revolution about Y through the (radius, y) profile, smooth along the profile
    // except where `creases` lists a profile index (there the normal breaks).
    void Lathe(const std::vector<Vec2>& profile, int segments, Vec3 centre = {}, float startDeg = 0,
               float spanDeg = 360) {
        if (profile.size() < 2) return;
        int n = int(profile.size());
        std::vector<Vec2> normals(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Vec2 a = profile[size_t(std::max(0, i - 1))], b = profile[size_t(std::min(n - 1, i + 1))];
            Vec2 t{b.x - a.x, b.y - a.y};
            // Outward: the profile runs bottom to top on the outside, so the normal is (dy, -dx).
            float len = std::sqrt(t.x * t.x + t.y * t.y);
            normals[size_t(i)] = len > 1e-6f ? Vec2{t.y / len, -t.x / len} : Vec2{1, 0};
        }
        int cols = segments;
        uint32_t base = uint32_t(m_.vertices.size());
        for (int s = 0; s <= cols; ++s) {
            float a = (startDeg + spanDeg * float(s) / float(cols)) * kDeg2Rad;
            float ca = std::cos(a), sa = std::sin(a);
            for (int i = 0; i < n; ++i) {
                Vec2 p = profile[size_t(i)], q = normals[size_t(i)];
                V(centre + Vec3{p.x * ca, p.y, p.x * sa}, Vec3{q.x * ca, q.y, q.x * sa},
                  {float(s) / float(cols), float(i) / float(n - 1)});
            }
        }
        for (int s = 0; s < cols; ++s)
            for (int i = 0; i + 1 < n; ++i) {
                uint32_t a = base + uint32_t(s * n + i), b = a + 1, c = a + uint32_t(n) + 1, d = a + uint32_t(n);
                Quad(a, b, c, d);
            }
    }
    // A round tube of `radius` through `path` (open ends closed by the next shapes or left open).
    void Tube(const std::vector<Vec3>& path, float radius, int segments) {
        if (path.size() < 2) return;
        uint32_t base = uint32_t(m_.vertices.size());
        for (size_t i = 0; i < path.size(); ++i) {
            Vec3 t = (path[std::min(path.size() - 1, i + 1)] - path[i > 0 ? i - 1 : 0]).Normalized();
            Vec3 side =
                std::fabs(t.y) < 0.9f ? Cross(t, Vec3::Up()).Normalized() : Cross(t, Vec3::Right()).Normalized();
            Vec3 up = Cross(side, t);
            for (int s = 0; s <= segments; ++s) {
                float a = 2 * kPi * float(s) / float(segments);
                Vec3 n = side * std::cos(a) + up * std::sin(a);
                V(path[i] + n * radius, n, {float(s) / float(segments), float(i) / float(path.size() - 1)});
            }
        }
        uint32_t ring = uint32_t(segments + 1);
        for (uint32_t i = 0; i + 1 < path.size(); ++i)
            for (uint32_t s = 0; s < uint32_t(segments); ++s) {
                uint32_t a = base + i * ring + s;
                Quad(a, a + 1, a + ring + 1, a + ring);
            }
    }
    MeshData Finish() {
        WindOutward(m_);
        return std::move(m_);
    }
    MeshData& data() { return m_; }

private:
    MeshData m_;
};

// --- the car ---------------------------------------------------------------------------------
// A loft of rounded cross-sections along z for the lower body (bonnet, wheel arches, boot),
// a flat-faced greenhouse on top, and the glass, lights and trim as separate meshes on the same
// measurements, so each takes its own material.

struct CarStation {
    float z, halfWidth, bottom, top;
};

float ArchBottom(float z) {
    float b = C::bottom;
    if (std::fabs(z) > 1.95f) b += (std::fabs(z) - 1.95f) * 0.6f;
    const float arch = 0.42f;
    for (float zc : {-C::wheelZ, C::wheelZ}) {
        float dz = z - zc;
        if (std::fabs(dz) < arch) b = std::max(b, C::wheelRadius + std::sqrt(arch * arch - dz * dz));
    }
    return b;
}

CarStation StationAt(float z) {
    CarStation s;
    s.z = z;
    float az = std::fabs(z);
    float e = az > 1.7f ? (az - 1.7f) / (C::halfLength - 1.7f) : 0.0f;
    s.halfWidth = C::halfWidth * (1 - 0.18f * e * e);
    if (z < -1.3f) s.top = 0.88f + (z + C::halfLength) / 0.8f * 0.04f;
    else if (z < 0.55f) s.top = 0.92f;
    else s.top = 0.92f - 0.17f * std::pow((z - 0.55f) / (C::halfLength - 0.55f), 1.5f);
    s.bottom = ArchBottom(z);
    return s;
}

std::vector<float> CarStationZs() {
    std::vector<float> zs;
    for (int i = 0; i <= 42; ++i) zs.push_back(-C::halfLength + float(i) * 0.1f);
    for (float zc : {-C::wheelZ, C::wheelZ})
        for (float d : {-0.425f, -0.415f, 0.415f, 0.425f}) zs.push_back(zc + d);
    std::sort(zs.begin(), zs.end());
    zs.erase(std::unique(zs.begin(), zs.end(), [](float a, float b) { return std::fabs(a - b) < 0.004f; }), zs.end());
    zs.front() = -C::halfLength;
    zs.back() = C::halfLength;
    return zs;
}

// The cross-section, from the bottom centre round by the right side to the top and back by the left.
std::vector<Vec2> CarSection(const CarStation& s) {
    float w = s.halfWidth, b = s.bottom, t = s.top, h = std::max(0.05f, t - b);
    const Vec2 right[] = {
        {0.88f * w, b}, {w, b + 0.18f * h}, {w, b + 0.62f * h}, {0.95f * w, b + 0.9f * h}, {0.86f * w, t}};
    std::vector<Vec2> ring;
    ring.push_back({0, b});
    for (Vec2 p : right) ring.push_back(p);
    ring.push_back({0, t + 0.015f});
    for (int i = 4; i >= 0; --i) ring.push_back({-right[i].x, right[i].y});
    return ring;
}

// The greenhouse's eight corners: base (at the belt) rear-left, rear-right, front-left, front-right,
// then the roof's.
struct Cabin {
    Vec3 b[4], r[4];
};
Cabin CarCabin() {
    const float belt = 0.92f, baseW = 0.8f, roofW = 0.64f;
    Cabin c;
    c.b[0] = {-baseW, belt, -1.3f}, c.b[1] = {baseW, belt, -1.3f}, c.b[2] = {-baseW, belt, 0.55f},
    c.b[3] = {baseW, belt, 0.55f};
    c.r[0] = {-roofW, C::roof, -0.95f}, c.r[1] = {roofW, C::roof, -0.95f}, c.r[2] = {-roofW, C::roof, 0.1f},
    c.r[3] = {roofW, C::roof, 0.1f};
    return c;
}

Vec3 FaceNormal(Vec3 a, Vec3 b, Vec3 c, Vec3 awayFrom) {
    Vec3 n = Cross(b - a, c - a).Normalized();
    return Dot(n, a - awayFrom) < 0 ? -n : n;
}

MeshData CarBody() {
    Builder bl;
    std::vector<float> zs = CarStationZs();
    std::vector<std::vector<Vec2>> rings;
    for (float z : zs) rings.push_back(CarSection(StationAt(z)));
    size_t k = rings[0].size();
    // Vertices carry provisional normals; smooth ones are accumulated from the faces below.
    MeshData& m = bl.data();
    for (size_t i = 0; i < zs.size(); ++i)
        for (size_t j = 0; j < k; ++j) m.vertices.push_back({{rings[i][j].x, rings[i][j].y, zs[i]}, {}, {}});
    for (size_t i = 0; i + 1 < zs.size(); ++i)
        for (size_t j = 0; j < k; ++j) {
            uint32_t a = uint32_t(i * k + j), b = uint32_t(i * k + (j + 1) % k);
            uint32_t c = uint32_t((i + 1) * k + (j + 1) % k), d = uint32_t((i + 1) * k + j);
            bl.Quad(a, b, c, d);
        }
    // Smooth normals from the faces, pointed away from the body's axis.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vertex& a = m.vertices[m.indices[t]];
        Vertex& b = m.vertices[m.indices[t + 1]];
        Vertex& c = m.vertices[m.indices[t + 2]];
        Vec3 fn = Cross(b.position - a.position, c.position - a.position);
        a.normal += fn, b.normal += fn, c.normal += fn;
    }
    float sign = 0;
    for (const Vertex& v : m.vertices) sign += Dot(v.normal, v.position - Vec3{0, 0.55f, v.position.z});
    for (Vertex& v : m.vertices) v.normal = (sign < 0 ? -v.normal : v.normal).Normalized();
    // Nose and tail faces.
    for (int end = 0; end < 2; ++end) {
        const std::vector<Vec2>& ring = end == 0 ? rings.front() : rings.back();
        float z = end == 0 ? zs.front() : zs.back();
        std::vector<Vec3> pts;
        for (Vec2 p : ring) pts.push_back({p.x, p.y, z});
        bl.Poly(pts, {0, 0, end == 0 ? -1.0f : 1.0f});
    }
    // The greenhouse: flat faces (roof, windscreen, rear window, sides).
    Cabin c = CarCabin();
    Vec3 mid{0, 1.15f, -0.45f};
    auto face = [&](Vec3 a, Vec3 b, Vec3 cc, Vec3 d) { bl.FlatQuad(a, b, cc, d, FaceNormal(a, b, cc, mid)); };
    face(c.r[0], c.r[1], c.r[3], c.r[2]);
    face(c.b[2], c.b[3], c.r[3], c.r[2]);
    face(c.b[0], c.b[1], c.r[1], c.r[0]);
    face(c.b[0], c.b[2], c.r[2], c.r[0]);
    face(c.b[1], c.b[3], c.r[3], c.r[1]);
    return bl.Finish();
}

// A window: the part (s0..s1 along, t0..t1 up) of a cabin face, lifted off it a little.
void Window(Builder& bl, Vec3 b0, Vec3 b1, Vec3 r0, Vec3 r1, float s0, float s1, float t0, float t1) {
    Vec3 mid{0, 1.15f, -0.45f};
    auto at = [&](float s, float t) { return Lerp(Lerp(b0, b1, s), Lerp(r0, r1, s), t); };
    Vec3 n = FaceNormal(b0, b1, r1, mid);
    Vec3 lift = n * 0.012f;
    bl.FlatQuad(at(s0, t0) + lift, at(s1, t0) + lift, at(s1, t1) + lift, at(s0, t1) + lift, n);
}

MeshData CarGlass() {
    Builder bl;
    Cabin c = CarCabin();
    Window(bl, c.b[2], c.b[3], c.r[2], c.r[3], 0.07f, 0.93f, 0.1f, 0.9f);  // windscreen
    Window(bl, c.b[0], c.b[1], c.r[0], c.r[1], 0.1f, 0.9f, 0.12f, 0.86f);  // rear window
    for (int side = 0; side < 2; ++side) {
        int i0 = side, i1 = side + 2;  // rear and front corners of this side
        Window(bl, c.b[i0], c.b[i1], c.r[i0], c.r[i1], 0.1f, 0.47f, 0.12f, 0.88f);
        Window(bl, c.b[i0], c.b[i1], c.r[i0], c.r[i1], 0.53f, 0.9f, 0.12f, 0.88f);
    }
    return bl.Finish();
}

MeshData CarTyres() {
    // Rounded tread: a lathe about the axle, turned onto X.
    Builder one;
    const float r = C::wheelRadius, hw = C::tyreWidth * 0.5f;
    std::vector<Vec2> profile = {{0.0f, -hw},    {r * 0.62f, -hw}, {r * 0.9f, -hw * 0.95f}, {r, -hw * 0.55f},
                                 {r * 1.01f, 0}, {r, hw * 0.55f},  {r * 0.9f, hw * 0.95f},  {r * 0.62f, hw},
                                 {0.0f, hw}};
    one.Lathe(profile, 18);
    MeshData tyre = one.Finish();
    Builder bl;
    for (float x : {-C::wheelX, C::wheelX})
        for (float z : {-C::wheelZ, C::wheelZ})
            bl.Append(tyre, Mat4::TRS({x, r, z}, Quat::Euler(0, 0, 90), Vec3::One()));
    return bl.Finish();
}

MeshData CarRims() {
    Builder one;
    std::vector<Vec2> profile = {{0.0f, 0.045f}, {0.06f, 0.04f}, {0.075f, 0.02f}, {0.19f, 0.016f}, {0.215f, 0.0f}};
    one.Lathe(profile, 14);
    // Five spokes as low ridges.
    for (int i = 0; i < 5; ++i) {
        Quat q = Quat::Euler(0, float(i) * 72.0f, 0);
        one.Box(q * Vec3{0, 0.022f, 0.13f}, {0.035f, 0.012f, 0.13f}, q);
    }
    MeshData rim = one.Finish();
    Builder bl;
    const float out = C::wheelX + C::tyreWidth * 0.5f - 0.005f;
    for (int side = 0; side < 2; ++side)
        for (float z : {-C::wheelZ, C::wheelZ}) {
            float s = side == 0 ? -1.0f : 1.0f;
            bl.Append(rim, Mat4::TRS({s * out, C::wheelRadius, z}, Quat::Euler(0, 0, side == 0 ? 90.0f : -90.0f),
                                     Vec3::One()));
        }
    return bl.Finish();
}

MeshData Ellipsoid(float rx, float ry, float rz, int seg = 10, int rings = 6) {
    MeshData s = GenSphere(1.0f, seg, rings);
    Builder b;
    b.Append(s, Mat4::TRS({}, Quat::Identity(), {rx, ry, rz}));
    return b.Finish();
}

MeshData CarLights(bool front) {
    Builder bl;
    const CarStation end = StationAt(front ? C::halfLength : -C::halfLength);
    float z = front ? C::halfLength - 0.005f : -C::halfLength + 0.005f;
    float y = front ? end.bottom + (end.top - end.bottom) * 0.68f : end.bottom + (end.top - end.bottom) * 0.72f;
    float x = end.halfWidth * (front ? 0.7f : 0.74f);
    MeshData lamp = front ? Ellipsoid(0.17f, 0.065f, 0.05f) : Ellipsoid(0.15f, 0.055f, 0.045f);
    for (float s : {-1.0f, 1.0f}) bl.Append(lamp, Mat4::TRS({s * x, y, z}, Quat::Identity(), Vec3::One()));
    return bl.Finish();
}

MeshData CarTrim() {
    Builder bl;
    MeshData bar = GenCapsule(0.075f, 1.7f, 8, 2);
    for (float z : {C::halfLength + 0.02f, -C::halfLength - 0.02f})
        bl.Append(bar, Mat4::TRS({0, 0.33f, z}, Quat::Euler(0, 0, 90), Vec3::One()));
    const CarStation nose = StationAt(C::halfLength);
    bl.Box({0, nose.bottom + (nose.top - nose.bottom) * 0.42f, C::halfLength + 0.005f}, {0.72f, 0.13f, 0.03f});
    // Side mirrors at the foot of the windscreen.
    for (float s : {-1.0f, 1.0f}) bl.Box({s * 0.9f, 1.0f, 0.5f}, {0.16f, 0.08f, 0.1f}, Quat::Euler(0, s * 12.0f, 0));
    return bl.Finish();
}

// --- gallery, museum and decor -----------------------------------------------------------------

// A moulded picture frame around a 1.8 x 1.2 m opening, its back on z = 0, facing +Z.
MeshData PictureFrame() {
    Builder bl;
    const float iw = 0.9f, ih = 0.6f;
    // (outward offset from the opening's edge, depth) from the inner lip round to the back.
    const Vec2 profile[] = {{0.0f, 0.02f}, {0.0f, 0.07f}, {0.05f, 0.1f}, {0.1f, 0.085f}, {0.15f, 0.06f}, {0.15f, 0.0f}};
    for (size_t i = 0; i + 1 < std::size(profile); ++i) {
        Vec2 a = profile[i], b = profile[i + 1];
        for (int side = 0; side < 4; ++side) {
            auto corner = [&](Vec2 p, int k) {
                float w = iw + p.x, h = ih + p.x;
                const Vec2 c[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
                Vec2 q = c[k % 4];
                return Vec3{q.x, q.y, p.y};
            };
            Vec3 p0 = corner(a, side), p1 = corner(a, side + 1), p2 = corner(b, side + 1), p3 = corner(b, side);
            // Outward normal from the profile's slope, in the side's outward direction.
            Vec2 dir = side == 0 ? Vec2{0, -1} : side == 1 ? Vec2{1, 0} : side == 2 ? Vec2{0, 1} : Vec2{-1, 0};
            float dx = b.x - a.x, dz = b.y - a.y;
            Vec3 n = Vec3{dir.x * dz, dir.y * dz, -dx}.Normalized();
            if (n.LengthSq() < 0.5f) n = {0, 0, 1};
            // Faces whose normal points into the opening are the inner lip.
            bl.FlatQuad(p0, p1, p2, p3, n.z < -0.9f ? Vec3{0, 0, -1} : (dz == 0 && dx < 0 ? Vec3{0, 0, 1} : n));
        }
    }
    return bl.Finish();
}

// A pedestal in the unit box: a wider foot, the shaft, a cap with a lip.
MeshData Plinth() {
    Builder bl;
    bl.Box({0, -0.46f, 0}, {1.0f, 0.08f, 1.0f});
    bl.Box({0, -0.41f, 0}, {0.97f, 0.03f, 0.97f});
    bl.Box({0, 0.0f, 0}, {0.93f, 0.8f, 0.93f});
    bl.Box({0, 0.42f, 0}, {0.97f, 0.04f, 0.97f});
    bl.Box({0, 0.47f, 0}, {1.0f, 0.06f, 1.0f});
    return bl.Finish();
}

// A gallery bench, 2.4 m long, seat top at 0.47 m: three slats (wood) and two leg frames (metal).
MeshData BenchSeat() {
    Builder bl;
    for (int i = 0; i < 3; ++i) bl.Box({0, 0.445f, -0.26f + float(i) * 0.26f}, {2.4f, 0.05f, 0.22f});
    bl.Box({0, 0.4f, 0}, {2.3f, 0.04f, 0.06f});
    return bl.Finish();
}
MeshData BenchLegs() {
    Builder bl;
    for (float x : {-0.95f, 0.95f}) {
        for (float z : {-0.32f, 0.32f}) bl.Box({x, 0.21f, z}, {0.06f, 0.42f, 0.06f});
        bl.Box({x, 0.4f, 0}, {0.07f, 0.04f, 0.76f});
        bl.Box({x, 0.05f, 0}, {0.05f, 0.04f, 0.7f});
    }
    return bl.Finish();
}

// A tapered pot 0.62 m tall with a rim and soil; the leaves start at its top.
MeshData PlantPot() {
    Builder bl;
    bl.Lathe({{0.0f, 0.0f},
              {0.24f, 0.0f},
              {0.26f, 0.04f},
              {0.33f, 0.5f},
              {0.36f, 0.52f},
              {0.37f, 0.6f},
              {0.33f, 0.62f},
              {0.31f, 0.55f},
              {0.0f, 0.56f}},
             14);
    return bl.Finish();
}
MeshData PlantLeaves() {
    Builder bl;
    MeshData leaf = Ellipsoid(0.09f, 0.04f, 0.42f, 8, 4);
    // Two rings of long leaves arching out and a tuft in the middle.
    for (int i = 0; i < 9; ++i) {
        float yaw = float(i) * 40.0f + (i % 2) * 11.0f;
        float lift = i % 2 == 0 ? -28.0f : -48.0f;
        Quat q = Quat::Euler(0, yaw, 0) * Quat::Euler(lift, 0, 0);
        bl.Append(leaf, Mat4::TRS(Vec3{0, 0.62f + (i % 3) * 0.06f, 0} + q * Vec3{0, 0, 0.36f}, q, Vec3::One()));
    }
    for (int i = 0; i < 5; ++i) {
        Quat q = Quat::Euler(0, float(i) * 72.0f + 20, 0) * Quat::Euler(-70.0f, 0, 0);
        bl.Append(leaf, Mat4::TRS(Vec3{0, 0.66f, 0} + q * Vec3{0, 0, 0.34f}, q, {0.9f, 1, 0.9f}));
    }
    return bl.Finish();
}

// A rope-barrier post: weighted foot, chromed pole and knob, 0.95 m tall, standing on y = 0.
MeshData Stanchion() {
    Builder bl;
    bl.Lathe({{0.0f, 0.0f},
              {0.17f, 0.0f},
              {0.17f, 0.02f},
              {0.1f, 0.05f},
              {0.03f, 0.07f},
              {0.025f, 0.1f},
              {0.025f, 0.88f},
              {0.045f, 0.9f},
              {0.05f, 0.93f},
              {0.03f, 0.96f},
              {0.0f, 0.965f}},
             10);
    return bl.Finish();
}
// A sagging rope between two posts: x from -0.5 to 0.5 (scale x by the span), hung at y = 0.
MeshData Rope() {
    Builder bl;
    std::vector<Vec3> path;
    for (int i = 0; i <= 10; ++i) {
        float x = -0.5f + float(i) * 0.1f;
        path.push_back({x, -0.14f * (1 - 4 * x * x), 0});
    }
    bl.Tube(path, 0.028f, 6);
    return bl.Finish();
}

// A hanging cloth in the unit square of x and y, facing +Z, in soft vertical folds that deepen
// toward the hem (the folds are metres deep whatever the scale of x and y).
MeshData Drape() {
    Builder bl;
    const int cols = 32, rows = 4;
    uint32_t base = 0;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            float u = float(c) / cols, v = float(r) / rows;
            float x = u - 0.5f, y = 0.5f - v;
            float depth = 0.02f + 0.03f * v;
            float a = u * 2 * kPi * 5;
            float z = depth * std::sin(a);
            // dz/dx along the fold; the cloth hangs straight in y.
            float slope = depth * std::cos(a) * 2 * kPi * 5;
            Vec3 n = Vec3{-slope * 0.25f, 0, 1}.Normalized();
            uint32_t i = bl.V({x, y, z}, n, {u, 1 - v});
            if (r == 0 && c == 0) base = i;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint32_t a = base + uint32_t(r * (cols + 1) + c);
            bl.Quad(a, a + 1, a + uint32_t(cols + 1) + 1, a + uint32_t(cols + 1));
        }
    return bl.Finish();
}

// Tassels along a cloth's hem, x from -0.5 to 0.5, hanging from y = 0.
MeshData Fringe() {
    Builder bl;
    MeshData tassel = GenCone(0.035f, 0.14f, 6);
    for (int i = 0; i < 13; ++i) {
        float x = -0.46f + float(i) * (0.92f / 12);
        bl.Append(tassel, Mat4::TRS({x, -0.07f, 0}, Quat::Euler(180, 0, 0), {0.6f, 1, 1}));
    }
    bl.Box({0, 0, 0}, {1.0f, 0.04f, 0.04f});
    return bl.Finish();
}

// The two posts of a rope barrier before a picture, 2.4 m apart (the rope between them is its
// own mesh, "rope", for its own colour).
MeshData BarrierPosts() {
    Builder bl;
    MeshData post = Stanchion();
    for (float x : {-1.2f, 1.2f}) bl.Append(post, Mat4::TRS({x, 0, 0}, Quat::Identity(), Vec3::One()));
    return bl.Finish();
}

// --- museum exhibits: pieces in the unit box, sized by each piece's scale ----------------------

// A long bone along Y with knobbed ends.
MeshData Bone() {
    Builder bl;
    bl.Lathe({{0.0f, -0.5f},
              {0.3f, -0.48f},
              {0.46f, -0.42f},
              {0.42f, -0.33f},
              {0.24f, -0.24f},
              {0.2f, 0.0f},
              {0.24f, 0.24f},
              {0.42f, 0.33f},
              {0.46f, 0.42f},
              {0.3f, 0.48f},
              {0.0f, 0.5f}},
             8);
    // Two knuckles at each end.
    MeshData knob = GenSphere(0.5f, 6, 4);
    for (float y : {-0.42f, 0.42f})
        for (float x : {-0.2f, 0.2f}) bl.Append(knob, Mat4::TRS({x, y, 0}, Quat::Identity(), {0.55f, 0.16f, 0.6f}));
    return bl.Finish();
}

// A vertebra: a round body along Z, a spine rising from it and two wings.
MeshData Vertebra() {
    Builder bl;
    MeshData body = GenCylinder(0.5f, 1.0f, 10);
    bl.Append(body, Mat4::TRS({0, -0.12f, 0}, Quat::Euler(90, 0, 0), {0.75f, 0.8f, 0.6f}));
    bl.Append(GenCone(0.5f, 1.0f, 6), Mat4::TRS({0, 0.25f, -0.05f}, Quat::Euler(-10, 0, 0), {0.3f, 0.5f, 0.4f}));
    bl.Box({0, 0.02f, 0}, {1.0f, 0.14f, 0.3f});
    return bl.Finish();
}

// A rib: a bent rod from the top of the box curving out and down.
MeshData Rib() {
    Builder bl;
    std::vector<Vec3> path;
    for (int i = 0; i <= 8; ++i) {
        float t = float(i) / 8;
        path.push_back({0.35f * std::sin(t * kPi) - 0.1f, 0.47f - t * 0.94f, 0});
    }
    bl.Tube(path, 0.18f, 6);
    return bl.Finish();
}

// A long skull along Z (the snout toward +Z), with brows and a jaw.
MeshData Skull() {
    Builder bl;
    bl.Append(GenSphere(0.5f, 10, 7), Mat4::TRS({0, 0.08f, -0.2f}, Quat::Identity(), {0.95f, 0.8f, 0.6f}));
    bl.Append(GenSphere(0.5f, 10, 6), Mat4::TRS({0, 0.0f, 0.2f}, Quat::Identity(), {0.65f, 0.55f, 0.62f}));
    bl.Append(GenSphere(0.5f, 8, 5), Mat4::TRS({0, -0.3f, 0.1f}, Quat::Identity(), {0.6f, 0.25f, 0.75f}));
    for (float x : {-0.28f, 0.28f})
        bl.Append(GenSphere(0.5f, 6, 4), Mat4::TRS({x, 0.3f, 0.0f}, Quat::Identity(), {0.3f, 0.2f, 0.3f}));
    return bl.Finish();
}

// A marble head: skull, nose, chin and curls of hair.
MeshData StatueHead() {
    Builder bl;
    bl.Append(GenSphere(0.5f, 12, 8), Mat4::TRS({0, 0.05f, -0.02f}, Quat::Identity(), {0.8f, 0.9f, 0.85f}));
    bl.Append(GenSphere(0.5f, 6, 4), Mat4::TRS({0, -0.02f, 0.4f}, Quat::Euler(20, 0, 0), {0.14f, 0.25f, 0.2f}));
    bl.Append(GenSphere(0.5f, 8, 5), Mat4::TRS({0, -0.3f, 0.2f}, Quat::Identity(), {0.45f, 0.3f, 0.4f}));
    for (int i = 0; i < 7; ++i) {
        float a = float(i) / 6 * kPi;
        bl.Append(GenSphere(0.5f, 6, 4),
                  Mat4::TRS({0.38f * std::cos(a), 0.32f + 0.12f * std::sin(a), -0.05f - 0.1f * std::sin(a)},
                            Quat::Identity(), Vec3::One() * 0.26f));
    }
    bl.Append(GenCylinder(0.5f, 1.0f, 10), Mat4::TRS({0, -0.4f, -0.05f}, Quat::Identity(), {0.4f, 0.2f, 0.4f}));
    return bl.Finish();
}

// A torso in drapery: chest and shoulders over a tapering waist, a fold across it.
MeshData StatueTorso() {
    Builder bl;
    bl.Lathe({{0.0f, -0.5f},
              {0.34f, -0.5f},
              {0.36f, -0.3f},
              {0.32f, -0.05f},
              {0.38f, 0.2f},
              {0.46f, 0.38f},
              {0.4f, 0.47f},
              {0.16f, 0.5f},
              {0.0f, 0.5f}},
             12);
    std::vector<Vec3> sash;
    for (int i = 0; i <= 6; ++i) {
        float t = float(i) / 6;
        sash.push_back({-0.42f + 0.84f * t, 0.4f - 0.75f * t, 0.3f * std::sin(t * kPi) + 0.05f});
    }
    bl.Tube(sash, 0.07f, 6);
    MeshData m = bl.Finish();
    // Flatten front to back: a body, not a barrel.
    for (Vertex& v : m.vertices) {
        v.position.z *= 0.72f;
        v.normal = Vec3{v.normal.x, v.normal.y, v.normal.z / 0.72f}.Normalized();
    }
    m.ComputeBounds();
    return m;
}

// A classical column in the unit box: a square plinth foot, a round base, the shaft, the capital.
MeshData Column() {
    Builder bl;
    bl.Box({0, -0.47f, 0}, {1.0f, 0.06f, 1.0f});
    bl.Lathe({{0.0f, -0.44f},
              {0.48f, -0.44f},
              {0.48f, -0.4f},
              {0.42f, -0.37f},
              {0.38f, -0.33f},
              {0.36f, 0.3f},
              {0.38f, 0.34f},
              {0.44f, 0.38f},
              {0.5f, 0.43f},
              {0.0f, 0.43f}},
             14);
    bl.Box({0, 0.465f, 0}, {1.0f, 0.07f, 1.0f});
    return bl.Finish();
}

// A torch's cup with its flame, in the unit box.
MeshData Torch() {
    Builder bl;
    bl.Lathe({{0.0f, -0.5f}, {0.12f, -0.5f}, {0.35f, -0.1f}, {0.5f, 0.0f}, {0.0f, 0.0f}}, 10);
    bl.Append(GenSphere(0.5f, 8, 6), Mat4::TRS({0, 0.2f, 0}, Quat::Identity(), {0.6f, 0.6f, 0.6f}));
    bl.Append(GenCone(0.5f, 1.0f, 8), Mat4::TRS({0, 0.38f, 0}, Quat::Identity(), {0.4f, 0.25f, 0.4f}));
    return bl.Finish();
}

// A rounded limb filling the unit box along Y (arms and legs of a statue).
MeshData Limb() { return GenCapsule(0.5f, 1.0f, 10, 3); }

// A curved shard of a vase's wall in the unit box: a shell bulging toward +Z (the vase's outside),
// its rims closing it.
MeshData Shard() {
    Builder bl;
    const int cols = 6;
    auto outer = [](float u) { return 0.5f - 1.2f * u * u; };
    auto inner = [&](float u) { return outer(u) - 0.7f; };
    for (int side = 0; side < 2; ++side) {
        uint32_t base = uint32_t(bl.data().vertices.size());
        for (int r = 0; r <= 1; ++r)
            for (int c = 0; c <= cols; ++c) {
                float u = float(c) / cols - 0.5f, y = float(r) - 0.5f;
                float z = side == 0 ? outer(u) : inner(u);
                // The surface's slope in z is -2.4 u.
                Vec3 n = Vec3{2.4f * u, 0, 1}.Normalized();
                if (side == 1) n = -n;
                bl.V({u, y, z}, n, {u + 0.5f, y + 0.5f});
            }
        for (int c = 0; c < cols; ++c) {
            uint32_t a = base + uint32_t(c);
            bl.Quad(a, a + 1, a + uint32_t(cols + 1) + 1, a + uint32_t(cols + 1));
        }
    }
    for (int c = 0; c < cols; ++c) {
        float u0 = float(c) / cols - 0.5f, u1 = float(c + 1) / cols - 0.5f;
        for (float y : {-0.5f, 0.5f})
            bl.FlatQuad({u0, y, outer(u0)}, {u1, y, outer(u1)}, {u1, y, inner(u1)}, {u0, y, inner(u0)},
                        {0, y > 0 ? 1.0f : -1.0f, 0});
    }
    for (float u : {-0.5f, 0.5f})
        bl.FlatQuad({u, -0.5f, outer(u)}, {u, 0.5f, outer(u)}, {u, 0.5f, inner(u)}, {u, -0.5f, inner(u)},
                    {u > 0 ? 1.0f : -1.0f, 0, 0});
    return bl.Finish();
}

// --- the table of names ----------------------------------------------------------------------

struct Entry {
    std::function<MeshData()> build;
    std::function<MeshData()> far;  // may be empty
    float farBelowPixels = 30;
};

const std::map<std::string, Entry, std::less<>>& Table() {
    static const std::map<std::string, Entry, std::less<>> table = {
        {"box", {[] { return GenBox(); }, {}}},
        {"sphere", {[] { return GenSphere(0.5f, 16, 10); }, [] { return GenSphere(0.5f, 8, 5); }, 40}},
        {"capsule", {[] { return GenCapsule(0.5f, 2.0f, 14, 3); }, [] { return GenCapsule(0.5f, 2.0f, 8, 1); }, 40}},
        {"cylinder", {[] { return GenCylinder(0.5f, 1.0f, 18); }, [] { return GenCylinder(0.5f, 1.0f, 8); }, 40}},
        {"plane", {[] { return GenPlane(1, 1, 1); }, {}}},
        {"cone", {[] { return GenCone(0.5f, 1.0f, 18); }, [] { return GenCone(0.5f, 1.0f, 8); }, 40}},
        {"car_body", {CarBody, {}}},
        {"car_glass", {CarGlass, {}}},
        {"car_tyres", {CarTyres, {}}},
        {"car_rims", {CarRims, {}}},
        {"car_lights_front", {[] { return CarLights(true); }, {}}},
        {"car_lights_rear", {[] { return CarLights(false); }, {}}},
        {"car_trim", {CarTrim, {}}},
        {"frame", {PictureFrame, {}}},
        {"drape", {Drape, {}}},
        {"fringe", {Fringe, {}}},
        {"plinth", {Plinth, {}}},
        {"bench_seat", {BenchSeat, {}}},
        {"bench_legs", {BenchLegs, {}}},
        {"plant_pot", {PlantPot, {}}},
        {"plant_leaves", {PlantLeaves, {}}},
        {"stanchion", {Stanchion, {}}},
        {"barrier_posts", {BarrierPosts, {}}},
        {"bone", {Bone, [] { return GenCapsule(0.25f, 1.0f, 5, 1); }, 14}},
        {"vertebra",
         {Vertebra,
          [] {
              return GenBox({0.8f, 0.8f, 0.6f});
          },
          14}},
        {"rib",
         {Rib,
          [] {
              return GenBox({0.3f, 1.0f, 0.3f});
          },
          14}},
        {"skull", {Skull, [] { return GenSphere(0.5f, 6, 4); }, 14}},
        {"statue_head", {StatueHead, [] { return GenSphere(0.5f, 8, 5); }, 14}},
        {"statue_torso", {StatueTorso, {}}},
        {"column", {Column, {}}},
        {"torch", {Torch, {}}},
        {"limb", {Limb, [] { return GenCapsule(0.5f, 1.0f, 6, 1); }, 14}},
        {"shard",
         {Shard,
          [] {
              return GenBox({1.0f, 1.0f, 0.4f});
          },
          14}},
        {"rope", {Rope, {}}},
    };
    return table;
}

}  // namespace

MeshData ReprojectForCanvas(const MeshData& mesh, const Mat4& toCanvas,
                            const std::function<CanvasUv(Vec3, Vec3)>& project) {
    MeshData out;
    // A corner is shared between triangles only when they go to the same face.
    std::map<std::pair<uint32_t, int>, uint32_t> made;
    auto place = [&](Vec3 p) { return toCanvas.MultiplyPoint(p); };
    Mat4 inv = toCanvas.Inverse();
    auto turn = [&](Vec3 a) {
        return Vec3{inv.at(0, 0) * a.x + inv.at(1, 0) * a.y + inv.at(2, 0) * a.z,
                    inv.at(0, 1) * a.x + inv.at(1, 1) * a.y + inv.at(2, 1) * a.z,
                    inv.at(0, 2) * a.x + inv.at(1, 2) * a.y + inv.at(2, 2) * a.z}
            .Normalized();
    };
    Vec3 c0{toCanvas.at(0, 0), toCanvas.at(1, 0), toCanvas.at(2, 0)},
        c1{toCanvas.at(0, 1), toCanvas.at(1, 1), toCanvas.at(2, 1)},
        c2{toCanvas.at(0, 2), toCanvas.at(1, 2), toCanvas.at(2, 2)};
    // A mirroring placement turns the winding inside out.
    bool mirrored = Dot(Cross(c0, c1), c2) < 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Vec3 a = place(mesh.vertices[mesh.indices[t]].position), b = place(mesh.vertices[mesh.indices[t + 1]].position),
             c = place(mesh.vertices[mesh.indices[t + 2]].position);
        Vec3 fn = Cross(b - a, c - a);
        if (mirrored) fn = -fn;
        int face = project({}, fn).face;
        for (int k = 0; k < 3; ++k) {
            uint32_t src = mesh.indices[t + size_t(k)];
            auto key = std::make_pair(src, face);
            auto it = made.find(key);
            if (it == made.end()) {
                const Vertex& v = mesh.vertices[src];
                Vec3 p = place(v.position);
                CanvasUv spot = project(p, fn);
                Vertex nv = v;
                nv.position = p;
                nv.normal = turn(v.normal);
                nv.uv = {(float(face % 3) + spot.u) / 3.0f, 1.0f - (float(face / 3) + spot.v) / 2.0f};
                out.vertices.push_back(nv);
                it = made.emplace(key, uint32_t(out.vertices.size() - 1)).first;
            }
            out.indices.push_back(it->second);
        }
    }
    out.ComputeBounds();
    return out;
}

bool BuildNamedMesh(std::string_view name, NamedMesh& out) {
    const auto& t = Table();
    auto it = t.find(name);
    if (it == t.end()) return false;
    out.mesh = it->second.build();
    out.far = it->second.far ? it->second.far() : MeshData{};
    out.farBelowPixels = it->second.farBelowPixels;
    return true;
}

bool IsKnownMeshName(std::string_view name) { return Table().count(name) > 0; }

const std::vector<std::string>& KnownMeshNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out = {"box", "sphere", "capsule", "cylinder", "plane", "cone"};
        for (const auto& [n, e] : Table())
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        return out;
    }();
    return names;
}

}  // namespace engine
