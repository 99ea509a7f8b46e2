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
layout(location = 3) in vec3 aBones;
layout(location = 4) in vec3 aWeights;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat4 uBones[)" RAGDOLL_MAX_BONES R"(]; // bottom row: the bone's glow
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec4 vColor;
out vec4 vShadow;
out vec3 vGlow;
void main() {
    ivec3 b = ivec3(aBones + 0.5);
    mat4 skin = uBones[b.x] * aWeights.x + uBones[b.y] * aWeights.y + uBones[b.z] * aWeights.z;
    vGlow = vec3(skin[0][3], skin[1][3], skin[2][3]);
    vec4 local = vec4((skin * vec4(aPos, 1.0)).xyz, 1.0);
    vec4 w = uModel * local;
    vWorld = w.xyz;
    vLocal = local.xyz;
    vNormal = uNormalMat * (mat3(skin) * aNormal);
    vColor = aColor;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
})";

const char* const kSkinnedDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec3 aBones;
layout(location = 4) in vec3 aWeights;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
uniform mat4 uBones[)" RAGDOLL_MAX_BONES R"(];
void main() {
    ivec3 b = ivec3(aBones + 0.5);
    mat4 skin = uBones[b.x] * aWeights.x + uBones[b.y] * aWeights.y + uBones[b.z] * aWeights.z;
    gl_Position = uLightViewProj * uModel * vec4((skin * vec4(aPos, 1.0)).xyz, 1.0);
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
        constexpr int n = engine::BoneWeight::kSlots;
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, n, GL_FLOAT, GL_FALSE, stride, at(10));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, n, GL_FLOAT, GL_FALSE, stride, at(10 + n));
    } else {
        glDisableVertexAttribArray(3);
        glDisableVertexAttribArray(4);
    }
}

void AppendSkinning(std::vector<float>& out, const engine::BoneWeight& w) {
    for (int k = 0; k < engine::BoneWeight::kSlots; ++k) out.push_back(static_cast<float>(w.bone[k]));
    for (int k = 0; k < engine::BoneWeight::kSlots; ++k) out.push_back(w.weight[k]);
}

void SkinningUniforms::Find(const GlProgram& program) { bones = program.Uniform("uBones"); }

void SkinningUniforms::Set(const engine::RenderList& list, const engine::MeshDraw& d) {
    assert(d.boneCount <= static_cast<uint32_t>(engine::SkinnedMeshRenderer::kMaxBones));
    assert(d.boneStart + d.boneCount <= list.boneMatrices.size());
    packed_.assign(list.boneMatrices.begin() + d.boneStart, list.boneMatrices.begin() + d.boneStart + d.boneCount);
    const bool glows = d.boneStart + d.boneCount <= list.boneEmission.size();
    for (uint32_t i = 0; i < d.boneCount; ++i) {
        engine::Mat4& m = packed_[i];
        const engine::Color g = glows ? list.boneEmission[d.boneStart + i] : engine::Color::Black();
        m(3, 0) = g.r;
        m(3, 1) = g.g;
        m(3, 2) = g.b;
        m(3, 3) = 1;
    }
    glUniformMatrix4fv(bones, static_cast<GLsizei>(d.boneCount), GL_FALSE, packed_[0].m);
}

} // namespace ragdoll::desktop
