#pragma once
// Draws the mesh of the MeshFilter on the same object with this renderer's materials.

#include "platform/render/Renderer.hpp"

namespace engine {

class MeshRenderer : public Renderer {
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t) { t.Inherit<Renderer>(); }
    void Collect(RenderList& out) const override;
};

} // namespace engine
