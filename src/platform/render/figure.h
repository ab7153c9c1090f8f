// The articulated figures: a friendly humanoid built from primitives (bean body, sphere head,
// capsule limbs) posed from a FigurePose. BuildFigure is pure data so it can be checked without
// a GPU; RenderDevice::DrawFigure turns the parts into instanced mesh draws.
#pragma once

#include <array>
#include <cstdint>

#include "platform/base/math.h"
#include "platform/render/figure_pose.h"

namespace engine {

enum class FigureHat { None, Cap, GuardHat };
enum class FigureHair { None, Short, Long, Bun, Curly };
enum class FigureBag { None, Backpack, Handbag };

struct FigureStyle {
    Color body{0.45f, 0.62f, 0.9f};  // shirt / jacket
    Color head{1.0f, 0.84f, 0.7f};   // skin
    Color legs{0.3f, 0.33f, 0.45f};  // trousers
    Color shoes{0.22f, 0.2f, 0.22f};
    FigureHat hat = FigureHat::None;
    Color hatColor{0.2f, 0.25f, 0.4f};
    FigureHair hair = FigureHair::None;
    Color hairColor{0.25f, 0.17f, 0.1f};
    bool glasses = false;
    bool mask = false;  // a bandit's band across the eyes
    FigureBag bag = FigureBag::None;
    Color bagColor{0.55f, 0.3f, 0.2f};
    bool uniform = false;             // a guard's badge, belt, tie and shoulder boards
    Color accent{0.85f, 0.7f, 0.3f};  // badge and hat band; the tie is a darker shade
    float build = 1.0f;               // width of the body, 0.85 slim .. 1.2 broad
    float size = 1.0f;                // 1 = about 1.8 m tall, feet at the root
};

// The primitive a part is drawn with; the limb capsules are pre-shaped so every part uses a
// uniform scale and caps stay round.
enum class FigureMesh : uint8_t {
    Sphere,
    SmallSphere,
    Eye,
    Torso,
    UpperArm,
    Forearm,
    Thigh,
    Shin,
    Box,
    Cylinder,
    Count
};

struct FigurePart {
    FigureMesh mesh = FigureMesh::Sphere;
    Mat4 transform;  // figure space (root not applied), size included
    Color color;
    bool castsShadow = true;  // small details (eyes, hands, feet, visor) do not
};

struct FigureParts {
    std::array<FigurePart, 36> parts{};
    int count = 0;
};

// Points the game hangs things on (emoji above the head, spray from the hand), figure space.
struct FigureJoints {
    Vec3 pelvis, chest, headCentre, headTop, handL, handR, footL, footR;
};

FigureParts BuildFigure(const FigureStyle& style, const FigurePose& pose, FigureJoints* joints = nullptr);

// Limb dimensions at size 1, metres; used to build the part meshes.
struct FigureDimensions {
    static constexpr float hipHeight = 0.93f;
    static constexpr float upperArm = 0.27f, forearm = 0.25f, armRadius = 0.055f;
    static constexpr float thigh = 0.42f, shin = 0.40f, legRadius = 0.072f;
    static constexpr float headRadius = 0.17f;
};

}  // namespace engine
