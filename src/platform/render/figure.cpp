/*
 * Turns a style and a pose into a flat list of coloured, transformed primitives, plus optional
 * joint positions, without touching the GPU. The body is solved as a chain at size 1: pelvis,
 * chest, neck and head first, then each arm and leg outwards from the chest or the pelvis. A small
 * helper appends the parts and applies the figure's size as each one is stored, so the chain
 * itself stays unscaled until the joints are written at the end. Style options add parts that hang
 * on the same chain and so follow the pose.
 */
#include "platform/render/figure.h"

#include <algorithm>

namespace engine {
namespace {

// Position and scale both grow with the size while the rotation stays, so a figure scales about
// its root: at size 2 a hip at 0.93 m lands at 1.86 m.
Mat4 Part(Vec3 pos, Quat rot, Vec3 scale, float size) { return Mat4::TRS(pos * size, rot, scale * size); }

Quat Rot(Vec3 euler) { return Quat::Euler(euler); }

}  // namespace

// The fullest style (mask, glasses, curly hair, guard hat, uniform, one bag) makes 35 parts of the
// 36 that FigureParts holds. The limbs are added last, so a style that overflowed the array would
// lose arm or leg parts first.
FigureParts BuildFigure(const FigureStyle& style, const FigurePose& pose, FigureJoints* joints) {
    using D = FigureDimensions;
    FigureParts out;
    // A zero, negative or NaN size falls back to 1, because the comparison fails for each of them.
    float k = style.size > 0 ? style.size : 1.0f;
    // Takes everything in unscaled figure space. A part beyond the array's capacity is dropped
    // without a word.
    auto add = [&](FigureMesh mesh, Vec3 pos, Quat rot, Vec3 scale, Color color, bool casts = true) {
        if (out.count < int(out.parts.size()))
            out.parts[size_t(out.count++)] = {mesh, Part(pos, rot, scale, k), color, casts};
    };
    // Behind a bandit's mask the eyes show white.
    const Color eyes = style.mask ? Color{0.97f, 0.97f, 0.95f} : Color{0.12f, 0.1f, 0.13f};

    // The pose's offset is added before scaling, so a crouch of 0.1 m becomes 0.2 m on a figure of
    // size 2.
    Vec3 pelvis = Vec3{0, D::hipHeight, 0} + pose.rootOffset;
    Quat pelvisRot = Rot(pose.hips);
    // A child's rotation goes on the right of its parent's, so turning the hips carries the spine,
    // head and arms along, and bending the spine leaves the legs alone.
    Quat spineRot = pelvisRot * Rot(pose.spine);
    // Only the pelvis turns this offset, which makes the point 8 cm above the pelvis the pivot of
    // the spine's bend.
    Vec3 chestBase = pelvis + pelvisRot * Vec3{0, 0.08f, 0};
    Vec3 neck = chestBase + spineRot * Vec3{0, 0.47f, 0};
    Quat headRot = spineRot * Rot(pose.head);
    // In the zero pose the chain gives 0.93 + 0.08 + 0.47 = 1.48 for the neck, 1.64 for the head's
    // centre and 1.81 for its top.
    Vec3 head = neck + headRot * Vec3{0, D::headRadius - 0.01f, 0};

    // Build widens the torso, pelvis and shoulder spacing; the head, the limb thickness and the
    // hip spacing ignore it.
    const float build = std::clamp(style.build, 0.7f, 1.4f);
    add(FigureMesh::SmallSphere, pelvis + pelvisRot * Vec3{0, 0.03f, 0}, pelvisRot, {0.34f * build, 0.26f, 0.25f},
        style.legs);
    add(FigureMesh::Torso, chestBase + spineRot * Vec3{0, 0.23f, 0}, spineRot, {1.12f * build, 1.0f, 0.82f * build},
        style.body);
    add(FigureMesh::Sphere, head, headRot, Vec3::One() * (D::headRadius * 2), style.head);
    add(FigureMesh::Eye, head + headRot * Vec3{-0.062f, 0.03f, 0.15f}, headRot, Vec3::One() * 0.058f, eyes, false);
    add(FigureMesh::Eye, head + headRot * Vec3{0.062f, 0.03f, 0.15f}, headRot, Vec3::One() * 0.058f, eyes, false);
    // A nose, so the face has a front at a glance.
    add(FigureMesh::Eye, head + headRot * Vec3{0, -0.01f, 0.165f}, headRot, {0.05f, 0.06f, 0.06f},
        Color{style.head.r * 0.9f, style.head.g * 0.8f, style.head.b * 0.75f}, false);
    if (style.mask)
        add(FigureMesh::Box, head + headRot * Vec3{0, 0.035f, 0.118f}, headRot * Quat::Euler(-6, 0, 0),
            {0.33f, 0.07f, 0.11f}, Color{0.08f, 0.08f, 0.1f}, false);
    if (style.glasses) {
        Color frame{0.1f, 0.1f, 0.12f};
        // The cylinder's thin axis is Y, so the quarter turn about X makes each lens face forward:
        // 0.07 wide, 0.06 high and 0.012 thick.
        for (float s : {-1.0f, 1.0f})
            add(FigureMesh::Cylinder, head + headRot * Vec3{s * 0.062f, 0.03f, 0.168f}, headRot * Quat::Euler(90, 0, 0),
                {0.07f, 0.012f, 0.06f}, frame, false);
        add(FigureMesh::Box, head + headRot * Vec3{0, 0.035f, 0.17f}, headRot, {0.05f, 0.01f, 0.01f}, frame, false);
    }
    // Hair under any hat: a cap of hair over the crown, and what the style adds.
    if (style.hair != FigureHair::None) {
        Color hair = style.hairColor;
        // Slightly larger than the 0.34 head but set back by 0.02: the hair ends at z 0.165 in
        // front, just inside the head's 0.17, so the face stays bare.
        add(FigureMesh::Sphere, head + headRot * Vec3{0, 0.035f, -0.02f}, headRot, {0.36f, 0.33f, 0.37f}, hair);
        if (style.hair == FigureHair::Long)
            add(FigureMesh::Box, head + headRot * Vec3{0, -0.12f, -0.08f}, headRot, {0.32f, 0.3f, 0.14f}, hair);
        else if (style.hair == FigureHair::Bun)
            add(FigureMesh::SmallSphere, head + headRot * Vec3{0, 0.14f, -0.12f}, headRot, Vec3::One() * 0.13f, hair);
        else if (style.hair == FigureHair::Curly)
            for (float s : {-1.0f, 1.0f})
                add(FigureMesh::SmallSphere, head + headRot * Vec3{s * 0.13f, 0.06f, -0.03f}, headRot,
                    Vec3::One() * 0.15f, hair);
    }
    if (style.hat == FigureHat::Cap) {
        add(FigureMesh::Sphere, head + headRot * Vec3{0, 0.075f, -0.005f}, headRot, {0.36f, 0.25f, 0.36f},
            style.hatColor);
        add(FigureMesh::Box, head + headRot * Vec3{0, 0.085f, 0.17f}, headRot * Quat::Euler(-8, 0, 0),
            {0.25f, 0.025f, 0.15f}, style.hatColor, false);
    } else if (style.hat == FigureHat::GuardHat) {
        Color brim{style.hatColor.r * 0.6f, style.hatColor.g * 0.6f, style.hatColor.b * 0.6f};
        add(FigureMesh::Cylinder, head + headRot * Vec3{0, 0.15f, -0.005f}, headRot, {0.34f, 0.11f, 0.34f},
            style.hatColor);
        // The brim is deeper than the crown and shifted forward. Both end at z -0.175 behind,
        // while in front the brim reaches 0.245 against the crown's 0.165.
        add(FigureMesh::Cylinder, head + headRot * Vec3{0, 0.1f, 0.035f}, headRot, {0.38f, 0.025f, 0.42f}, brim, false);
        // The band is a touch wider than the crown (0.345 against 0.34), so it shows outside it
        // instead of sharing its surface and flickering.
        add(FigureMesh::Cylinder, head + headRot * Vec3{0, 0.125f, -0.005f}, headRot, {0.345f, 0.03f, 0.345f},
            style.accent, false);
        add(FigureMesh::Box, head + headRot * Vec3{0, 0.16f, 0.17f}, headRot, {0.06f, 0.05f, 0.01f}, style.accent,
            false);
    }
    if (style.uniform) {
        Quat chest = spineRot;
        Color tie{style.body.r * 0.5f + 0.3f, style.body.g * 0.4f, style.body.b * 0.4f};
        // The forward offset grows with the build, as the torso's depth does, which keeps the tie
        // and the badge on the chest of a broad figure.
        add(FigureMesh::Box, chestBase + chest * Vec3{0, 0.3f, 0.15f * build}, chest, {0.05f, 0.22f, 0.02f}, tie,
            false);
        add(FigureMesh::Cylinder, chestBase + chest * Vec3{-0.09f, 0.34f, 0.145f * build},
            chest * Quat::Euler(90, 0, 0), {0.07f, 0.015f, 0.07f}, style.accent, false);
        add(FigureMesh::Box, chestBase + chest * Vec3{0, 0.02f, 0}, chest, {0.4f * build, 0.06f, 0.3f * build},
            Color{0.08f, 0.08f, 0.1f}, false);
        for (float s : {-1.0f, 1.0f})
            add(FigureMesh::Box, chestBase + chest * Vec3{s * 0.2f * build, 0.455f, 0}, chest, {0.13f, 0.025f, 0.15f},
                style.accent, false);
    }
    if (style.bag == FigureBag::Backpack) {
        add(FigureMesh::Box, chestBase + spineRot * Vec3{0, 0.26f, -0.17f * build}, spineRot, {0.3f, 0.34f, 0.14f},
            style.bagColor);
    }

    // Kept from the limb loop for the joints at the end.
    Vec3 hands[2], feet[2];
    for (int side = 0; side < 2; ++side) {
        float s = side == 0 ? -1.0f : 1.0f;  // left is -X
        const Vec3& shoulderEuler = side == 0 ? pose.shoulderL : pose.shoulderR;
        float elbow = side == 0 ? pose.elbowL : pose.elbowR;
        Vec3 shoulder = chestBase + spineRot * Vec3{0.235f * s * build, 0.40f, 0};
        Quat upper = spineRot * Rot(shoulderEuler);
        Vec3 elbowPos = shoulder + upper * Vec3{0, -D::upperArm, 0};
        // The elbow's angle is negated and the knee's is not: a negative turn about X swings a
        // limb forward, so elbows fold to the front and shins to the back.
        Quat fore = upper * Quat::AngleAxis(-elbow, {1, 0, 0});
        Vec3 hand = elbowPos + fore * Vec3{0, -D::forearm - 0.02f, 0};
        // Limb meshes already have their real dimensions, so their scale is 1 and they are placed
        // at the joint they hang from. Their lengths must agree with FigureDimensions or gaps open
        // at elbows and knees.
        add(FigureMesh::UpperArm, shoulder, upper, Vec3::One(), style.body);
        add(FigureMesh::Forearm, elbowPos, fore, Vec3::One(), style.body);
        add(FigureMesh::SmallSphere, hand, fore, Vec3::One() * 0.12f, style.head, false);
        if (side == 0 && style.bag == FigureBag::Handbag)
            add(FigureMesh::Box, hand + fore * Vec3{0, -0.1f, 0}, fore, {0.08f, 0.16f, 0.24f}, style.bagColor, false);
        hands[side] = hand;

        const Vec3& legEuler = side == 0 ? pose.legL : pose.legR;
        float knee = side == 0 ? pose.kneeL : pose.kneeR;
        // Hips hang from the pelvis and not from the chest, so leaning or twisting the spine does
        // not drag the feet.
        Vec3 hip = pelvis + pelvisRot * Vec3{0.1f * s, -0.04f, 0};
        Quat thigh = pelvisRot * Rot(legEuler);
        Vec3 kneePos = hip + thigh * Vec3{0, -D::thigh, 0};
        Quat shin = thigh * Quat::AngleAxis(knee, {1, 0, 0});
        Vec3 ankle = kneePos + shin * Vec3{0, -D::shin, 0};
        // Feet stay level with the pelvis rather than following the shin all the way.
        Quat footRot = Nlerp(shin, pelvisRot, 0.6f);
        // In the zero pose the ankle is at 0.93 - 0.04 - 0.42 - 0.40 = 0.07, which puts the foot's
        // centre 0.035 above the root.
        Vec3 foot = ankle + footRot * Vec3{0, -0.035f, 0.05f};
        add(FigureMesh::Thigh, hip, thigh, Vec3::One(), style.legs);
        add(FigureMesh::Shin, kneePos, shin, Vec3::One(), style.legs);
        add(FigureMesh::SmallSphere, foot, footRot, {0.12f, 0.08f, 0.23f}, style.shoes, false);
        feet[side] = foot;
    }
    // These positions come from the unscaled chain, so the size is applied here, as add did for
    // the parts. They are in figure space: the caller still has to apply the root's transform.
    if (joints) {
        joints->pelvis = pelvis * k;
        joints->chest = (chestBase + spineRot * Vec3{0, 0.3f, 0}) * k;
        joints->headCentre = head * k;
        joints->headTop = (head + headRot * Vec3{0, D::headRadius, 0}) * k;
        joints->handL = hands[0] * k;
        joints->handR = hands[1] * k;
        joints->footL = feet[0] * k;
        joints->footR = feet[1] * k;
    }
    return out;
}

}  // namespace engine
