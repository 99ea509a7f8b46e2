/*
 * Draws a body whose vertices follow bones, along with rigid meshes hung on single bones. Collect
 * checks the bones, appends their matrices and glow to the frame's shared arrays, lets AppendMesh
 * create the draws and then points those draws at the appended range. SkinMatrices and
 * SkinVertices do the same skinning on the CPU in world space, the first supplying the matrices
 * that the second blends.
 */
#include "platform/render/SkinnedMeshRenderer.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

#include <cassert>

namespace engine {

void SkinnedMeshRenderer::SetBoneEmission(int bone, Color glow) {
    if (bone < 0 || bone >= kMaxBones) return;
    // Grows the list only as far as needed: bone 3 on an empty list makes four entries, the first
    // three black.
    if (boneEmission.size() <= static_cast<size_t>(bone)) boneEmission.resize(static_cast<size_t>(bone) + 1, Color::Black());
    boneEmission[static_cast<size_t>(bone)] = glow;
}

const Transform& SkinnedMeshRenderer::Root() const {
    if (const Transform* r = rootBone.get()) return *r;
    if (!bones.empty())
        if (const Transform* r = bones[0].get()) return *r;
    return transform();
}

bool SkinnedMeshRenderer::CanSkin() const {
    // A missing or unskinned mesh is no error and gives no warning.
    if (!sharedMesh || !sharedMesh->isSkinned()) return false;
    const size_t n = sharedMesh->bindposes().size();
    // Spare bones are fine, but every bind pose needs a living bone at its own index.
    bool ok = n <= static_cast<size_t>(kMaxBones) && bones.size() >= n;
    for (size_t i = 0; ok && i < n; ++i) ok = bones[i].get() != nullptr;
    if (!ok && !warnedBones_) {
        // Set once and not cleared, so later bone trouble on this renderer stays quiet.
        warnedBones_ = true;
        Log::Warning(Concat("SkinnedMeshRenderer on ", gameObject().name, ": mesh '", sharedMesh->name, "' needs ", n,
                            " bones (at most ", kMaxBones, "), ", bones.size(), " given or some gone; not drawn"));
    }
    return ok;
}

std::vector<Mat4> SkinnedMeshRenderer::SkinMatrices() const {
    std::vector<Mat4> out;
    if (!CanSkin()) return out;
    const auto& bind = sharedMesh->bindposes();
    out.reserve(bind.size());
    // Read right to left: the bind pose takes a vertex from mesh space into the bone's, then the
    // bone takes it into the world.
    for (size_t i = 0; i < bind.size(); ++i) out.push_back(bones[i]->localToWorldMatrix() * bind[i]);
    return out;
}

void SkinnedMeshRenderer::Collect(RenderList& out) const {
    if (sharedMesh && !sharedMesh->isSkinned()) AppendMesh(out, sharedMesh, transform().localToWorldMatrix());
    if (sharedMesh && CanSkin()) {
        // The bones' matrices are given relative to the root, whose world the draw carries: the
        // front end sorts by it, and the matrices stay small numbers near the body.
        const Mat4 root = Root().localToWorldMatrix();
        const Mat4 toRoot = root.Inverse();
        const auto& bind = sharedMesh->bindposes();
        const auto start = static_cast<uint32_t>(out.boneMatrices.size());
        for (size_t i = 0; i < bind.size(); ++i) {
            // With the root at x = 10 and a bone at x = 12, neither turned nor scaled, this stores
            // the bone at 2, and the draw's world matrix adds the 10 back. Matrices and glow are
            // pushed in step because one boneStart indexes both arrays.
            out.boneMatrices.push_back(toRoot * bones[i]->localToWorldMatrix() * bind[i]);
            out.boneEmission.push_back(i < boneEmission.size() ? boneEmission[i] : Color::Black());
        }
        const size_t first = out.meshes.size();
        AppendMesh(out, sharedMesh, root);
        // The shadow mesh reads the same bone range, so it may not have more bind poses than the
        // body.
        const bool shadowFits = shadowMesh && shadowMesh->isSkinned() && shadowMesh->IsDrawable() &&
                                shadowMesh->bindposes().size() <= bind.size();
        for (size_t d = first; d < out.meshes.size(); ++d) {
            out.meshes[d].boneStart = start;
            out.meshes[d].boneCount = static_cast<uint32_t>(bind.size());
            // Only the first draw carries it: it stands for the whole body, and on every sub-mesh
            // it would be drawn repeatedly.
            if (shadowFits && d == first) out.meshes[d].coarseMesh = shadowMesh;
        }
    }
    size_t n = std::min(bones.size(), boneMeshes.size());
    for (size_t i = 0; i < n; ++i) {
        const Transform* bone = bones[i].get();
        // Deactivating a bone's object hides the mesh hung on it. These meshes are drawn even when
        // the skinned body is not.
        if (!bone || !boneMeshes[i] || !bone->gameObject().activeInHierarchy()) continue;
        Mat4 world = bone->localToWorldMatrix();
        // Multiplied on the right, the offset is in the bone's own space and turns and scales with
        // it.
        if (i < boneOffsets.size()) world = world * Mat4::TRS(boneOffsets[i], Quat::Identity(), Vec3::One());
        AppendMesh(out, boneMeshes[i], world);
    }
}

void SkinVertices(const Mesh& mesh, const std::vector<Mat4>& skin, std::vector<Vec3>& positions, std::vector<Vec3>* normals) {
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& w = mesh.boneWeights();
    // The weights are indexed by vertex below with no further check, so both arrays must have the
    // same length.
    assert(w.size() == v.size());
    positions.assign(v.size(), Vec3{});
    if (normals) normals->assign(v.size(), Vec3{});
    for (size_t i = 0; i < v.size(); ++i)
        for (int k = 0; k < BoneWeight::kSlots; ++k) {
            const float wk = w[i].weight[k];
            // An empty skin, as SkinMatrices returns on failure, leaves all positions at zero.
            if (wk <= 0 || w[i].bone[k] >= skin.size()) continue;
            const Mat4& m = skin[w[i].bone[k]];
            // Weights are used as given, without rescaling: 0.75 of a point at x = 4 plus 0.25 of
            // one at x = 8 gives 5.
            positions[i] += m.MultiplyPoint(v[i]) * wk;
            if (normals && i < n.size()) (*normals)[i] += m.MultiplyVector(n[i]) * wk;
        }
    if (normals)
        for (Vec3& x : *normals) x = x.Normalized();
}

} // namespace engine
