/*
 * Draws a bowed line by easing a control point toward BowGoal each frame, sampling the curve into
 * points_ and handing the points to the renderer. The eased position and its velocity carry over
 * between frames, which makes the bow lag.
 */
#include "game/attacks/CurveLastPoints.hpp"

#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/math/SmoothDamp.hpp"
#include "platform/render/LineRenderer.hpp"

#include <algorithm>

namespace game {

namespace {
constexpr float kBowAlong = 0.75f;
constexpr engine::Vec3 kBowUp{0, 1, 0};
} // namespace

void CurveLastPoints::Reflect(engine::TypeBuilder<CurveLastPoints>& t) {
    t.Field("point1", &CurveLastPoints::point1);
    t.Field("point3", &CurveLastPoints::point3);
    t.Field("lineRenderer", &CurveLastPoints::lineRenderer);
    t.Field("vertexCount", &CurveLastPoints::vertexCount);
    t.Field("smoothTime", &CurveLastPoints::smoothTime);
    t.Field("canThrow", &CurveLastPoints::canThrow);
}

void CurveLastPoints::Start() {
    // Starting at the midpoint keeps the bow from swinging in from the origin on the first frames.
    if (point1 && point3) point2Position_ = engine::Vec3::Lerp(point1->position(), point3->position(), 0.5f);
}

// From (0,0,0) to (4,0,0) the goal is (3,1,0).
engine::Vec3 CurveLastPoints::BowGoal(engine::Vec3 a, engine::Vec3 b) { return a + (b - a) * kBowAlong + kBowUp; }

void CurveLastPoints::CurvePoints(engine::Vec3 p1, engine::Vec3 control, engine::Vec3 p3, int vertexCount,
                                  std::vector<engine::Vec3>& out) {
    out.clear();
    // The lower bound also prevents a division by zero: a count of 0 becomes 2, giving t = 0, 0.5
    // and 1.
    const int n = std::clamp(vertexCount, kMinVertexCount, kMaxVertexCount);
    const float step = 1.0f / static_cast<float>(n);
    for (float t = 0; t <= 1.0f; t += step)
        out.push_back(engine::Vec3::Lerp(engine::Vec3::Lerp(p1, control, t), engine::Vec3::Lerp(control, p3, t), t));
}

void CurveLastPoints::Update() {
    if (!lineRenderer) return;
    if (!canThrow || !point1 || !point3) {
        // The control point is not updated while the line is hidden, so the bow resumes from where
        // it stopped.
        lineRenderer->SetPositionCount(0);
        return;
    }
    const engine::Vec3 p1 = point1->position(), p3 = point3->position();
    point2Position_ = engine::SmoothDamp(point2Position_, BowGoal(p1, p3), point2Velocity_, smoothTime, world().time().deltaTime);
    CurvePoints(p1, point2Position_, p3, vertexCount, points_);
    lineRenderer->SetPositions(points_);
}

} // namespace game
