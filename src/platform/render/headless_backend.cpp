// Draws nothing: hands out resource ids and tallies what each frame asked for, so a game run
// without a display still exercises the whole submission path.
#include <algorithm>
#include <set>

#include "platform/render/render_backend.h"

namespace engine {
namespace {

class HeadlessBackend final : public RenderBackend {
public:
    bool Init(const RenderDef&, std::string&) override { return true; }
    bool IsHeadless() const override { return true; }
    uint32_t CreateMesh(const MeshData&) override { return next_++; }
    void DestroyMesh(uint32_t) override {}
    uint32_t CreateTexture(const TextureDef&) override { return next_++; }
    void UpdateTexture(uint32_t, TextureFormat, int, int, int, int, const uint8_t*) override {}
    void DestroyTexture(uint32_t) override {}
    void Render(const DrawList& list, const ResourceTables& res, FrameStats& stats) override {
        // Count batches the way the GL backend groups them: one per opaque mesh+material pair.
        std::set<std::pair<uint32_t, uint32_t>> pairs;
        int casters = 0;
        for (const MeshDraw& d : list.meshes) {
            const MaterialRecord* m = res.materials.Get(d.material);
            if (m && m->def.castShadows && !m->def.transparent) ++casters;
            pairs.insert({d.mesh.index, d.material.index});
        }
        stats.meshBatches = int(pairs.size());
        stats.shadowCasters = list.frame.light.shadows ? casters : 0;
        stats.drawCalls = 0;
    }
    PixelImage ReadPixels(PixelSize) override { return {}; }

private:
    uint32_t next_ = 1;
};

}  // namespace

std::unique_ptr<RenderBackend> MakeHeadlessRenderBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace engine
