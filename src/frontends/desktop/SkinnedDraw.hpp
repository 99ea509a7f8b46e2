#pragma once
// The desktop renderer's skinned draw path: vertex shaders that blend each vertex's bones (up
// to three, linear blend skinning on the GPU) before the usual lighting or shadow depth, the
// vertex layout that carries bone indices and weights, and the per-draw bone uniforms. A bone's
// glow rides in the bottom row of its matrix (an affine matrix's row is 0 0 0 1), so blending
// the matrices blends the glows too and the shader fetches no more per bone.

#include "frontends/desktop/GlProgram.hpp"
#include "platform/render/RenderList.hpp"

#include <vector>

namespace ragdoll::desktop {

// Same inputs and outputs as the plain lit vertex shader, with the bones in front.
extern const char* const kSkinnedLitVs;
extern const char* const kSkinnedDepthVs;

// Floats per vertex of a skinned mesh: position, normal, colour, then the bone indices and weights.
inline constexpr int kSkinnedVertexFloats = 10 + 2 * engine::BoneWeight::kSlots;
inline constexpr int kPlainVertexFloats = 10;

// Attribute pointers for the bound buffer: 0 position, 1 normal, 2 colour, and for a skinned
// mesh 3 bones and 4 weights.
void SetVertexLayout(bool skinned);
// Appends one vertex's bone indices and weights.
void AppendSkinning(std::vector<float>& out, const engine::BoneWeight& w);

struct SkinningUniforms {
    GLint bones = -1;
    void Find(const GlProgram& program);
    // The draw's bone matrices, each with its glow in the bottom row.
    void Set(const engine::RenderList& list, const engine::MeshDraw& d);

private:
    std::vector<engine::Mat4> packed_;
};

} // namespace ragdoll::desktop
