// Meshes drawn with code for the props of the game's content, by the names a MeshRenderer gives
// ("car_body", "frame", "plinth", ...), so the game ships no model files. Each is pure data built on
// demand; the sizes are metres unless the name says "unit" in its description below (those fit the
// unit box, -0.5..0.5 on every axis, and are sized by the object's scale like the primitives).
//
//   NamedMesh m;
//   if (BuildNamedMesh("car_body", m)) device.CreateMesh(m.mesh, {&m.far, &m.far, m.farBelowPixels});
//
// The primitives ("box", "sphere", "capsule", "cylinder", "plane", "cone") are known names too, so
// a caller can rebuild any mesh it draws (the paint canvas reprojects their texture coordinates).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh_data.h"

namespace engine {

struct NamedMesh {
    MeshData mesh;
    MeshData far;               // coarser stand-in for small on screen and for shadows; may be empty
    float farBelowPixels = 30;  // bounding-sphere radius on screen below which `far` is drawn
};

// False, with `out` untouched, for a name that is neither a primitive nor a named mesh.
bool BuildNamedMesh(std::string_view name, NamedMesh& out);
bool IsKnownMeshName(std::string_view name);
// Every named mesh (primitives first), for the content checks and the tests.
const std::vector<std::string>& KnownMeshNames();

// The texture coordinates a paint canvas uses (platform/scene/effects_components.h): each
// triangle goes to the face of the canvas box its own normal points at most, and its corners take
// that face's square of a 3 x 2 grid (+X, -X, +Y / -Y, +Z, -Z), so paint never bleeds between
// faces. `toCanvas` places the mesh in the space of the canvas's object (a MeshRenderer's offset
// and scale, and its object's place relative to the canvas's object); the result is in that space.
// `project(point, normal)` gives the face (0..5) and u, v (0..1) of a point of that space.
struct CanvasUv {
    int face = 0;
    float u = 0, v = 0;
};
MeshData ReprojectForCanvas(const MeshData& mesh, const Mat4& toCanvas,
                            const std::function<CanvasUv(Vec3 point, Vec3 faceNormal)>& project);

// The car's measurements, shared with the content that places its parts: the body spans x in
// [-halfWidth, halfWidth], y in [0, roof], z in [-halfLength, halfLength]; the wheels sit at
// (+-wheelX, wheelRadius, +-wheelZ).
struct CarDimensions {
    static constexpr float halfLength = 2.1f, halfWidth = 0.95f, roof = 1.42f, bottom = 0.22f;
    static constexpr float wheelRadius = 0.34f, wheelX = 0.82f, wheelZ = 1.35f, tyreWidth = 0.24f;
};

}  // namespace engine
