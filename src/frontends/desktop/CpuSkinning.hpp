#pragma once
// Linear blend skinning for the window's renderer, on the CPU: a skinned mesh's vertices, normals
// and bone weights laid out as flat arrays once (per mesh edit), then each frame every vertex
// blended through its three bones into one interleaved stream of position, normal and glow
// (what the struck limb's flash adds), ready to upload.
//
// Why not in a vertex shader: on a software renderer the vertex stage runs on the game's thread
// for every pass, and a bone matrix looked up per vertex costs far more there than this loop,
// which runs once a frame for the shadow and the scene passes together.

#include "platform/math/Color.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/render/Mesh.hpp"

#include <cstdint>
#include <vector>

namespace ragdoll::desktop {

// Floats a skinned vertex streams: position, normal, glow.
inline constexpr int kSkinnedStreamFloats = 9;

struct SkinSource {
    uint64_t meshId = 0;
    uint64_t version = 0;
    int maxBone = -1; // the highest bone any vertex leans on
    // One entry a vertex (positions and normals xyz, three bones and weights each).
    std::vector<float> px, py, pz, nx, ny, nz;
    std::vector<float> w0, w1, w2;
    std::vector<uint8_t> b0, b1, b2;

    size_t size() const { return px.size(); }
    // Takes the mesh's data (a mesh without normals gets smooth ones from its triangles).
    void Build(const engine::Mesh& mesh);
};

// Writes kSkinnedStreamFloats floats a vertex to `out` (resized to fit): each vertex through
// the weighted sum of its bones' matrices (`bones`, `boneCount` of them, mesh space to the
// draw's space) and the same sum of their glows (`glows`, may be null for none).
// Every bone of `source` must be below `boneCount`.
void SkinStream(const SkinSource& source, const engine::Mat4* bones, const engine::Color* glows, uint32_t boneCount,
                std::vector<float>& out);

} // namespace ragdoll::desktop
