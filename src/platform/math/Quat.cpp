/*
 * Builds, blends and takes apart rotations held as quaternions. Directions become rotations
 * through AngleAxis or FromBasis, and the blends funnel into SlerpUnclamped, which Slerp and
 * RotateTowards call with a limited t. Since q and -q are the same rotation, the blends and the
 * angle readers settle the sign first, which keeps them on the shorter arc. Degenerate directions
 * fall back to a defined rotation instead of spreading NaN.
 */
#include "platform/math/Quat.hpp"
#include "platform/math/Mathf.hpp"

#include <cmath>

namespace engine {

// The axis may have any length, but one too short to normalise gives Identity. Half the angle goes
// into the quaternion: 90 degrees about up is about (0, 0.707, 0, 0.707).
Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    if (n.LengthSquared() < 1e-12f) return Identity();
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    Quat qx = AngleAxis(xDeg, Vec3::Right());
    Quat qy = AngleAxis(yDeg, Vec3::Up());
    Quat qz = AngleAxis(zDeg, Vec3::Forward());
    // The rightmost factor acts first on a vector. EulerAngles inverts exactly this product, so
    // the two must change together.
    return (qy * qx * qz).Normalized();
}

// Each branch first finds a component that is well away from zero, with s equal to four times it,
// then divides by s for the other three. Always starting from w would divide by almost nothing
// near a half turn. For a half turn about Y the diagonal is (-1, 1, -1), so the third branch runs
// with s = 4 and y = 1.
Quat Quat::FromBasis(Vec3 r, Vec3 u, Vec3 f) {
    // Columns r, u, f form the rotation matrix m[row][col].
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
    if (f.LengthSquared() < 1e-12f) return Identity();
    Vec3 r = Vec3::Cross(up, f);
    if (r.LengthSquared() < 1e-10f) {
        // Forward is parallel to up: pick any right vector perpendicular to forward.
        r = Vec3::Cross(std::fabs(f.y) < 0.99f ? Vec3::Up() : Vec3::Forward(), f);
    }
    r = r.Normalized();
    // f and r are perpendicular unit vectors here, so u is already unit length. It replaces the
    // caller's up, which need not be perpendicular to forward.
    Vec3 u = Vec3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    float d = Vec3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    // For opposite directions the cross product and 1 + d both vanish, so the axis is lost. Any
    // perpendicular axis gives a valid half turn; the second cross product covers a direction
    // along X, and AngleAxis normalises the result.
    if (d <= -1.0f + 1e-6f) {
        Vec3 axis = Vec3::Cross(Vec3::Right(), a);
        if (axis.LengthSquared() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // With h as half the angle, c has length 2 sin(h)cos(h) and 1 + d is 2 cos²(h), so normalising
    // yields the half-angle quaternion without trigonometry.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quat Quat::SlerpUnclamped(const Quat& a, const Quat& to, float t) {
    float cosTheta = Dot(a, to);
    Quat b = to;
    // Negating one end keeps its rotation but picks the shorter arc.
    if (cosTheta < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // Nearly equal rotations make sin(theta) too small to divide by, and a straight blend is
    // indistinguishable there. This also keeps a dot product rounded above 1 away from acos.
    if (cosTheta > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(cosTheta);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quat Quat::Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Cheaper than Slerp and along the same arc, but the turning speed varies with t.
Quat Quat::Lerp(Quat a, Quat b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
}

float Quat::Angle(Quat a, Quat b) {
    // From the turn between them: acos of their dot product loses small angles to rounding
    // (one unit in the last place of the dot reads as 0.04 degrees).
    Quat r = a.Normalized().Inverse() * b.Normalized();
    float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // The absolute value treats r and -r alike, which keeps the result within 0 to 180.
    return 2.0f * std::atan2(s, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle < 1e-4f) return to;
    // The step becomes a fraction of the arc: 30 degrees out of 90 gives t = 1/3. Capping at 1
    // prevents overshoot, while a negative maxDegrees turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

bool Quat::IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

// Reads the angles from the entries of the equivalent rotation matrix, where r12 is -sin(pitch).
// Pitch comes from asin, so other triples return in an equivalent form: Euler(100, 0, 0) reads
// back as about (80, 180, 180).
Vec3 Quat::EulerAngles() const {
    Quat q = Normalized();
    float r02 = 2 * (q.x * q.z + q.w * q.y);
    float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float r10 = 2 * (q.x * q.y + q.w * q.z);
    float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float r12 = 2 * (q.y * q.z - q.w * q.x);
    float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float r20 = 2 * (q.x * q.z - q.w * q.y);
    float sx = Mathf::Clamp(-r12, -1.0f, 1.0f);
    float pitch = std::asin(sx);
    float yaw, roll;
    if (std::fabs(sx) < 0.99999f) {
        yaw = std::atan2(r02, r22);
        roll = std::atan2(r10, r11);
    } else {
        // Looking straight up or down, yaw and roll turn about the same axis and only their
        // combination is known. Roll is set to zero and yaw takes it all.
        yaw = std::atan2(-r20, r00);
        roll = 0;
    }
    return {Mathf::Repeat360(pitch * Mathf::Rad2Deg), Mathf::Repeat360(yaw * Mathf::Rad2Deg),
            Mathf::Repeat360(roll * Mathf::Rad2Deg)};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
    Quat q = Normalized();
    // Keeps the angle within 0 to 180: 270 degrees about up reads back as 90 about down.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    degrees = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
    // With almost no turn the axis is undefined, so an arbitrary unit one is returned.
    axis = s < 1e-6f ? Vec3::Right() : Vec3{q.x / s, q.y / s, q.z / s};
}

} // namespace engine
