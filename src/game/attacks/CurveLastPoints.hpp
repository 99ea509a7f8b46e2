#pragma once
// The web line: a quadratic Bezier curve from `point1` (the hand) to `point3` (the web tip)
// whose middle control point springs after a spot three quarters of the way along and one unit
// up, so the line bows and its bow lags behind the hand's and the tip's movements, settling in
// about `smoothTime`. Drawn only while `canThrow` is set; otherwise the line has no points.
//
// The points are t = 0, 1/n, 2/n, ... accumulated in single precision while t <= 1: with the
// default n = 12 that is 13 points from the hand to the tip; with n = 10 the sum overshoots 1
// and the curve has 10 points, ending short of the tip.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <vector>

namespace engine {
class LineRenderer;
class Transform;
} // namespace engine

namespace game {

class CurveLastPoints final : public engine::Component {
public:
    static constexpr int kMinVertexCount = 2;
    static constexpr int kMaxVertexCount = 100;

    engine::Ref<engine::Transform> point1; // curve start
    engine::Ref<engine::Transform> point3; // curve end
    engine::Ref<engine::LineRenderer> lineRenderer;
    int vertexCount = 12; // 2 to 100
    float smoothTime = 0.3f;
    bool canThrow = false; // the line is drawn only while set

    static void Reflect(engine::TypeBuilder<CurveLastPoints>& t);

    void Start() override;
    void Update() override;

    // The control point's spot: three quarters of the way from `a` to `b`, one unit up.
    static engine::Vec3 BowGoal(engine::Vec3 a, engine::Vec3 b);
    // The curve's points for `vertexCount` steps (clamped to 2..100).
    static void CurvePoints(engine::Vec3 p1, engine::Vec3 control, engine::Vec3 p3, int vertexCount,
                            std::vector<engine::Vec3>& out);

    engine::Vec3 point2() const { return point2Position_; }

private:
    engine::Vec3 point2Velocity_;
    engine::Vec3 point2Position_;
    std::vector<engine::Vec3> points_;
};

} // namespace game
