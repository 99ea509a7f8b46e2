/*
 * Checks how a camera maps between pixels, rays and world points, in perspective and orthographic
 * views, and which camera counts as the main one. The tests place cameras through the render
 * fixture's MakeCamera with an eye and a point to look at, then compare the results with values
 * worked out by hand. The conversions depend on the screen size held by the render system, which
 * is set before each test and changed in one of them.
 */
#include "RenderFixture.hpp"

using namespace engine;

namespace {

struct CameraTest : RenderFixture {
    // A portrait screen, whose centre is pixel (270, 480).
    CameraTest() { render.SetScreenSize(540, 960); }
};

// Compares each component on its own, so a failure names the axis that is off.
void ExpectNear(Vec3 a, Vec3 b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(CameraTest, RayThroughTheScreenCentreRunsAlongTheView) {
    Camera& cam = MakeCamera({0, 2, -10}, {0, 2, 0});
    Ray ray = cam.ScreenPointToRay(Vec2{270, 480});
    ExpectNear(ray.direction, {0, 0, 1}, 1e-4f, "direction");
    // Rays begin on the near plane and not at the eye, so the origin's z is -10 plus the near
    // distance.
    ExpectNear(ray.origin, {0, 2, -10 + cam.nearClipPlane}, 1e-3f, "origin on the near plane");
}

TEST_F(CameraTest, ScreenEdgesSpanTheVerticalFieldOfView) {
    Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    cam.fieldOfView = 60;
    Ray top = cam.ScreenPointToRay(Vec2{270, 960});
    Ray bottom = cam.ScreenPointToRay(Vec2{270, 0});
    // The field of view is vertical: the rays through the top and bottom edges are the full 60
    // degrees apart.
    EXPECT_NEAR(Vec3::Angle(top.direction, bottom.direction), 60.0f, 0.05f);
    EXPECT_GT(top.direction.y, 0) << "screen y grows upward";
    Ray right = cam.ScreenPointToRay(Vec2{540, 480});
    EXPECT_GT(right.direction.x, 0) << "screen x grows to the camera's right";
}

// WorldToScreenPoint puts the depth in z, and ScreenToWorldPoint needs that depth to find the way
// back, so the whole vector is passed on.
TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
    Camera& cam = MakeCamera({1, 3, -8}, {0, 1, 0});
    const Vec3 points[] = {{0, 0, 0}, {0.5f, 1.7f, 0.2f}, {-2, 0, 3}, {1, 2, -4}};
    for (Vec3 p : points) {
        Vec3 s = cam.WorldToScreenPoint(p);
        Vec3 camSpace = cam.transform().InverseTransformPoint(p);
        EXPECT_NEAR(s.z, camSpace.z, 1e-3f) << "z is the depth in front of the camera";
        ExpectNear(cam.ScreenToWorldPoint(s), p, 2e-3f, "back to the world");
        // The ray through the point's pixel passes through the point.
        Ray r = cam.ScreenPointToRay(Vec2{s.x, s.y});
        Vec3 toP = p - r.origin;
        // The cross product of two unit vectors has the sine of their angle as its length, so it
        // vanishes when the ray points straight at p.
        ExpectNear(Vec3::Cross(r.direction, toP.Normalized()), {0, 0, 0}, 1e-3f, "ray hits the point");
    }
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
    Camera& cam = MakeCamera({0, 10, 0}, {0, 0, 0});
    cam.orthographic = true;
    cam.orthographicSize = 4;
    Ray a = cam.ScreenPointToRay(Vec2{0, 0});
    Ray b = cam.ScreenPointToRay(Vec2{540, 960});
    ExpectNear(a.direction, b.direction, 1e-4f, "parallel");
    // The camera looks straight down, so the screen's vertical runs along world z. Opposite
    // corners are 2 * 4 = 8 apart there.
    EXPECT_NEAR(std::fabs(a.origin.z - b.origin.z), 8.0f, 1e-3f) << "screen height is twice the size";
    Vec3 s = cam.WorldToScreenPoint({1, 0, 2});
    ExpectNear(cam.ScreenToWorldPoint(s), {1, 0, 2}, 1e-3f, "round trip");
}

// The viewport is a fraction of the screen and is turned into pixels on demand: half of 800 by 600
// from x = 0.5 gives 400 by 300 starting at x = 400, with its centre at (600, 150). The screen
// changes after rect is set, so a stored pixel size would be wrong.
TEST_F(CameraTest, PixelRectFollowsTheScreenAndViewport) {
    Camera& cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    cam.rect = {0.5f, 0, 0.5f, 0.5f};
    render.SetScreenSize(800, 600);
    Rect r = cam.pixelRect();
    EXPECT_EQ(r, Rect(400, 0, 400, 300));
    EXPECT_FLOAT_EQ(cam.aspect(), 400.0f / 300.0f);
    // The ray through the viewport's centre is the view axis.
    ExpectNear(cam.ScreenPointToRay(Vec2{600, 150}).direction, {0, 0, 1}, 1e-4f, "centre of the viewport");
}

// Rules the candidates out one by one: by tag, by a disabled component, by an inactive object and
// by destruction. The untagged camera is created first, so creation order alone cannot give the
// right answer.
TEST_F(CameraTest, MainIsTheFirstEnabledActiveCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(world), nullptr);
    Camera& other = MakeCamera({0, 0, 0}, {0, 0, 1}, "Untagged");
    Camera& first = MakeCamera({0, 0, 0}, {0, 0, 1});
    Camera& second = MakeCamera({0, 0, 0}, {0, 0, 1});
    (void)other;
    EXPECT_EQ(Camera::main(world), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(world), &second);
    second.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(world), nullptr);
    // Enabled again before it is destroyed, so that only the destruction can explain the null
    // result after the next frame.
    first.SetEnabled(true);
    world.Destroy(&first.gameObject());
    Frame();
    EXPECT_EQ(Camera::main(world), nullptr) << "destroyed cameras are gone";
}

} // namespace
