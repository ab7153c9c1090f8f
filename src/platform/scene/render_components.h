// What is drawn: meshes with shared or per-object materials, articulated figures for the
// characters, projected decals, particle effects, the camera and the light. These hold plain
// data; the renderer reads them every frame, and the headless runs simply do not draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/core/game_object.h"

namespace engine {

class Renderer : public Component {
public:
    Renderer() { ticks_ = false; }
    std::shared_ptr<Material> sharedMaterial;
    bool castShadows = true;
    // This object's own copy of the material, made on first use (changes stop affecting others).
    Material& material();
    // The material drawn: the object's own copy if it has one, else the shared one.
    const Material* drawnMaterial() const;

private:
    std::shared_ptr<Material> instance_;
};

class PaintCanvas;

class MeshRenderer : public Renderer {
public:
    // "box", "sphere", "capsule", "cylinder", "plane", "cone", or a named prop mesh
    // (platform/render/procedural_meshes.h).
    std::string mesh = "box";
    Vec3 meshOffset{};
    Vec3 meshScale{1, 1, 1};
    // Draws the paint of this canvas over its material (a part of a painted object: the car's
    // windows take the car's paint). A canvas on the renderer's own object is used without this.
    Ref<PaintCanvas> paintCanvas;
};

// A stylised character drawn from primitives and posed from the Animator on the same object.
class FigureRenderer : public Renderer {
public:
    std::string style = "visitor";  // prankster, guard (uniform and peaked cap), visitor
    Color bodyColor{0.5f, 0.6f, 0.9f, 1};
    Color headColor{1.0f, 0.85f, 0.7f, 1};
    Color legColor{0.25f, 0.25f, 0.35f, 1};
    Color shoeColor{0.22f, 0.2f, 0.22f, 1};
    bool hat = false;  // a cap (a guard always wears its peaked cap)
    Color hatColor{0.2f, 0.25f, 0.4f, 1};
    std::string hair = "none";  // none, short, long, bun, curly
    Color hairColor{0.25f, 0.17f, 0.1f, 1};
    bool glasses = false;
    bool mask = false;
    std::string bag = "none";  // none, backpack, handbag
    Color bagColor{0.55f, 0.3f, 0.2f, 1};
    Color accentColor{0.85f, 0.7f, 0.3f, 1};  // a guard's badge and hat band
    float build = 1;                          // 0.85 slim .. 1.2 broad
    float height = 1.8f;
};

// Paints its material onto the surfaces in front of it (a paint splash on the wall).
class Decal : public Component {
public:
    Decal() { ticks_ = false; }
    std::shared_ptr<Material> material;
    Vec2 size{1, 1};
    float depth = 0.5f;
    Color color = Color::White();
};

class Camera : public Component {
public:
    Camera() { ticks_ = false; }
    float fieldOfView = 60;
    float nearClip = 0.1f;
    float farClip = 300;
    Color backgroundColor{0.93f, 0.9f, 0.95f, 1};
    // The first enabled camera tagged "MainCamera".
    static Camera* Main(World& w);

    // The vertical field of view (degrees) drawn in a view of `aspect` (width / height):
    // fieldOfView, widened on views narrower than 9:16 so that the width the levels are laid out
    // for stays in view and a taller screen shows more above and below instead.
    float FieldOfViewFor(float aspect) const;
    // Where a world point shows in a view of `aspect`: x from 0 (left edge) to 1 (right edge), y
    // from 0 (top) to 1 (bottom); outside 0..1 is off screen. False when the point is behind the
    // camera; `viewport` then still says on which side of the view it lies.
    bool WorldToViewport(Vec3 world, float aspect, Vec2& viewport) const;
};

class Light : public Component {
public:
    Light() { ticks_ = false; }
    Color color = Color::White();
    float intensity = 1;
    Color ambient{0.55f, 0.55f, 0.62f, 1};
    bool shadows = true;
};

// A one-off shake of the camera's object (applied on top of its placement while drawing).
class CameraShaker : public Component {
public:
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    Vec3 currentOffset() const { return offset_; }
    Vec3 currentRotationOffset() const { return rotOffset_; }
    int activeShakes() const { return static_cast<int>(shakes_.size()); }
    void LateUpdate() override;
    static CameraShaker* Instance(World& w);

private:
    struct Shake {
        float magnitude, roughness, fadeIn, fadeOut, t = 0, seed = 0;
    };
    std::vector<Shake> shakes_;
    Vec3 offset_{}, rotOffset_{};
};

void RegisterRenderComponents();

}  // namespace engine
