// SceneView: draws a running world through the renderer each frame: the main camera and light,
// every enabled mesh renderer with its (shared or own) material, the characters as posed
// figures, particles and emoji pop-ups, paint decals and painted canvases, and the UI on top
// (with the floating joystick). Resources are made on first use and kept in step with the
// materials' and textures' versions.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace engine {

class FloatingJoystick;
class FigureRenderer;
class MeshRenderer;
class PaintCanvas;
class Decal;
class Animator;

class SceneView {
public:
    bool Init(Window* window, const RenderDef& def = {});
    void Shutdown();
    RenderDevice& device() { return device_; }
    // Draws one frame of the world (call between the world's step and the buffer swap).
    void Draw(World& world, const FloatingJoystick* joystick = nullptr);
    const FrameStats& stats() const { return device_.LastFrameStats(); }

private:
    MaterialHandle MaterialFor(const Material* m, const std::shared_ptr<Texture>& overlay);
    TextureHandle TextureFor(const std::shared_ptr<Texture>& t);
    MeshHandle MeshFor(const std::string& name);
    // The renderer's mesh with the canvas's texture coordinates, placed in the object's space.
    MeshHandle PaintedMeshFor(const MeshRenderer& r, const PaintCanvas& canvas);
    struct DecalPlacement {
        Vec3 from, position, normal;
    };
    const DecalPlacement& PlacementOf(World& w, const Decal& d);
    FigurePose PoseFor(const Animator* a, float time);
    void DrawUi(World& world, const FloatingJoystick* joystick);

    struct MatEntry {
        MaterialHandle handle;
        uint32_t version = ~0u;
        uint32_t overlayVersion = ~0u;
        std::weak_ptr<Texture> overlaySource;
    };
    struct TexEntry {
        TextureHandle handle;
        uint32_t version = ~0u;
        std::weak_ptr<Texture> source;
    };
    RenderDevice device_;
    FontHandle font_, bold_;
    std::map<std::pair<const Material*, const Texture*>, MatEntry> materials_;
    std::map<const Texture*, TexEntry> textures_;
    std::map<std::string, MeshHandle> meshes_;
    std::map<std::string, MeshHandle> painted_;
    std::map<const Decal*, DecalPlacement> decals_;
    MaterialHandle fallback_;
    bool ready_ = false;
};

}  // namespace engine
