// Triangle meshes on the CPU and the procedural primitives the game's content is built from.
// Every generator is centred on the origin with +Y up; triangles wind so that the geometric
// normal of (b - a) x (c - a) points outward (the renderer treats that as the front face).
// Texture coordinates follow the usual content convention: v = 0 is the bottom row of the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.h"

namespace engine {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData;

// Coarser versions of a mesh: for the shadow map (only the silhouette matters there) and for
// when its bounding sphere is smaller than `farBelowPixels` in radius on screen.
struct MeshLods {
    const MeshData* shadow = nullptr;
    const MeshData* far = nullptr;
    float farBelowPixels = 24;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles
    Vec3 boundsMin, boundsMax;      // filled by ComputeBounds / the generators

    void ComputeBounds();
    // Checks indices and values: every index in range, a whole number of triangles, finite values.
    bool Validate(std::string* error = nullptr) const;
};

// Turns every triangle so that its front face agrees with its vertex normals, then bounds the mesh
// (so a generator can emit triangles without tracking their orientation).
void WindOutward(MeshData& mesh);

MeshData GenBox(Vec3 size = {1, 1, 1});
MeshData GenSphere(float radius = 0.5f, int segments = 16, int rings = 12);
// Along Y: `height` is the full length including both caps (at least 2 * radius).
MeshData GenCapsule(float radius = 0.5f, float height = 2.0f, int segments = 12, int capRings = 4);
MeshData GenCylinder(float radius = 0.5f, float height = 1.0f, int segments = 16);
// Apex at +height/2, base at -height/2.
MeshData GenCone(float radius = 0.5f, float height = 1.0f, int segments = 16);
// On the XZ plane facing +Y, split into `subdivisions` x `subdivisions` cells; UV 0..1 across.
MeshData GenPlane(float width = 1, float depth = 1, int subdivisions = 1);
// A static mesh from content: positions (3 floats each), optional normals and UVs (computed /
// zero when absent) and triangle indices. Fails (empty mesh + error) on inconsistent data.
MeshData MeshFromArrays(const std::vector<float>& positions, const std::vector<float>& normals,
                        const std::vector<float>& uvs, const std::vector<uint32_t>& indices,
                        std::string* error = nullptr);

}  // namespace engine
