#pragma once
// Draws the mesh of the MeshFilter on the same object with this renderer's materials.

#include "platform/render/Renderer.hpp"

namespace engine {

class MeshRenderer : public Renderer {
public:
    // A plainer mesh of the same shape (optional, for a one-material mesh): it casts the shadow,
    // and a window draws it in the mesh's place when the object is small on the screen.
    std::shared_ptr<Mesh> coarseMesh;

    static void Reflect(TypeBuilder<MeshRenderer>& t) {
        t.Inherit<Renderer>().Field("coarseMesh", &MeshRenderer::coarseMesh);
    }
    void Collect(RenderList& out) const override;
};

} // namespace engine
