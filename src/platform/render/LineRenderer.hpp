#pragma once
// A strip through a list of points (the web and whip lines, tethers), facing the camera.
// Points are in world space, or in this object's space when `useWorldSpace` is off. The
// material's colour tints the start-to-end colours; lines are never shaded.

#include "platform/render/RenderList.hpp"
#include "platform/render/Renderer.hpp"

#include <span>

namespace engine {

// One corner of a line's ribbon.
struct RibbonVertex {
    Vec3 position;
    Color color;
};

// The triangles (three vertices each, appended to `out`) of the ribbon a front end draws for a
// line through `points` seen from `eye`: a band of the line's width, its width and colour
// interpolated from start to end along its length, turned to face the eye at every point. Bends
// are mitred, so the band keeps its width around a curve (up to twice the width at the sharpest
// bends). A loop closes back to its first point.
void BuildLineRibbon(std::span<const Vec3> points, const LineDraw& style, Vec3 eye, std::vector<RibbonVertex>& out);

class LineRenderer : public Renderer {
public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::White();
    Color endColor = Color::White();

    static void Reflect(TypeBuilder<LineRenderer>& t);

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Grows with copies of the last point (or the origin), or drops points from the end.
    void SetPositionCount(int count);
    // Out-of-range indices are ignored with a warning, as a designer would expect.
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
    void SetWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
    }
    void SetColors(Color start, Color end) {
        startColor = start;
        endColor = end;
    }

    void Collect(RenderList& out) const override;

private:
    mutable std::vector<Vec3> scratch_;
};

} // namespace engine
