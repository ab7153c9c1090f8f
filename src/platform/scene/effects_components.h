// Particle effects and the paint canvas.
//
// ParticleSystem: a CPU particle simulation (deterministic from the shared seed) that plays,
// stops emitting, clears, and has a start colour. Emoji pop-ups are particle systems whose
// picture is an emoji face ("emoji:laughcry", ...).
// PaintCanvas / PaintBrush: painting a brush into an object's own texture at a ray-cast hit, so
// a car visibly takes the spray where the ray lands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/core/game_object.h"

namespace engine {

class ParticleSystem : public Component {
public:
    // Main module.
    float duration = 1;
    bool looping = false;
    bool playOnAwake = false;
    float startLifetime = 1;
    float startSpeed = 2;
    float startSize = 0.3f;
    Color startColor = Color::White();
    float gravityModifier = 0;
    int maxParticles = 200;
    bool worldSpace = true;
    // Emission: a rate per second while playing plus a burst at the start of each cycle.
    float rateOverTime = 10;
    int burstCount = 0;
    // Shape: a cone along the object's forward with this half-angle (0 = a straight jet), or a
    // sphere of this radius when sphere is set.
    float coneAngle = 25;
    bool sphere = false;
    float shapeRadius = 0.1f;
    // Over lifetime.
    float endSize = -1;  // < 0: keep startSize
    float fadeOut = 1;   // alpha at death
    // The picture: "soft", "smoke", "spark", "drop", or "emoji:<name>".
    std::string picture = "soft";

    void Play(bool withChildren = true);
    // Stops emitting; with clear, removes the live particles at once.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    bool isPlaying() const { return playing_ || !particles_.empty(); }
    bool isEmitting() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    int playCount() const { return playCount_; }
    void SetStartColor(Color c) { startColor = c; }

    struct Particle {
        Vec3 position, velocity;
        Color color;
        float size = 0.3f, age = 0, lifetime = 1;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Emit(int n);
    std::vector<Particle> particles_;
    bool playing_ = false;
    float cycleTime_ = 0, emitCarry_ = 0;
    int playCount_ = 0;
};

class PaintBrush : public Component {
public:
    PaintBrush() { ticks_ = false; }
    Color color = Color::White();
    float size = 0.15f;  // metres
    float hardness = 0.6f;
};

// Where a point of an object's surface lands on its paint canvas: the canvas box (in the object's
// local space) is projected onto its six faces, each face a square of a 3 x 2 grid in the texture
// (+X, -X, +Y / -Y, +Z, -Z). The face is the dominant axis of the normal (of the point's offset
// from the box centre when the normal is zero); u and v run 0..1 across the face (+X, -X: along
// z and y; +Y, -Y: x and z; +Z, -Z: x and y), clamped to the box.
struct CanvasSpot {
    int face = 0;
    float u = 0, v = 0;
};
CanvasSpot ProjectOntoCanvas(Vec3 localPoint, Vec3 localNormal, Vec3 boxCenter, Vec3 boxSize);
// The face of the canvas box seen from a direction in the object's space (dominant axis).
int CanvasFaceToward(Vec3 localDirection);

// The object's own paint texture, painted through the canvas box (above). The renderer draws it
// over the material's colour, with the mesh's texture coordinates projected the same way, so any
// mesh shows the paint where the ray hit. The default box is the unit box of the object's space.
class PaintCanvas : public Component {
public:
    PaintCanvas() { ticks_ = false; }
    int resolution = 128;  // texels along each face's square
    Vec3 boxCenter{0, 0, 0};
    Vec3 boxSize{1, 1, 1};
    // Paints `brush` at a world point on this object's surface; true when a texel changed.
    bool Paint(const PaintBrush& brush, Vec3 worldPoint, Vec3 worldNormal);
    bool Paint(Color color, float size, float hardness, Vec3 worldPoint, Vec3 worldNormal);
    // Fraction of texels painted so far (0..1), over the whole canvas or over one face.
    float Coverage() const;
    float FaceCoverage(int face) const;
    // The paint texture: none until the first paint lands.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void Awake() override;

private:
    void Allocate();
    bool PaintDisc(const CanvasSpot& spot, float radius, float worldU, float worldV, Color color, float hardness);
    std::shared_ptr<Texture> texture_;
    int painted_ = 0;
    int facePainted_[6] = {};
    std::vector<uint8_t> mask_;
};

void RegisterEffectsComponents();

}  // namespace engine
