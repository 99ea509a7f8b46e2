/*
 * Turns a list of points into a drawable line in two steps. Collect copies the component's widths,
 * tinted colours and loop flag into a LineDraw and hands it to the render list with world-space
 * points. BuildLineRibbon takes points, such a style and an eye position, and appends the
 * triangles of a band that faces the eye. Both need at least two points and otherwise add nothing.
 */
#include "platform/render/LineRenderer.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Mathf.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kMaxMiter = 2.0f; // the widest a bend makes the band, in widths

// The unit vector across the line at a point: perpendicular to the tangent and to the eye.
Vec3 Across(Vec3 tangent, Vec3 toEye) {
    Vec3 side = Vec3::Cross(tangent, toEye);
    if (side.LengthSquared() < 1e-12f) side = Vec3::Cross(tangent, Vec3::Up()); // seen end on
    // A vertical line seen end on is parallel to Up as well, so a third axis is needed.
    if (side.LengthSquared() < 1e-12f) side = Vec3::Cross(tangent, Vec3::Right());
    return side.Normalized();
}
} // namespace

void BuildLineRibbon(std::span<const Vec3> points, const LineDraw& style, Vec3 eye, std::vector<RibbonVertex>& out) {
    const size_t n = points.size();
    if (n < 2) return;
    std::vector<float> along(n, 0); // length from the start
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vec3::Distance(points[i], points[i - 1]);
    // The floor keeps the division below finite when all the points coincide.
    const float total = std::max(along[n - 1], 1e-6f);
    // A loop visits point 0 again as k == n to emit the closing segment: three points give three
    // segments, against two when open.
    const size_t count = style.loop ? n + 1 : n;

    Vec3 prevA, prevB;
    Color prevC;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = k % n;
        const bool first = !style.loop && i == 0, last = !style.loop && i == n - 1;
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at i = 0.
        const Vec3 inDir = first ? Vec3{} : (points[i] - points[(i + n - 1) % n]).Normalized();
        const Vec3 outDir = last ? Vec3{} : (points[(i + 1) % n] - points[i]).Normalized();
        Vec3 tangent = (inDir + outDir).Normalized();
        if (tangent.LengthSquared() < 1e-12f) tangent = outDir.LengthSquared() > 0 ? outDir : inDir; // a fold back
        const Vec3 toEye = (eye - points[i]).Normalized();
        const Vec3 side = Across(tangent, toEye);
        // The miter: across the bisector, wide enough for both segments to keep their width.
        float miter = 1;
        if (!first && !last) {
            const Vec3 segSide = Across(outDir, toEye);
            const float c = std::fabs(Vec3::Dot(side, segSide));
            // A right-angle bend facing the eye has c = 0.707, so the band widens 1.41 times; from
            // c = 0.5 down the cap holds, which also avoids dividing by zero.
            miter = c > 1.0f / kMaxMiter ? 1.0f / c : kMaxMiter;
        }
        // Points at lengths 0, 1 and 4 get t = 0, 0.25 and 1. The repeated first point of a loop
        // takes 1, so the closing segment keeps the end width and colour.
        const float t = style.loop && k == n ? 1.0f : along[i] / total;
        const float width = Mathf::LerpUnclamped(style.startWidth, style.endWidth, t) * miter;
        const Color c = Color::Lerp(style.startColor, style.endColor, t);
        const Vec3 a = points[i] + side * (width * 0.5f), b = points[i] - side * (width * 0.5f);
        if (k > 0) {
            out.insert(out.end(), {{prevA, prevC}, {prevB, prevC}, {a, c}, {prevB, prevC}, {b, c}, {a, c}});
        }
        prevA = a;
        prevB = b;
        prevC = c;
    }
}

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
    t.Inherit<Renderer>()
        .Field("positions", &LineRenderer::positions)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("loop", &LineRenderer::loop)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor);
}

void LineRenderer::SetPositionCount(int count) {
    // A negative count would become a huge size in the cast below.
    count = std::max(0, count);
    Vec3 fill = positions.empty() ? Vec3{} : positions.back();
    positions.resize(static_cast<size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index < 0 || index >= positionCount()) {
        Log::Warning(
            Concat("LineRenderer on ", gameObject().name, ": SetPosition(", index, ") outside its ", positionCount(), " points"));
        return;
    }
    positions[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions[static_cast<size_t>(index)];
}

void LineRenderer::Collect(RenderList& out) const {
    if (positions.size() < 2) return;
    const Material& m = MaterialFor(0);
    LineDraw d;
    d.startWidth = startWidth * widthMultiplier;
    d.endWidth = endWidth * widthMultiplier;
    d.startColor = startColor * m.color;
    d.endColor = endColor * m.color;
    d.loop = loop;
    // Opaque ignores alpha, so it is swapped for Transparent to let the line's colours fade.
    d.blend = m.blend == BlendMode::Opaque ? BlendMode::Transparent : m.blend;
    d.layer = gameObject().layer();
    if (useWorldSpace) {
        out.AddLine(positions.data(), static_cast<uint32_t>(positions.size()), d);
        return;
    }
    // Just the points go through the matrix; the object's scale does not change the widths. The
    // buffer is a member so its capacity is reused between calls.
    Mat4 world = transform().localToWorldMatrix();
    scratch_.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) scratch_[i] = world.MultiplyPoint(positions[i]);
    out.AddLine(scratch_.data(), static_cast<uint32_t>(scratch_.size()), d);
}

} // namespace engine
