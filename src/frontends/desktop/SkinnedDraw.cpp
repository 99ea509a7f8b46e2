#include "frontends/desktop/SkinnedDraw.hpp"

#include "platform/render/SkinnedMeshRenderer.hpp"

#include <cassert>

namespace ragdoll::desktop {

#define RAGDOLL_MAX_BONES "32"
static_assert(engine::SkinnedMeshRenderer::kMaxBones == 32, "the shaders' bone arrays hold kMaxBones");

const char* const kSkinnedLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aBones;
layout(location = 4) in vec4 aWeights;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat4 uBones[)" RAGDOLL_MAX_BONES R"(];
uniform vec4 uBoneGlow[)" RAGDOLL_MAX_BONES R"(];
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec4 vColor;
out vec4 vShadow;
out vec3 vGlow;
void main() {
    ivec4 b = ivec4(aBones + 0.5);
    mat4 skin = uBones[b.x] * aWeights.x + uBones[b.y] * aWeights.y + uBones[b.z] * aWeights.z + uBones[b.w] * aWeights.w;
    vec4 local = skin * vec4(aPos, 1.0);
    vec4 w = uModel * local;
    vWorld = w.xyz;
    vLocal = local.xyz;
    vNormal = uNormalMat * (mat3(skin) * aNormal);
    vColor = aColor;
    vGlow = (uBoneGlow[b.x] * aWeights.x + uBoneGlow[b.y] * aWeights.y + uBoneGlow[b.z] * aWeights.z +
             uBoneGlow[b.w] * aWeights.w).rgb;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
})";

const char* const kSkinnedDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aBones;
layout(location = 4) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
uniform mat4 uBones[)" RAGDOLL_MAX_BONES R"(];
void main() {
    ivec4 b = ivec4(aBones + 0.5);
    mat4 skin = uBones[b.x] * aWeights.x + uBones[b.y] * aWeights.y + uBones[b.z] * aWeights.z + uBones[b.w] * aWeights.w;
    gl_Position = uLightViewProj * uModel * (skin * vec4(aPos, 1.0));
})";

void SetVertexLayout(bool skinned) {
    const GLsizei stride = (skinned ? kSkinnedVertexFloats : kPlainVertexFloats) * static_cast<GLsizei>(sizeof(float));
    auto at = [](int floats) { return reinterpret_cast<void*>(static_cast<uintptr_t>(floats) * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(6));
    if (skinned) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(10));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(14));
    } else {
        glDisableVertexAttribArray(3);
        glDisableVertexAttribArray(4);
    }
}

void AppendSkinning(std::vector<float>& out, const engine::BoneWeight& w) {
    for (int k = 0; k < engine::BoneWeight::kSlots; ++k) out.push_back(static_cast<float>(w.bone[k]));
    for (int k = 0; k < engine::BoneWeight::kSlots; ++k) out.push_back(w.weight[k]);
}

void SkinningUniforms::Find(const GlProgram& program) {
    bones = program.Uniform("uBones");
    glow = program.Uniform("uBoneGlow");
}

void SkinningUniforms::Set(const engine::RenderList& list, const engine::MeshDraw& d) const {
    assert(d.boneCount <= static_cast<uint32_t>(engine::SkinnedMeshRenderer::kMaxBones));
    assert(d.boneStart + d.boneCount <= list.boneMatrices.size());
    const auto n = static_cast<GLsizei>(d.boneCount);
    glUniformMatrix4fv(bones, n, GL_FALSE, list.boneMatrices[d.boneStart].m);
    static_assert(sizeof(engine::Color) == 4 * sizeof(float), "colours upload as vec4");
    if (glow >= 0 && d.boneStart + d.boneCount <= list.boneEmission.size())
        glUniform4fv(glow, n, &list.boneEmission[d.boneStart].r);
}

} // namespace ragdoll::desktop
