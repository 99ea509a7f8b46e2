#include "platform/render/SkinnedMeshRenderer.hpp"

#include "platform/core/GameObject.hpp"

namespace engine {

void SkinnedMeshRenderer::Collect(RenderList& out) const {
    if (sharedMesh) AppendMesh(out, sharedMesh, transform().localToWorldMatrix());
    size_t n = std::min(bones.size(), boneMeshes.size());
    for (size_t i = 0; i < n; ++i) {
        const Transform* bone = bones[i].get();
        if (!bone || !boneMeshes[i] || !bone->gameObject().activeInHierarchy()) continue;
        Mat4 world = bone->localToWorldMatrix();
        if (i < boneOffsets.size()) world = world * Mat4::TRS(boneOffsets[i], Quat::Identity(), Vec3::One());
        AppendMesh(out, boneMeshes[i], world);
    }
}

} // namespace engine
