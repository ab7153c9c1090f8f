/*
 * Builds triangle meshes, either from parametric shapes or from flat arrays supplied by a caller.
 * The shape generators append vertices with positions and outward normals, join them without
 * regard to winding, and end in Finish, which turns each triangle to agree with its normals and
 * refreshes the bounds. Normals therefore have to be right before Finish runs. MeshFromArrays
 * works the other way round: it keeps the given winding, derives normals from it when none are
 * supplied, and validates the indices before using them.
 */
#include "platform/render/mesh_data.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

void Finish(MeshData& m) { WindOutward(m); }

// The corners must follow the outline of the quad, since it is split along the a-c diagonal.
void Quad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid of (cols+1) x (rows+1) vertices from f(u, v) -> {position, normal}, quads between them.
template <typename F>
void Grid(MeshData& m, int cols, int rows, F&& f) {
    // Starting from the current vertex count lets a grid be appended to a mesh that already has
    // parts.
    uint32_t base = uint32_t(m.vertices.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            // Both ends are included, so on a closed shape the last column repeats the positions
            // of the first. That seam lets u reach 1 instead of running back to 0 within one quad.
            float u = float(c) / float(cols), v = float(r) / float(rows);
            Vertex vx = f(u, v);
            // Replaces whatever uv f returned, which is why the callers leave it empty.
            vx.uv = {u, 1 - v};  // v = 0 at the last row
            m.vertices.push_back(vx);
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint32_t i0 = base + uint32_t(r * (cols + 1) + c);
            // A row holds cols + 1 vertices. With cols = 3 the first quad is 0, 1, 5, 4.
            uint32_t i1 = i0 + 1, i2 = i0 + uint32_t(cols + 1) + 1, i3 = i0 + uint32_t(cols + 1);
            Quad(m, i0, i1, i2, i3);
        }
}

// The rim gets its own vertices with the flat cap normal; sharing those of the wall would smooth
// the edge.
void Disc(MeshData& m, float radius, float y, bool up, int segments) {
    uint32_t centre = uint32_t(m.vertices.size());
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    // The rim's first point is repeated at the end so that the fan needs no wrap-around: 8
    // segments give 9 rim vertices, and the last triangle ends at centre + 9.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        float x = std::cos(a), z = std::sin(a);
        m.vertices.push_back({{x * radius, y, z * radius}, n, {0.5f + 0.5f * x, 0.5f - 0.5f * z}});
    }
    for (int i = 0; i < segments; ++i)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + uint32_t(i), centre + 2 + uint32_t(i)});
}

}  // namespace

// Compares each triangle's geometric normal with the sum of its vertex normals and swaps two
// indices when they disagree. Zero-area triangles give a dot product of 0 and stay as they are.
// Indices must already be in range.
void WindOutward(MeshData& m) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        Vec3 n = Cross(b.position - a.position, c.position - a.position);
        if (Dot(n, a.normal + b.normal + c.normal) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    m.ComputeBounds();
}

void MeshData::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = {};
        return;
    }
    // Seeding from a real vertex keeps the origin out of the box when the mesh lies away from it.
    boundsMin = boundsMax = vertices[0].position;
    for (const Vertex& v : vertices) {
        boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                     std::min(boundsMin.z, v.position.z)};
        boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                     std::max(boundsMax.z, v.position.z)};
    }
}

// Stops at the first problem and reports only that one.
bool MeshData::Validate(std::string* error) const {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (vertices.empty() || indices.empty()) return fail("mesh has no triangles");
    if (indices.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (uint32_t i : indices)
        if (i >= vertices.size()) return fail("index out of range");
    for (const Vertex& v : vertices) {
        const float f[] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                           v.normal.y,   v.normal.z,   v.uv.x,       v.uv.y};
        for (float x : f)
            if (!std::isfinite(x)) return fail("vertex value is not finite");
    }
    return true;
}

// s is the full size. Each face has four vertices of its own, 24 in all, so the normals stay flat
// across the edges.
MeshData GenBox(Vec3 s) {
    MeshData m;
    Vec3 h = s * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Each face seen from outside: `right` across, `up` upwards (v = 0 at the bottom).
        Vec3 up = std::fabs(n.y) > 0.5f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        Vec3 right = Cross(n, up);
        uint32_t base = uint32_t(m.vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            // p is a corner of the cube from -1 to 1, then scaled by the half size: for s = (2, 4,
            // 6), the +x face's first corner (1, -1, -1) becomes (1, -2, -3).
            Vec3 p = n + right * c[0] + up * c[1];
            m.vertices.push_back({Scale(p, h), n, {0.5f + 0.5f * c[0], 0.5f + 0.5f * c[1]}});
        }
        Quad(m, base, base + 1, base + 2, base + 3);
    }
    Finish(m);
    return m;
}

MeshData GenSphere(float radius, int segments, int rings) {
    MeshData m;
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    Grid(m, segments, rings, [&](float u, float v) {
        // ph runs from 0 at the top pole to pi at the bottom one. Each pole is a whole row of
        // vertices in one place, differing only in u.
        float th = u * 2 * kPi, ph = v * kPi;
        Vec3 n{std::sin(ph) * std::cos(th), std::cos(ph), std::sin(ph) * std::sin(th)};
        return Vertex{n * radius, n, {}};
    });
    Finish(m);
    return m;
}

