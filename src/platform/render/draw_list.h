// One frame's submissions as the backends receive them: the renderer front end fills this
// between BeginFrame and EndFrame, resolving defaults (textures, camera matrices) on the way.
#pragma once

#include <vector>

#include "platform/render/render_types.h"
#include "platform/window/window.h"

namespace engine {

struct MeshDraw {
    MeshHandle mesh;
    MaterialHandle material;
    Mat4 model;
    Color tint = Color::White();
};

struct CameraMatrices {
    Mat4 view, projection, viewProjection;
    Vec3 position, right, up, forward;
};

struct DrawList {
    FrameDef frame;
    PixelSize viewport;        // the play area: the 3D scene and the UI, in its own pixels
    PixelSize drawable;        // the whole window; the play area sits in it at (areaX, areaY)
    int areaX = 0, areaY = 0;  // top-left corner of the play area, drawable pixels
    CameraMatrices camera;
    std::vector<MeshDraw> meshes;
    std::vector<Billboard> billboards;
    std::vector<DecalDraw> decals;
    std::vector<UiQuadDraw> ui;  // in submission order, text already split into glyph quads
    FrameStats stats;

    void Clear() {
        meshes.clear();
        billboards.clear();
        decals.clear();
        ui.clear();
        stats = {};
    }
};

// Computes the camera's matrices for a drawable of `viewport` pixels.
CameraMatrices ComputeCameraMatrices(const RenderCamera& camera, PixelSize viewport);

}  // namespace engine
