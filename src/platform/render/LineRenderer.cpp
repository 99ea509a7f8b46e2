#include "platform/render/LineRenderer.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

namespace engine {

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
    d.blend = m.blend == BlendMode::Opaque ? BlendMode::Transparent : m.blend;
    d.layer = gameObject().layer();
    if (useWorldSpace) {
        out.AddLine(positions.data(), static_cast<uint32_t>(positions.size()), d);
        return;
    }
    Mat4 world = transform().localToWorldMatrix();
    scratch_.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) scratch_[i] = world.MultiplyPoint(positions[i]);
    out.AddLine(scratch_.data(), static_cast<uint32_t>(scratch_.size()), d);
}

} // namespace engine
