/*
 * Builds and combines 4x4 float matrices that multiply column vectors, stored column by column, so
 * the translation sits in m[12] to m[14]. TRS places an object or camera, View inverts such a
 * placement, and Perspective and Ortho map view space to clip space. In a product the right-hand
 * matrix acts first, so a full transform reads projection * view * model.
 */
#include "platform/math/Mat4.hpp"
#include "platform/math/Mathf.hpp"

#include <cmath>

namespace engine {

// Each of the first three columns is one axis, scaled and then rotated, so a point is scaled,
// rotated and finally moved. With no rotation and s = (2, 3, 4) the diagonal is 2, 3, 4, 1.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    // The rotation must have unit length, or its own length could leak into the scale of the
    // columns.
    q = q.Normalized();
    Vec3 c0 = q * Vec3{s.x, 0, 0};
    Vec3 c1 = q * Vec3{0, s.y, 0};
    Vec3 c2 = q * Vec3{0, 0, s.z};
    Mat4 r;
    r.m[0] = c0.x;
    r.m[1] = c0.y;
    r.m[2] = c0.z;
    r.m[3] = 0;
    r.m[4] = c1.x;
    r.m[5] = c1.y;
    r.m[6] = c1.z;
    r.m[7] = 0;
    r.m[8] = c2.x;
    r.m[9] = c2.y;
    r.m[10] = c2.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    // Maps the camera's +Z view direction to clip space's -Z, the OpenGL convention.
    float t = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    Mat4 r;
    // Only five entries are set below. The others must be 0, above all (3, 3), so that the clip w
    // is exactly the view-space z.
    for (float& v : r.m) v = 0;
    r(0, 0) = t / aspect;
    r(1, 1) = t;
    // Depth after the divide by w runs from -1 at n to 1 at f. With n = 1 and f = 3 these two
    // entries are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1. Equal n and f
    // would divide by zero.
    r(2, 2) = (f + n) / (f - n);
    r(2, 3) = -2 * f * n / (f - n);
    r(3, 2) = 1;
    return r;
}

// Scales and shifts each axis without a perspective divide. With l = 0 and rt = 540, x = 0 lands
// on -1, 270 on 0 and 540 on 1. The two bounds of an axis must differ, and entries not written
// here keep the values of a default Mat4.
Mat4 Mat4::Ortho(float l, float rt, float b, float t, float n, float f) {
    Mat4 r;
    r(0, 0) = 2 / (rt - l);
    r(1, 1) = 2 / (t - b);
    r(2, 2) = -2 / (f - n);
    r(0, 3) = -(rt + l) / (rt - l);
    r(1, 3) = -(t + b) / (t - b);
    r(2, 3) = -(f + n) / (f - n);
    return r;
}

// The inverse of the camera's placement takes world space to camera space, so the eye itself lands
// on the origin.
Mat4 Mat4::View(Vec3 eye, Quat rotation) { return TRS(eye, rotation, Vec3::One()).Inverse(); }

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += (*this)(row, k) * o(k, c);
            r(row, c) = s;
        }
    return r;
}

// The divide by w matters for projections. It is skipped when w is 1, as for TRS matrices, and
// when w is almost 0, where x, y and z come back undivided.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 v = *this * Vec4{p, 1};
    return std::fabs(v.w) > 1e-12f && v.w != 1.0f ? Vec3{v.x / v.w, v.y / v.w, v.z / v.w} : v.Xyz();
}

// With w = 0 the translation column drops out, so directions are rotated and scaled but not moved.
Vec3 Mat4::MultiplyVector(Vec3 v) const { return (*this * Vec4{v, 0}).Xyz(); }

Vec4 Mat4::operator*(Vec4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// Computes the adjugate from 3x3 cofactors and divides it by the determinant, so it also handles
// projections, not just TRS matrices.
Mat4 Mat4::Inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] -
             a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] +
             a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] -
             a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] +
              a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] +
             a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] -
             a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] +
             a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] -
              a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
             a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] +
             a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] -
              a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] +
              a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
             a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
             a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
              a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Reuses four cofactors already computed above, expanding along the first stored column.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A matrix with almost no volume gives back a default Mat4, with no other sign to the caller.
    // The limit applies to the determinant: a uniform scale of 0.001 gives 1e-9 and is inverted,
    // while 1e-7 gives 1e-21 and is not.
    if (std::fabs(det) < 1e-20f) return r;
    float id = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * id;
    return r;
}

} // namespace engine
