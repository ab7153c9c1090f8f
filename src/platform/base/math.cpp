/*
 * Implements the rotations, matrices and smoothing helpers whose types the header declares.
 * Rotations pass between Euler angles, quaternions and matrices under one convention: matrices
 * multiply column vectors, and Z turns first, then X, then Y, so the conversions must change
 * together. Quaternions are normalised on the way in or out, which keeps rounding from building
 * up. Degenerate input such as a zero direction or a singular matrix gets a fixed fallback instead
 * of a division by zero. The smoothing functions keep no state: the caller holds the velocity
 * between calls.
 */
#include "platform/base/math.h"

namespace engine {

Quat Quat::Euler(Vec3 deg) {
    // q = qy * qx * qz: Z is applied first, then X, then Y.
    Quat qx = AngleAxis(deg.x, {1, 0, 0});
    Quat qy = AngleAxis(deg.y, {0, 1, 0});
    Quat qz = AngleAxis(deg.z, {0, 0, 1});
    return (qy * qx * qz).Normalized();
}

// Expects perpendicular unit vectors. Each branch first computes a component that is well away
// from zero, since s is four times that component and divides the others. Example: a half turn
// about Y has r = (-1,0,0), u = (0,1,0), f = (0,0,-1), so the trace is -1 and the m11 branch gives
// s = 4 and y = 1.
static Quat FromBasis(Vec3 r, Vec3 u, Vec3 f) {
    // Columns r, u, f of a rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.LengthSq() == 0) return {};
    // The operand order sets the handedness: up +Y and forward +Z give right +X.
    Vec3 r = Cross(up, f).Normalized();
    if (r.LengthSq() == 0) {
        // Looking straight along `up`: pick any perpendicular right vector.
        r = Cross(Vec3{0, 0, 1}, f).Normalized();
        // Reached when forward lies along Z as well, where the cross product above is zero too.
        if (r.LengthSq() == 0) r = Cross(Vec3{1, 0, 0}, f).Normalized();
    }
    // Up is rebuilt from the other two because the caller's up need not be perpendicular to
    // forward.
    Vec3 u = Cross(f, r);
    return FromBasis(r, u, f);
}

// fmod keeps the sign, so -90 needs the added turn to become 270. A tiny negative angle plus 360
// can round to exactly 360, which the last test turns into 0.
static float Wrap360(float deg) {
    float v = std::fmod(deg, 360.0f);
    if (v < 0) v += 360.0f;
    if (v >= 360.0f) v -= 360.0f;
    return v;
}

// Builds the matrix entries it needs and reads the angles back: m12 is minus the sine of X, and
// the other pairs give Y and Z through atan2.
Vec3 Quat::EulerAngles() const {
    Quat q = Normalized();
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // With X near 90 or -90 degrees, Y and Z turn about the same axis and cannot be told
        // apart. Z is set to 0 and Y takes the whole turn: Euler(90, 30, 10) reads back as about
        // (90, 20, 0).
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {Wrap360(ex * kRad2Deg), Wrap360(ey * kRad2Deg), Wrap360(ez * kRad2Deg)};
}

Quat Nlerp(Quat a, Quat b, float t) {
    // q and -q are the same rotation; flipping one makes the blend take the shorter way.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations the sine below approaches zero and the division loses precision,
    // while a straight blend is almost identical.
    if (d > 0.9995f) return Nlerp(a, b, t);
    float th = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(th);
    // Example: for rotations 90 degrees apart th is 45 degrees, and at t = 0.5 both weights are
    // about 0.541.
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

// The absolute value makes q and -q count as equal. acos is imprecise near 1, so differences below
// about 0.16 degrees are reported as 0.
float Angle(Quat a, Quat b) {
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

// The scale multiplies whole columns, so a point is scaled first, then rotated, then moved. The
// bottom row stays 0, 0, 0, 1 from the default matrix.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    q = q.Normalized();
    Mat4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
    r.at(0, 1) = 2 * (xy - wz) * s.y;
    r.at(0, 2) = 2 * (xz + wy) * s.z;
    r.at(1, 0) = 2 * (xy + wz) * s.x;
    r.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
    r.at(1, 2) = 2 * (yz - wx) * s.z;
    r.at(2, 0) = 2 * (xz - wy) * s.x;
    r.at(2, 1) = 2 * (yz + wx) * s.y;
    r.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Translate(Vec3 t) { return TRS(t, {}, Vec3::One()); }

// Near must differ from far. Depth runs from -1 to 1 after the divide: with n = 1 and f = 3 the
// two depth terms are 2 and -3, so z = 1 gives -1 and z = 3 gives 3 / 3 = 1.
Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    // The default is the identity, whose last 1 would be added to w; w must be z alone.
    for (float& v : r.m) v = 0;
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (f - n);
    r.at(2, 3) = -2 * f * n / (f - n);
    r.at(3, 2) = 1;
    return r;
}

Mat4 Mat4::Ortho(float l, float rr, float b, float t, float n, float f) {
    Mat4 r;
    r.at(0, 0) = 2 / (rr - l);
    r.at(0, 3) = -(rr + l) / (rr - l);
    r.at(1, 1) = 2 / (t - b);
    r.at(1, 3) = -(t + b) / (t - b);
    r.at(2, 2) = 2 / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

// This is the inverse of placing the camera. For an unrotated eye at (0, 0, -10), the world origin
// lands at z = 10, in front of it.
Mat4 Mat4::View(Vec3 eye, Quat rot) {
    Quat inv = rot.Normalized().Inverse();
    Mat4 r = TRS({}, inv, Vec3::One());
    Vec3 t = inv * (-eye);
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

// The right-hand matrix is applied to a point first. The result is built separately, so both
// operands may be the same matrix.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // A projection needs this divide. With w = 0 it is skipped and the undivided values are
    // returned.
    if (w != 0 && w != 1) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

// Leaves out the translation column, so directions turn and scale but do not move.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

// Divides the matrix of cofactors by the determinant, which is summed from cofactors already
// computed. A determinant of exactly 0 returns the identity.
Mat4 Mat4::Inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    if (det == 0) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

// floor rounds down, so negatives wrap upwards: Repeat(-30, 360) is 330. The clamp catches
// rounding just outside the range.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Gives the shortest signed turn: from 350 to 10 is 20, from 10 to 350 is -20, and an exact half
// turn is 180.
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x), the decay of a critically damped spring over this step.
    float ex = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed: maxSpeed 10 and smoothTime 0.3 count at most 3 units
    // of lag.
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * ex;
    float out = target + (change + temp) * ex;
    // True once the step reaches or passes the real target; the value then lands on it and the
    // velocity becomes 0. The dt test avoids 0 / 0 when no time has passed.
    if ((originalTo - current > 0.0f) == (out > originalTo)) {
        out = originalTo;
        velocity = dt > 0 ? (out - originalTo) / dt : 0.0f;
    }
    return out;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    // Moves the target next to current, so from 350 to 10 it heads for 370. The result is not
    // wrapped back into 0 to 360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, dt);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float l = d.Length();
    if (l <= maxDistance || l == 0) return target;
    // Example: from the origin towards (3, 4, 0) with maxDistance 2, the length is 5 and the
    // result is (1.2, 1.6, 0).
    return current + d / l * maxDistance;
}

}  // namespace engine
