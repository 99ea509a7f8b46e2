#pragma once
// One renderer, one set of materials, for a body made of pieces that follow bones: piece i is
// `boneMeshes[i]` placed at `bones[i]` (shifted by `boneOffsets[i]` in the bone's space), so a
// ragdoll's limbs move with its physics bodies while the whole body takes one colour.
// `sharedMesh`, when set, is drawn at this renderer's own transform as well.

#include "platform/core/Transform.hpp"
#include "platform/render/Renderer.hpp"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<Transform>> bones;
    std::vector<std::shared_ptr<Mesh>> boneMeshes;
    std::vector<Vec3> boneOffsets;

    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
        t.Inherit<Renderer>()
            .Field("mesh", &SkinnedMeshRenderer::sharedMesh)
            .Field("bones", &SkinnedMeshRenderer::bones)
            .Field("boneMeshes", &SkinnedMeshRenderer::boneMeshes)
            .Field("boneOffsets", &SkinnedMeshRenderer::boneOffsets);
    }

    void Collect(RenderList& out) const override;
};

} // namespace engine
