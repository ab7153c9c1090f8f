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

// The object's own paint texture, painted in the object's local box coordinates (each face maps
// to its own square of the texture). The renderer draws it over the material's colour.
class PaintCanvas : public Component {
public:
    PaintCanvas() { ticks_ = false; }
    int resolution = 128;
    // Paints `brush` at a world point on this object's surface; true when a texel changed.
    bool Paint(const PaintBrush& brush, Vec3 worldPoint, Vec3 worldNormal);
    bool Paint(Color color, float size, float hardness, Vec3 worldPoint, Vec3 worldNormal);
    // Fraction of texels painted so far (0..1).
    float Coverage() const;
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void Awake() override;

private:
    std::shared_ptr<Texture> texture_;
    int painted_ = 0;
    std::vector<uint8_t> mask_;
};

void RegisterEffectsComponents();

}  // namespace engine
