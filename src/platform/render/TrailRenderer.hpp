#pragma once
// A fading strip behind a moving object (thrown knives, rockets): a point is laid down each
// time the object has moved `minVertexDistance`, and each point lives `time` game seconds.

#include "platform/render/Renderer.hpp"

#include <deque>

namespace engine {

class TrailRenderer : public Renderer {
public:
    float time = 0.5f;
    float minVertexDistance = 0.1f;
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    bool emitting = true;

    static void Reflect(TypeBuilder<TrailRenderer>& t);

    void Clear() { points_.clear(); }
    int positionCount() const { return static_cast<int>(points_.size()); }

    // Lays down and ages points; the render system calls it once per frame.
    void Advance(double now);
    void Tick(const TimeState& time) override { Advance(time.time); }
    bool ticks() const override { return true; }
    void Collect(RenderList& out) const override;
    void OnDisable() override { Clear(); }

private:
    struct Point {
        Vec3 position;
        double born;
    };
    std::deque<Point> points_; // oldest first
    mutable std::vector<Vec3> scratch_;
    double now_ = 0;
};

} // namespace engine
