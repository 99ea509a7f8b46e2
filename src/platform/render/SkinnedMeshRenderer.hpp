#pragma once
// One renderer, one set of materials, for a body that follows bones, in either of two ways:
//  - a skinned `sharedMesh` (one with bone weights and bind poses): every vertex blends the
//    bones it is bound to, `bones[i]` standing for the mesh's bone i, so the body bends smoothly
//    at its joints;
//  - pieces: `boneMeshes[i]` drawn rigidly at `bones[i]` (shifted by `boneOffsets[i]` in the
//    bone's space).
// A `sharedMesh` without weights is drawn at this renderer's own transform.

#include "platform/core/Transform.hpp"
#include "platform/render/Renderer.hpp"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    // The most bones a skinned mesh may have (what a front end's skinning shader holds).
    static constexpr int kMaxBones = 32;

    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<Transform>> bones;
    std::vector<std::shared_ptr<Mesh>> boneMeshes;
    std::vector<Vec3> boneOffsets;
    // A plainer mesh with the same bones that casts the skinned mesh's shadow, and is drawn in its
    // place when the body is small on the screen (optional).
    std::shared_ptr<Mesh> shadowMesh;
    // Where a skinned mesh is taken to be for sorting and culling; bones[0] when unset.
    Ref<Transform> rootBone;
    // Runtime: a glow added to what each bone of a skinned mesh carries (a flash on a struck
    // limb); black or missing entries add nothing.
    std::vector<Color> boneEmission;

    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
        t.Inherit<Renderer>()
            .Field("mesh", &SkinnedMeshRenderer::sharedMesh)
            .Field("bones", &SkinnedMeshRenderer::bones)
            .Field("boneMeshes", &SkinnedMeshRenderer::boneMeshes)
            .Field("boneOffsets", &SkinnedMeshRenderer::boneOffsets)
            .Field("shadowMesh", &SkinnedMeshRenderer::shadowMesh)
            .Field("rootBone", &SkinnedMeshRenderer::rootBone);
    }

    void SetBoneEmission(int bone, Color glow);

    // The matrices that take the skinned mesh's vertices to world space for each of its bones,
    // in bone order (empty unless sharedMesh is skinned and every one of its bones is given).
    std::vector<Mat4> SkinMatrices() const;

    void Collect(RenderList& out) const override;

private:
    const Transform& Root() const;
    bool CanSkin() const;
    mutable bool warnedBones_ = false;
};

// Linear blend skinning on the CPU, as a front end's shader does it: each vertex (and normal)
// of a skinned `mesh` taken through `skin` (one matrix per bone, e.g. SkinMatrices()).
void SkinVertices(const Mesh& mesh, const std::vector<Mat4>& skin, std::vector<Vec3>& positions,
                  std::vector<Vec3>* normals = nullptr);

} // namespace engine
