/*
 * Checks the rotation, vector, scalar and matrix helpers against values worked out by hand. Angles
 * are in degrees, +Z is forward and +Y is up. Rotations are compared by what they do to a vector
 * or by the angle between them, because a quaternion and its negation describe the same rotation.
 */
#include "platform/math/Math.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

struct EulerCase {
    Vec3 euler;
    Vec3 forward; // where +Z ends up
    Vec3 up;
};

class EulerConventions : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerConventions, RotateAndReadBackInZeroTo360) {
    const auto& p = GetParam();
    Quat q = Quat::Euler(p.euler);
    ExpectNear(q * Vec3::Forward(), p.forward);
    ExpectNear(q * Vec3::Up(), p.up);
    Vec3 back = q.EulerAngles();
    for (float v : {back.x, back.y, back.z}) {
        // The range is half open: a full turn must read back as 0, not 360.
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 360.0f);
    }
    // The angles themselves may differ from the input, as -90 comes back as 270, so the rebuilt
    // rotation is compared instead.
    EXPECT_LT(Quat::Angle(Quat::Euler(back), q), 0.01f);
}

// In the last case forward is (cos30·sin45, -sin30, cos30·cos45) = (0.6124, -0.5, 0.6124); the
// roll of 10 shows up only in the up vector.
INSTANTIATE_TEST_SUITE_P(Math, EulerConventions,
                         ::testing::Values(EulerCase{{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // yaw right
                                           EulerCase{{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}}, // reads back as 270
                                           EulerCase{{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // pitch down
                                           EulerCase{{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // roll left
                                           EulerCase{{30, 45, 10}, {0.6124f, -0.5f, 0.6124f}, {0.2254f, 0.8529f, 0.4710f}}));

TEST(Math, LookRotationFacesTheDirectionWithUpKeptUp) {
    Quat q = Quat::LookRotation({1, 0, 1}, Vec3::Up());
    ExpectNear(q * Vec3::Forward(), Vec3{1, 0, 1}.Normalized());
    ExpectNear(q * Vec3::Up(), Vec3::Up());
    // Looking straight up still gives a valid rotation.
    Quat up = Quat::LookRotation(Vec3::Up(), Vec3::Up());
    // Direction and up hint are parallel here, so their cross product is zero and gives no
    // sideways axis.
    ExpectNear(up * Vec3::Forward(), Vec3::Up());
    EXPECT_TRUE(up.IsFinite());
}

TEST(Math, SlerpTakesTheShortWayAndClamps) {
    Quat a = Quat::Euler(0, 0, 0), b = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Quat::Angle(a, Quat::Slerp(a, b, 0.5f)), 45, 1e-3);
    EXPECT_NEAR(Quat::Angle(b, Quat::Slerp(a, b, 2.0f)), 0, 1e-3);
    Quat negB{-b.x, -b.y, -b.z, -b.w}; // the same rotation, the other hemisphere
    // Without a sign flip the blend would go the long way, 270 degrees, and its midpoint would lie
    // 135 from a.
    EXPECT_NEAR(Quat::Angle(a, Quat::Slerp(a, negB, 0.5f)), 45, 1e-3);
}

TEST(Math, AngleBetweenRotationsHoldsForSmallTurnsAndEitherHemisphere) {
    struct Case {
        float degrees;
        Vec3 axis;
    };
    const Quat base = Quat::Euler(20, 45, 10);
    // At 0.005 degrees the cosine of the half angle differs from 1 by about 1e-9, which a float
    // cannot hold, so an arccosine of the dot product would read 0. Some axes are not unit length
    // and rely on AngleAxis to normalise them.
    for (Case c :
         {Case{0, {0, 1, 0}}, Case{0.005f, {1, 0, 0}}, Case{0.1f, {0, 1, 1}}, Case{90, {0, 0, 1}}, Case{179, {1, 1, 0}}}) {
        Quat turned = Quat::AngleAxis(c.degrees, c.axis) * base;
        EXPECT_NEAR(Quat::Angle(base, turned), c.degrees, 1e-3f) << c.degrees;
        Quat flipped{-turned.x, -turned.y, -turned.z, -turned.w};
        EXPECT_NEAR(Quat::Angle(base, flipped), c.degrees, 1e-3f) << c.degrees << " from the other hemisphere";
    }
}

TEST(Math, ScalarHelpers) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::Repeat360(-90), 270);
    ExpectNear(Vec3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0});
    EXPECT_NEAR(Vec3::Angle({1, 0, 0}, {0, 1, 0}), 90, 1e-4);
    EXPECT_NEAR(Vec3::Distance({1, 2, 3}, {4, 6, 3}), 5, 1e-6);
}

TEST(Math, SmoothDampIsCriticallyDampedAndNeverOvershoots) {
    float x = 0, v = 0;
    float prev = 0;
    for (int i = 0; i < 600; ++i) {
        // The velocity v is updated by the call and must be carried from one step to the next.
        x = Mathf::SmoothDamp(x, 1, v, 0.3f, 1.0f / 60);
        EXPECT_LE(x, 1.0f);
        EXPECT_GE(x, prev);
        prev = x;
    }
    EXPECT_NEAR(x, 1, 1e-3);
    Vec3 vel;
    // A single step ten times as long as the smoothing time must still land near the target.
    Vec3 p = SmoothDamp({0, 0, 0}, {0, 5, 0}, vel, 0.1f, 1.0f);
    EXPECT_NEAR(p.y, 5, 0.1);
}

TEST(Math, MatrixInverseRoundTrips) {
    // The uneven scale means that transposing the rotation part would not be enough to invert the
    // matrix.
    Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
    Vec3 p{0.5f, -1, 2};
    ExpectNear(m.Inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
}
