/*
 * Skins meshes in two stages that meet only in SkinSource. Build runs when a mesh is new or edited
 * and spreads its vertices, normals and bone weights into one array per component. SkinStream runs
 * on that result with the current bone matrices and writes the interleaved stream. Build also
 * notes the highest bone in use, which SkinStream checks against the bones it is handed.
 */
#include "frontends/desktop/CpuSkinning.hpp"

#include "platform/render/SkinnedMeshRenderer.hpp"

#include <array>
#include <cassert>

namespace ragdoll::desktop {

using engine::Vec3;

// Can be called again on the same source: every array is resized and overwritten, and maxBone
// starts over at -1.
void SkinSource::Build(const engine::Mesh& mesh) {
    assert(mesh.isSkinned());
    const auto& v = mesh.vertices();
    const auto& w = mesh.boneWeights();
    assert(w.size() == v.size());
    std::vector<Vec3> computed;
    const std::vector<Vec3>* n = &mesh.normals();
    // Any count mismatch, not just an empty list, falls back to smooth normals. `computed` is
    // declared outside this block because `n` points into it for the whole loop below.
    if (n->size() != v.size()) {
        computed = mesh.SmoothNormals();
        n = &computed;
    }
    const size_t count = v.size();
    for (auto* a : {&px, &py, &pz, &nx, &ny, &nz, &w0, &w1, &w2}) a->resize(count);
    for (auto* a : {&b0, &b1, &b2}) a->resize(count);
    maxBone = -1;
    static_assert(engine::BoneWeight::kSlots == 3, "the loop blends three bones a vertex");
    for (size_t i = 0; i < count; ++i) {
        px[i] = v[i].x;
        py[i] = v[i].y;
        pz[i] = v[i].z;
        nx[i] = (*n)[i].x;
        ny[i] = (*n)[i].y;
        nz[i] = (*n)[i].z;
        const engine::BoneWeight& bw = w[i];
        // An unused slot weighs nothing; pointing it at bone 0 keeps the loop free of branches.
        uint8_t bone[3];
        float weight[3];
        for (int k = 0; k < 3; ++k) {
            // Unused slots must not raise maxBone. Bones 4, 9, 200 with weights 0.7, 0.3, 0 are
            // stored as bones 4, 9, 0, and maxBone becomes 9.
            const bool used = bw.weight[k] > 0;
            bone[k] = used ? bw.bone[k] : 0;
            weight[k] = used ? bw.weight[k] : 0.0f;
            if (used && bone[k] > maxBone) maxBone = bone[k];
        }
        b0[i] = bone[0], b1[i] = bone[1], b2[i] = bone[2];
        w0[i] = weight[0], w1[i] = weight[1], w2[i] = weight[2];
    }
    meshId = mesh.id();
    version = mesh.version();
}

void SkinStream(const SkinSource& s, const engine::Mat4* bones, const engine::Color* glows, uint32_t boneCount,
                std::vector<float>& out) {
    assert(s.maxBone < static_cast<int>(boneCount));
    constexpr int kMax = engine::SkinnedMeshRenderer::kMaxBones;
    assert(boneCount <= static_cast<uint32_t>(kMax));
    // Each bone as the twelve numbers of its affine part, then its glow: 15 floats, so one
    // vertex's blend is three short runs over small arrays.
    std::array<float, kMax * 15> packed;
    for (uint32_t b = 0; b < boneCount; ++b) {
        const engine::Mat4& m = bones[b];
        float* p = &packed[b * 15];
        // Stored column by column, so the translation lands in p[9] to p[11]. Bone 2 starts at
        // float 30 and has its translation at 39 to 41.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r) p[c * 3 + r] = m(r, c);
        const engine::Color g = glows ? glows[b] : engine::Color::Black();
        p[12] = g.r, p[13] = g.g, p[14] = g.b;
    }
    const size_t count = s.size();
    // A vector keeps its capacity when resized, so passing the same `out` each frame avoids
    // reallocating. 100 vertices take 900 floats.
    out.resize(count * kSkinnedStreamFloats);
    float* o = out.data();
    for (size_t i = 0; i < count; ++i, o += kSkinnedStreamFloats) {
        const float* A = &packed[s.b0[i] * 15u];
        const float* B = &packed[s.b1[i] * 15u];
        const float* C = &packed[s.b2[i] * 15u];
        const float wa = s.w0[i], wb = s.w1[i], wc = s.w2[i];
        float m[15];
        // Matrix and glow blend in the same run. Translations of x = 2 and x = 6 weighted 0.75 and
        // 0.25 give m[9] = 1.5 + 1.5 = 3.
        for (int k = 0; k < 15; ++k) m[k] = A[k] * wa + B[k] * wb + C[k] * wc;
        const float x = s.px[i], y = s.py[i], z = s.pz[i];
        const float nx = s.nx[i], ny = s.ny[i], nz = s.nz[i];
        // Positions add the translation in m[9] to m[11]; the normals below leave it out, being
        // directions.
        o[0] = m[0] * x + m[3] * y + m[6] * z + m[9];
        o[1] = m[1] * x + m[4] * y + m[7] * z + m[10];
        o[2] = m[2] * x + m[5] * y + m[8] * z + m[11];
        // Left unnormalised, as the lighting normalises per pixel anyway.
        o[3] = m[0] * nx + m[3] * ny + m[6] * nz;
        o[4] = m[1] * nx + m[4] * ny + m[7] * nz;
        o[5] = m[2] * nx + m[5] * ny + m[8] * nz;
        o[6] = m[12];
        o[7] = m[13];
        o[8] = m[14];
    }
}

} // namespace ragdoll::desktop
