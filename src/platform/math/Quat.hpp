#pragma once
// Unit quaternions. Euler angles are degrees applied Z, then X, then Y (roll, pitch, yaw),
// and read back in [0, 360).

#include "platform/math/Vec.hpp"

namespace engine {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as it can be.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    static Quat FromToRotation(Vec3 from, Vec3 to);
    static Quat Slerp(Quat a, Quat b, float t);
    static Quat SlerpUnclamped(const Quat& a, const Quat& b, float t); // by reference: see Transform
    static Quat Lerp(Quat a, Quat b, float t);
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    static float Angle(Quat a, Quat b);
    static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Builds a rotation from orthonormal basis columns.
    static Quat FromBasis(Vec3 right, Vec3 up, Vec3 forward);

    Vec3 EulerAngles() const;
    Quat Normalized() const {
        const float l2 = x * x + y * y + z * z + w * w;
        if (l2 < 1e-24f) return Identity();
        // One division, not four: poses are renormalised on every write and every world read.
        const float inv = 1.0f / std::sqrt(l2);
        return {x * inv, y * inv, z * inv, w * inv};
    }
    constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
    bool IsFinite() const;
    void ToAngleAxis(float& degrees, Vec3& axis) const;

    // Always inlined: out of line, a product (16 multiplies) costs as much again in moving the
    // two quaternions through registers, and the per-step pose code does thousands.
    [[gnu::always_inline]] constexpr Quat operator*(Quat b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
                w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    constexpr Vec3 operator*(Vec3 v) const {
        // v' = v + 2w(q×v) + 2q×(q×v)
        Vec3 q{x, y, z};
        Vec3 t = Vec3::Cross(q, v) * 2.0f;
        return v + t * w + Vec3::Cross(q, t);
    }
    constexpr bool operator==(const Quat&) const = default;
};

} // namespace engine