MeshData GenCapsule(float radius, float height, int segments, int capRings) {
    MeshData m;
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    // height includes both caps: radius 0.5 and height 2 leave cap centres at +0.5 and -0.5. A
    // height below twice the radius gives 0, so the result is a full sphere.
    float half = std::max(0.0f, height * 0.5f - radius);
    // One grid from the top pole to the bottom pole: capRings rows per cap plus the straight part.
    int rows = capRings * 2 + 1;
    Grid(m, segments, rows, [&](float u, float v) {
        float th = u * 2 * kPi;
        // Recovers the row number from v; rounding is needed because the float product may fall
        // just under the integer. With capRings = 4, rows 0 to 4 form the top cap and 5 to 9 the
        // bottom one. Rows 4 and 5 are both equators, and the quads between them make the straight
        // wall.
        int row = int(std::lround(v * float(rows)));
        float ph, y0;
        if (row <= capRings) {
            ph = float(row) / float(capRings) * kPi * 0.5f;
            y0 = half;
        } else {
            ph = kPi * 0.5f + float(row - capRings - 1) / float(capRings) * kPi * 0.5f;
            y0 = -half;
        }
        Vec3 n{std::sin(ph) * std::cos(th), std::cos(ph), std::sin(ph) * std::sin(th)};
        return Vertex{n * radius + Vec3{0, y0, 0}, n, {}};
    });
    Finish(m);
    return m;
}

MeshData GenCylinder(float radius, float height, int segments) {
    MeshData m;
    segments = std::max(3, segments);
    float h = height * 0.5f;
    Grid(m, segments, 1, [&](float u, float v) {
        float th = u * 2 * kPi;
        Vec3 n{std::cos(th), 0, std::sin(th)};
        return Vertex{{n.x * radius, h - v * height, n.z * radius}, n, {}};
    });
    Disc(m, radius, h, true, segments);
    Disc(m, radius, -h, false, segments);
    Finish(m);
    return m;
}

MeshData GenCone(float radius, float height, int segments) {
    MeshData m;
    segments = std::max(3, segments);
    float h = height * 0.5f;
    // Tilts the side normal upwards so it is perpendicular to the slanted wall: radius 1 and
    // height 2 give 0.5. The lower limit avoids dividing by a zero height.
    float slope = radius / std::max(1e-4f, height);
    Grid(m, segments, 1, [&](float u, float v) {
        float th = u * 2 * kPi;
        Vec3 n = Vec3{std::cos(th), slope, std::sin(th)}.Normalized();
        // The radius is 0 in the top row, so the tip is a ring of coincident vertices, each
        // keeping the normal of its own direction.
        float r = radius * v;
        return Vertex{{std::cos(th) * r, h - v * height, std::sin(th) * r}, n, {}};
    });
    Disc(m, radius, -h, false, segments);
    Finish(m);
    return m;
}

MeshData GenPlane(float width, float depth, int subdivisions) {
    MeshData m;
    subdivisions = std::max(1, subdivisions);
    Grid(m, subdivisions, subdivisions, [&](float u, float v) {
        return Vertex{{(u - 0.5f) * width, 0, (0.5f - v) * depth}, {0, 1, 0}, {}};
    });
    // Width and depth are divisors here, so neither may be zero. u grows with x and v with z.
    for (Vertex& vx : m.vertices) vx.uv = {vx.position.x / width + 0.5f, vx.position.z / depth + 0.5f};
    Finish(m);
    return m;
}

// Every failure returns an empty mesh, not a half-filled one; error is written only then.
MeshData MeshFromArrays(const std::vector<float>& positions, const std::vector<float>& normals,
                        const std::vector<float>& uvs, const std::vector<uint32_t>& indices, std::string* error) {
    MeshData m;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return MeshData{};
    };
    if (positions.empty() || positions.size() % 3 != 0)
        return fail("positions must be a non-empty multiple of 3 floats");
    size_t n = positions.size() / 3;
    if (!normals.empty() && normals.size() != n * 3) return fail("normals must match the positions (3 floats each)");
    if (!uvs.empty() && uvs.size() != n * 2) return fail("uvs must match the positions (2 floats each)");
    m.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m.vertices[i].position = {positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
        if (!normals.empty()) m.vertices[i].normal = {normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]};
        if (!uvs.empty()) m.vertices[i].uv = {uvs[i * 2], uvs[i * 2 + 1]};
    }
    m.indices = indices;
    std::string why;
    // Must come before the normals are derived, because that loop uses the indices unchecked.
    if (!m.Validate(&why)) return fail(why);
    if (normals.empty()) {
        // Area-weighted face normals, keeping the given winding as the outside.
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            Vertex& a = m.vertices[m.indices[t]];
            Vertex& b = m.vertices[m.indices[t + 1]];
            Vertex& c = m.vertices[m.indices[t + 2]];
            // The cross product is as long as twice the triangle's area, so leaving it
            // unnormalised makes larger triangles count for more at shared vertices.
            Vec3 fn = Cross(b.position - a.position, c.position - a.position);
            a.normal += fn;
            b.normal += fn;
            c.normal += fn;
        }
        for (Vertex& v : m.vertices) v.normal = v.normal.Normalized();
    }
    m.ComputeBounds();
    return m;
}

}  // namespace engine
