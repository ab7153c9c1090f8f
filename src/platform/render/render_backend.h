// Internal: what the GL and headless backends provide to the RenderDevice front end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/draw_list.h"
#include "platform/render/mesh_data.h"

namespace engine {

struct MeshRecord {
    uint32_t gpu = 0;
    uint32_t shadowGpu = 0;  // coarser stand-in for the shadow pass; 0 = the mesh itself
    uint32_t farGpu = 0;     // coarser version for when the mesh is small on screen; 0 = none
    float farBelowPixels = 0;
    Vec3 boundsCentre;
    float boundsRadius = 0;
    int indexCount = 0;
};

struct TextureRecord {
    uint32_t gpu = 0;
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::RGBA8;
};

struct MaterialRecord {
    MaterialDef def;
};

// The front end's resource tables, read by the backend while it renders a frame.
struct ResourceTables {
    HandlePool<MeshRecord, MeshTag> meshes;
    HandlePool<TextureRecord, TextureTag> textures;
    HandlePool<MaterialRecord, MaterialTag> materials;
    TextureHandle white;  // 1x1 white, stands in for "no texture"
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual bool Init(const RenderDef& def, std::string& error) = 0;
    virtual bool IsHeadless() const = 0;
    virtual uint32_t CreateMesh(const MeshData& mesh) = 0;
    virtual void DestroyMesh(uint32_t id) = 0;
    virtual uint32_t CreateTexture(const TextureDef& def) = 0;
    virtual void UpdateTexture(uint32_t id, TextureFormat format, int x, int y, int w, int h,
                               const uint8_t* pixels) = 0;
    virtual void DestroyTexture(uint32_t id) = 0;
    virtual void Render(const DrawList& list, const ResourceTables& res, FrameStats& stats) = 0;
    virtual PixelImage ReadPixels(PixelSize size) = 0;
};

std::unique_ptr<RenderBackend> MakeGlRenderBackend();
std::unique_ptr<RenderBackend> MakeHeadlessRenderBackend();

}  // namespace engine
