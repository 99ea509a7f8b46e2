/*
 * Keeps a queue of timed positions and turns it into one line for the render list. Advance drops
 * expired points at the front and adds new ones at the back; Collect then reads that queue
 * together with the time Advance last stored. The object's current position is added only while
 * drawing, so the strip reaches the object between stored points.
 */
#include "platform/render/TrailRenderer.hpp"

#include "platform/core/GameObject.hpp"

namespace engine {

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
    t.Inherit<Renderer>()
        .Field("time", &TrailRenderer::time)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("startColor", &TrailRenderer::startColor)
        .Field("endColor", &TrailRenderer::endColor)
        .Field("emitting", &TrailRenderer::emitting);
}

void TrailRenderer::Advance(double now) {
    now_ = now;
    while (!points_.empty() && now - points_.front().born > static_cast<double>(time)) points_.pop_front();
    if (!emitting) return;
    Vec3 p = transform().position();
    if (points_.empty() || Vec3::Distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
}

void TrailRenderer::Collect(RenderList& out) const {
    // The strip runs from the object (newest, start style) back to the oldest point.
    scratch_.clear();
    scratch_.push_back(transform().position());
    for (auto it = points_.rbegin(); it != points_.rend(); ++it)
        if (Vec3::Distance(it->position, scratch_.back()) > 1e-5f) scratch_.push_back(it->position);
    // Past this test at least one stored point exists, which makes `points_.front()` below valid.
    if (scratch_.size() < 2) return;
    const Material& m = MaterialFor(0);
    // The tail's style follows the age of the oldest point, so a trail fades as it shrinks.
    float age = time > 0 ? static_cast<float>((now_ - points_.front().born) / time) : 1.0f;
    LineDraw d;
    d.startWidth = startWidth;
    // With widths 0.2 to 0 and `time` 0.5, an oldest point aged 0.25 gives an age of 0.5 and a
    // tail width of 0.1.
    d.endWidth = Mathf::LerpUnclamped(startWidth, endWidth, Mathf::Clamp01(age));
    d.startColor = startColor * m.color;
    d.endColor = Color::Lerp(startColor, endColor, age) * m.color;
    d.blend = m.blend == BlendMode::Opaque ? BlendMode::Transparent : m.blend;
    d.layer = gameObject().layer();
    out.AddLine(scratch_.data(), static_cast<uint32_t>(scratch_.size()), d);
}

} // namespace engine
