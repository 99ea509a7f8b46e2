/*
 * Draws a prepared render list with OpenGL 3.3, one pass over the list for each of its views. Init
 * must succeed first: it builds the programs, the shadow map and the streaming buffers. Draw then
 * takes each view through DrawView, which renders the sun's depth map, opaque meshes near to far,
 * the sky, see-through meshes, lines and particles, in that order. Meshes reach the GPU through
 * Prepare, which caches buffers by mesh id and uploads again when the version changes; Evict frees
 * stale ones. The passes share scratch_, lightViewProj_ and litInUse_, and the same GL context
 * must be current in Init, Draw and the destructor.
 */
#include "frontends/desktop/SceneRenderer.hpp"

#include "platform/core/Log.hpp"
#include "platform/math/Mathf.hpp"

#include <algorithm>
#include <cmath>

namespace ragdoll::desktop {

using engine::BlendMode;
using engine::Color;
using engine::Mat4;
using engine::Vec3;

namespace {

// One world position feeds the lighting, the shadow lookup and the clip position, so the three
// agree. The untransformed position goes along as vLocal, so the board grain stays fixed to its
// object while that moves.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aGlow; // skinned bodies only (the struck limb's flash); 0 otherwise
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec4 vColor;
out vec4 vShadow;
out vec3 vGlow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vGlow = aGlow;
    vWorld = w.xyz;
    vLocal = aPos;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vShadow = uLightViewProj * w;
    gl_Position = uViewProj * w;
})";

// The sun's light, blocked where the shadow map says something stands in its way, over a
// hemisphere ambient (sky above, ground bounce below); the surface kind adds its pattern and
// highlight; far surfaces fade into the horizon's haze. Emission adds on top.
// Built once per surface kind (SURFACE, defined in front): a software renderer runs both sides
// of a branch for every pixel, so each program holds only its own kind's pattern.
const char* kLitFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
in vec4 vColor;
in vec4 vShadow;
in vec3 vGlow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uShadowOn;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
out vec4 frag;

float Shadow(vec3 n, vec3 l) {
    if (uShadowOn == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.0025 * (1.0 - max(dot(n, l), 0.0));
    float d = p.z - bias;
    // One lookup: the linear filter compares the four nearest texels and blends them, a soft
    // enough edge at two centimetres a texel, at a quarter of the cost of four lookups (it is
    // the pixels that cost on a software renderer).
    return texture(uShadowMap, vec3(p.xy, d));
}

void main() {
    vec4 base = uColor * vColor;
    if (uUnlit == 1) { frag = vec4(base.rgb + uEmission + vGlow, base.a); return; }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -normalize(uLightDir);
    vec3 v = normalize(uCamPos - vWorld);
    float ndl = max(dot(n, l), 0.0);
    float lit = ndl * Shadow(n, l);
    float shininess = 24.0, specStrength = 0.12;
    float alpha = base.a;
    vec3 albedo = base.rgb;
    float edge = 1.0 - max(dot(n, v), 0.0);
    float fresnel = edge * edge * edge;
#if SURFACE == 1
        // Metre tiles with a faint checker: the eye reads distance and size off them.
        vec2 w = vWorld.xz;
        vec2 f = max(fwidth(w), vec2(1e-4));
        vec2 g = abs(fract(w) - 0.5);
        vec2 lineMask = smoothstep(vec2(0.5) - f * 1.5, vec2(0.5), g);
        float grid = max(lineMask.x, lineMask.y) * (1.0 - smoothstep(0.08, 0.3, max(f.x, f.y)));
        float checker = mod(floor(w.x) + floor(w.y), 2.0);
        albedo *= (0.95 + 0.05 * checker) * (1.0 - 0.22 * grid);
        specStrength = 0.04;
#elif SURFACE == 2
        // Grain along the board, rings that wander, darker seams.
        float along = vLocal.y * 7.0 + sin(vLocal.x * 4.0 + vLocal.z * 3.0) * 0.6 + sin(vLocal.z * 11.0) * 0.15;
        float ring = 0.5 + 0.5 * sin(along * 6.2831);
        albedo *= mix(0.78, 1.06, smoothstep(0.2, 0.9, ring));
        specStrength = 0.06;
        shininess = 12.0;
#elif SURFACE == 3
        // Thin see-through body, its edges catch the light.
        alpha = clamp(base.a + fresnel * 0.7, 0.0, 1.0);
        specStrength = 0.9;
        shininess = 80.0;
#elif SURFACE == 4
        // Dull diffuse, a sharp bright highlight and the sky mirrored on top.
        albedo *= 0.6;
        specStrength = 0.9;
        shininess = 64.0;
#endif
    float hemi = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, hemi);
    float specular = pow(max(dot(n, normalize(v + l)), 0.0), shininess) * specStrength * lit;
    vec3 c = albedo * (ambient + uLightColor * lit) + uLightColor * specular + uEmission + vGlow;
#if SURFACE == 4
    vec3 r = reflect(-v, n);
    c += mix(uGroundAmbient, uSkyAmbient * 1.6, smoothstep(-0.2, 0.4, r.y)) * (0.4 + 0.5 * fresnel);
#elif SURFACE == 3
    c += uSkyAmbient * fresnel * 0.8;
#elif SURFACE == 0
    c += uSkyAmbient * fresnel * 0.18; // a soft rim that lifts bodies off the background
#endif
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(vWorld - uCamPos));
    frag = vec4(mix(c, uFogColor, fog * 0.9), alpha);
})";

// Depth only, from the sun, for the shadow map.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); })";

// Empty on purpose: the depth is written by the fixed part of the pipeline, and the shadow
// framebuffer has no colour attachment to fill.
const char* kDepthFs = R"(#version 330 core
void main() {})";

// There is no model matrix here: the line ribbons are built in world space on the CPU.
const char* kColorVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

const char* kColorFs = R"(#version 330 core
in vec4 vColor;
out vec4 frag;
void main() { frag = vColor; })";

// One triangle that covers the viewport.
const char* kSkyVs = R"(#version 330 core
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    gl_Position = vec4(p, 1.0, 1.0);
})";

// gl_FragCoord counts framebuffer pixels, not the view's own, so the view's lower edge is taken
// off first. With the origin at 100 and a height of 400, a pixel at y = 300 gives t = 0.5, an even
// mix of the two colours.
const char* kSkyFs = R"(#version 330 core
uniform vec3 uTop;
uniform vec3 uBottom;
uniform float uHeight;
uniform float uOriginY;
out vec4 frag;
void main() {
    float t = clamp((gl_FragCoord.y - uOriginY) / uHeight, 0.0, 1.0);
    frag = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, t)), 1.0);
})";

// The corners arrive already turned to the camera and in world space (DrawParticles), so the
// view-projection is enough.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

// A round, soft-edged dot.
const char* kParticleFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 frag;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = 1.0 - smoothstep(0.55, 1.0, r);
    if (a <= 0.0) discard;
    frag = vec4(vColor.rgb, vColor.a * a);
})";

// No transpose: Mat4 keeps its columns one after another, the translation in m[12] to m[14], as
// OpenGL expects.
void SetMat4(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m); }

// Inverse-transpose of the upper 3x3, for normals under non-uniform scale.
void NormalMatrix(const Mat4& model, float out[9]) {
    // Under a scale of (2, 1, 1) the normal's x is multiplied by 0.5, which keeps it at right
    // angles to the stretched surface. The fragment shader normalises the result, so its length
    // does not matter.
    Mat4 inv = model.Inverse();
    // The output is column by column, so entry c * 3 + r is row r, column c. Reading inv(c, r)
    // with the indices swapped does the transpose.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv(c, r);
}

// Callers use the sign alone: a scale of (-1, 1, 1) gives -1, a mirrored mesh whose triangles wind
// the other way on the screen.
float Determinant3(const Mat4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The pale haze at the horizon: the bottom of the sky and the colour far ground fades into.
Color HorizonColor(const engine::RenderView& view) {
    // Used by both DrawSky and SetViewUniforms, so that distant ground meets the sky without a
    // seam. A black background gives about (0.47, 0.50, 0.52).
    return Color::Lerp(view.backgroundColor, Color(0.85f, 0.90f, 0.95f), 0.55f);
}

// Seven floats a vertex: this must match the stride set for lineVao_ in Init and the division by 7
// in DrawLines.
void PushVertex(std::vector<float>& v, Vec3 p, Color c) { v.insert(v.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a}); }

} // namespace

// Deletes GL objects directly, so the context that made them must still be current when the
// renderer is destroyed.
SceneRenderer::~SceneRenderer() {
    for (auto& [id, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    // OpenGL ignores the name 0 in these calls, so zero entries need no test of their own.
    GLuint vaos[] = {emptyVao_, lineVao_, particleVao_};
    GLuint vbos[] = {lineVbo_, particleVbo_};
    glDeleteVertexArrays(3, vaos);
    glDeleteBuffers(2, vbos);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
}

// Locations belong to one linked program, so each surface kind keeps its own set, looked up once
// after its build. OpenGL reports -1 for a uniform that a variant does not use, and ignores writes
// to it.
void SceneRenderer::LitUniforms::Find(const GlProgram& p) {
    model = p.Uniform("uModel");
    normal = p.Uniform("uNormalMat");
    viewProj = p.Uniform("uViewProj");
    color = p.Uniform("uColor");
    emission = p.Uniform("uEmission");
    unlit = p.Uniform("uUnlit");
    lightDir = p.Uniform("uLightDir");
    lightColor = p.Uniform("uLightColor");
    camPos = p.Uniform("uCamPos");
    skyAmbient = p.Uniform("uSkyAmbient");
    groundAmbient = p.Uniform("uGroundAmbient");
    fogColor = p.Uniform("uFogColor");
    fogRange = p.Uniform("uFogRange");
    shadowOn = p.Uniform("uShadowOn");
    shadowTexel = p.Uniform("uShadowTexel");
    shadowMap = p.Uniform("uShadowMap");
    lightViewProj = p.Uniform("uLightViewProj");
}

// Returns false with `error` filled by the build that failed, and the renderer must not draw then.
// A missing shadow framebuffer is no failure: shadowReady_ stays false and DrawView leaves the
// shadow pass out.
bool SceneRenderer::Init(std::string& error) {
    for (int k = 0; k < kSurfaceKinds; ++k) {
        // GLSL wants #version before anything else, which is why kLitFs starts without one and the
        // header is put in front here. The index k is also the number UseLit gets from a
        // SurfaceKind, so the SURFACE branches must follow that enum's order.
        const std::string fs = "#version 330 core\n#define SURFACE " + std::to_string(k) + "\n" + kLitFs;
        if (!lit_[k].Build("mesh", kLitVs, fs.c_str(), error)) return false;
        litU_[k].Find(lit_[k]);
    }
    // The chain stops at the first failure, so later builds cannot overwrite its message.
    if (
        !color_.Build("line", kColorVs, kColorFs, error) || !sky_.Build("sky", kSkyVs, kSkyFs, error) ||
        !particle_.Build("particle", kParticleVs, kParticleFs, error) || !depth_.Build("shadow", kDepthVs, kDepthFs, error))
        return false;
    depthModel_ = depth_.Uniform("uModel");
    depthLightViewProj_ = depth_.Uniform("uLightViewProj");

    // The sun's depth map: compared in the lookup, filtered, everything past its edge lit.
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // No pixels are passed: this reserves the storage, and the depth pass fills it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // The default minifying filter expects mipmaps. This texture has none and would be incomplete,
    // so the filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Keeps the filter at the border from blending in texels of the opposite side. Beyond the
    // border the shader does not sample at all and returns lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // sampler2DShadow needs this mode: a lookup returns the result of the comparison, 1 where the
    // point is no farther from the sun than the stored depth, instead of the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // With no colour attached, a draw or read buffer that names one would make the framebuffer
    // incomplete in this GL version. Both settings belong to the bound framebuffer, so the
    // window's own are untouched.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowReady_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!shadowReady_) engine::Log::Warning("Desktop: no shadow map framebuffer, drawing without shadows");
    colorViewProj_ = color_.Uniform("uViewProj");
    skyTop_ = sky_.Uniform("uTop");
    skyBottom_ = sky_.Uniform("uBottom");
    skyHeight_ = sky_.Uniform("uHeight");
    skyOriginY_ = sky_.Uniform("uOriginY");
    particleViewProj_ = particle_.Uniform("uViewProj");

    // The core profile refuses to draw without a vertex array bound, even for the sky, whose
    // corners come from gl_VertexID alone.
    glGenVertexArrays(1, &emptyVao_);

    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    // The vertex array remembers the buffer that is bound when glVertexAttribPointer is called, so
    // both binds come before the layout.
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    // 28 bytes a vertex: position at 0, colour at 12, in the order PushVertex writes them.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(0);
    // 36 bytes a vertex: position at 0, texture coordinates at 12, colour at 20, the order
    // DrawParticles appends them in.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Packs position, normal and colour into ten floats a vertex and replaces the whole of both
// buffers, so a changed mesh may also change its size. A mesh of 24 vertices takes 240 floats, 960
// bytes. The entry's GL names must exist already; Prepare sees to that.
void SceneRenderer::Upload(GpuMesh& g, const engine::Mesh& mesh) {
    const auto& v = mesh.vertices();
    std::vector<Vec3> computed;
    const std::vector<Vec3>* normals = &mesh.normals();
    // Normals of the wrong count are treated like none, so the loop below can index them by
    // vertex. `computed` is declared outside this block because `normals` may point at it until
    // the loop ends.
    if (normals->size() != v.size()) {
        computed = mesh.SmoothNormals(); // no normals of its own: smooth ones from the triangles
        normals = &computed;
    }
    const auto& colors = mesh.colors();
    scratch_.clear();
    scratch_.reserve(v.size() * static_cast<size_t>(kPlainVertexFloats));
    for (size_t i = 0; i < v.size(); ++i) {
        Vec3 n = (*normals)[i];
        // White leaves the material colour as it is, since the shader multiplies the two. One
        // missing entry drops the mesh's whole colour array.
        Color c = colors.size() == v.size() ? colors[i] : Color::White();
        scratch_.insert(scratch_.end(), {v[i].x, v[i].y, v[i].z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
    }
    // A hint to the driver on how often the data will change; it does not alter the result.
    GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Bound first because the index buffer binding below is stored in the vertex array, where
    // glDrawElements later finds it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Version 0 marks an entry that has had no upload yet. The layout stays in the vertex array,
    // so later uploads replace the data alone.
    if (g.version == 0) SetPlainVertexLayout();
    // A skinned mesh's own buffers give the colours and the triangles; its bent positions and
    // normals are streamed each frame (SkinnedBuffers).
    g.skinned = mesh.isSkinned();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles().size() * sizeof(uint32_t)),
                 mesh.triangles().data(), usage);
    // From here on Prepare skips the upload until the mesh reports another version.
    g.version = mesh.version();
    ++stats_.uploads;
}

// Gives the mesh's GPU entry with current contents, creating it on first use. It may leave this
// mesh's vertex array bound, so callers bind the one they draw with afterwards.
SceneRenderer::GpuMesh* SceneRenderer::Prepare(const std::shared_ptr<const engine::Mesh>& mesh) {
    // An entry that exists is left alone; `fresh` tells whether the GL objects must still be made.
    auto [it, fresh] = meshes_.try_emplace(mesh->id());
    GpuMesh& g = it->second;
    if (fresh) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // A weak reference: the cache does not keep a mesh alive, and Evict can see when its last
        // owner has let go.
        g.source = mesh;
    }
    if (g.version != mesh->version()) Upload(g, *mesh);
    // Marks the entry as in use for Evict, also when it was drawn into the shadow map alone.
    g.lastFrame = frame_;
    return &g;
}

void SceneRenderer::Evict() {
    // Meshes nobody holds any more (destroyed props, broken pieces) give their buffers back.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // Meshes that are still held go too after more than 600 frames without a draw; Prepare
        // uploads them again if they return. With a check every 120 frames, one last drawn in
        // frame 100 survives frame 600 (500 unused) and goes in frame 720 (620).
        if (it->second.source.expired() || frame_ - it->second.lastFrame > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase returns the next entry, so the loop steps forward itself only when nothing was
            // removed.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    skinned_.Evict();
}

// Sets the blend state alone; the depth mask is the caller's business.
void SceneRenderer::SetBlend(BlendMode mode) {
    if (mode == BlendMode::Opaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Additive adds the source times its alpha: 0.8 at alpha 0.5 over 0.3 gives 0.7. The other
    // modes fade over what is behind and treat the alpha channel separately, so an opaque
    // framebuffer stays opaque: 0.5 + 1 * 0.5 = 1, where the colour factors would leave 0.75.
    if (mode == BlendMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Renders one frame into the default framebuffer. Views are drawn in list order, so a later one
// lands on top of an earlier one where they overlap.
void SceneRenderer::Draw(const engine::RenderList& list, int fbWidth, int fbHeight) {
    ++frame_;
    // VertexArrayFor works out a draw's index from this list, so it must be set before the first
    // mesh is drawn.
    drawing_ = &list;
    stats_ = {};
    skinned_.BeginFrame();
    glViewport(0, 0, fbWidth, fbHeight);
    // glClear obeys both the scissor box and the depth mask, so whatever was drawn before must not
    // leave either one restricting the clears.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // With no camera the window is still cleared, or it would show leftover pixels.
    if (list.views.empty()) {
        glClearColor(0.12f, 0.12f, 0.14f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The render list's pixel rects are in screen pixels; the framebuffer may be larger (HiDPI).
    for (const engine::RenderView& view : list.views) {
        // Works on a copy, as the list is const. A screen 1280 wide on a framebuffer of 2560 gives
        // sx = 2, so a rect at x = 100 starts at 200. A screen size of zero falls back to a scale
        // of 1 instead of dividing by it.
        engine::RenderView v = view;
        float sx = list.screenWidth > 0 ? static_cast<float>(fbWidth) / static_cast<float>(list.screenWidth) : 1.0f;
        float sy = list.screenHeight > 0 ? static_cast<float>(fbHeight) / static_cast<float>(list.screenHeight) : 1.0f;
        v.pixelRect = {view.pixelRect.x * sx, view.pixelRect.y * sy, view.pixelRect.width * sx, view.pixelRect.height * sy};
        DrawView(list, v);
    }
    stats_.skinned = skinned_.skinnedThisFrame();
    // Runs after the views, when no pointer handed out by Prepare is in use any more.
    if (frame_ % 120 == 0) Evict();
    stats_.cachedMeshes = static_cast<int>(meshes_.size());
    // Leaves plain state and the full viewport for whatever draws next into the same framebuffer.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);
}

// The triangle lies at depth 1, the value the buffer was cleared to, so LEQUAL is needed: with
// LESS the sky would fail everywhere. It changes the program, culling and depth mask, which
// DrawView has to allow for.
void SceneRenderer::DrawSky(const engine::RenderView& view) {
    Color bg = view.backgroundColor;
    Color top = Color::Lerp(bg, Color(0.30f, 0.50f, 0.85f), 0.35f);
    Color bottom = HorizonColor(view);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    sky_.Use();
    glUniform3f(skyTop_, top.r, top.g, top.b);
    glUniform3f(skyBottom_, bottom.r, bottom.g, bottom.b);
    // At least 1, because the shader divides by it.
    glUniform1f(skyHeight_, std::max(1.0f, view.pixelRect.height));
    glUniform1f(skyOriginY_, view.pixelRect.y);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

// Fits an orthographic box along the sun's direction around the area ahead of the camera and draws
// the casters' depth into it. It leaves the viewport at the map's size and the scissor test off,
// so DrawView sets its own afterwards.
void SceneRenderer::DrawShadowMap(const engine::RenderList& list, const engine::RenderView& view) {
    Vec3 d = list.light.direction.Normalized();
    // A direction without length cannot be normalised, so a fixed one stands in. SetViewUniforms
    // uses the same one, or shading and shadows would disagree.
    if (d.LengthSquared() < 0.5f) d = Vec3(0.3f, -0.8f, 0.5f).Normalized();
    // With the sun nearly straight overhead, the cross product with the y axis would shrink
    // towards zero, so the z axis takes over.
    Vec3 helper = std::abs(d.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Vec3 right = Vec3::Cross(helper, d).Normalized();
    Vec3 up = Vec3::Cross(d, right);
    // Centred ahead of the camera near the ground, snapped to whole texels so the edges of the
    // shadows stand still while the camera moves or shakes.
    Vec3 c = view.position + view.forward * 8.0f;
    c.y = std::clamp(c.y, 0.0f, 2.0f);
    // The width of one map texel in world units. With a texel of 0.02, a centre at 1.237 snaps
    // down to 1.22 and stays there until the camera has moved a whole texel.
    const float texel = 2.0f * kShadowRadius / static_cast<float>(kShadowMapSize);
    float cx = std::floor(Vec3::Dot(c, right) / texel) * texel;
    float cy = std::floor(Vec3::Dot(c, up) / texel) * texel;
    // Not snapped: the map and the lookup use the same matrix, so a shift in depth moves both
    // sides of the comparison alike.
    float cz = Vec3::Dot(c, d);
    // Covers 40 units to either side of the centre along the light. A point 20 beyond it gets z =
    // 0.5, which the shader turns into a depth of 0.75.
    const float depthRange = 40.0f;
    // The last row stays (0, 0, 0, 1), so w is 1 and the projection has no perspective.
    Mat4 m = Mat4::Identity();
    const Vec3 rows[3] = {right * (1.0f / kShadowRadius), up * (1.0f / kShadowRadius), d * (1.0f / depthRange)};
    const float offsets[3] = {-cx / kShadowRadius, -cy / kShadowRadius, -cz / depthRange};
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
        m(r, 3) = offsets[r];
    }
    // Kept for SetViewUniforms, which hands it to the lit programs; the map must therefore be
    // drawn before that call.
    lightViewProj_ = m;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Only the faces towards the sun: a closed caster's far side lies behind them anyway, and
    // every triangle dropped before set-up is work the game's thread does not do.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the sun, more on steep faces. Together with the
    // bias in the shader it keeps surfaces from shadowing themselves in stripes.
    glPolygonOffset(1.5f, 2.0f);
    // Casters wholly outside the map's square are not drawn (a bounding sphere of the mesh's box;
    // skinned bodies move away from their mesh's box, they are always drawn).
    auto inBox = [&](const engine::MeshDraw& md) {
        if (md.boneCount > 0) return true;
        const engine::Bounds& b = md.mesh->bounds();
        const Vec3 centre = md.world.MultiplyPoint(b.center);
        // The three half-axes added up are never shorter than the box's half-diagonal, so the
        // sphere may be too large but not too small. An unscaled unit cube gives 1.51 where 0.87
        // would do.
        const float r = md.world.MultiplyVector({b.extents.x, 0, 0}).Length() +
                        md.world.MultiplyVector({0, b.extents.y, 0}).Length() +
                        md.world.MultiplyVector({0, 0, b.extents.z}).Length() + 0.01f;
        // Small details (eyes, buttons) lie inside the shadow of what they sit on.
        if (r < kSmallestCaster) return false;
        // Measured from the snapped centre, the one the matrix uses. Depth along the light is not
        // tested here.
        const float x = Vec3::Dot(centre, right) - cx, y = Vec3::Dot(centre, up) - cy;
        return std::abs(x) <= kShadowRadius + r && std::abs(y) <= kShadowRadius + r;
    };
    depth_.Use();
    SetMat4(depthLightViewProj_, lightViewProj_);
    // Holds pointers into list.meshes, good for this call; the vector is kept to reuse its memory.
    casters_.clear();
    for (const engine::MeshDraw& md : list.meshes) {
        // Solid things cast; glass, glows and effects do not, nor the ground, which only receives
        // (it covers the whole map: the most expensive caster, and one that shades nothing).
        if (!md.mesh || !md.castShadows || md.unlit || md.blend != BlendMode::Opaque || md.surface == engine::SurfaceKind::Ground ||
            !view.cullingMask.Contains(md.layer) || !inBox(md))
            continue;
        casters_.push_back(&md);
    }
    for (const engine::MeshDraw* caster_ : casters_) {
        const engine::MeshDraw& md = *caster_;
        // Here the coarse mesh is taken whenever there is one, whatever the distance. It is drawn
        // from its submesh 0, as md.subMesh counts within the full mesh.
        const std::shared_ptr<const engine::Mesh>& caster = md.coarseMesh ? md.coarseMesh : md.mesh;
        GpuMesh* g = Prepare(caster);
        const engine::SubMesh& sm = caster->subMesh(md.coarseMesh ? 0 : md.subMesh);
        if (sm.indexCount == 0) continue;
        const GLuint vao = VertexArrayFor(md, *caster, *g);
        if (vao == 0) continue;
        SetMat4(depthModel_, md.world);
        // Back faces are culled in this pass too, so a mirrored caster needs its winding turned or
        // the wrong half would be drawn.
        glFrontFace(Determinant3(md.world) < 0 ? GL_CCW : GL_CW);
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    // Left on, it would shift the scene's own depths as well.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws one view; its pixelRect must already be in framebuffer pixels. The order matters: opaque
// meshes fill the depth buffer, the sky takes what is left, and blended things come last because
// they need the finished colours behind them.
void SceneRenderer::DrawView(const engine::RenderList& list, const engine::RenderView& view) {
    const auto& r = view.pixelRect;
    // Views that keep the colour already drawn, such as an overlay, get no shadows. The map is
    // centred on the camera, so it is drawn anew for each view that uses it.
    const bool shadows = shadowsEnabled && shadowReady_ && view.clearFlags != engine::CameraClearFlags::Depth &&
                         view.clearFlags != engine::CameraClearFlags::Nothing;
    if (shadows) {
        if (timer) timer->Mark(RenderPass::Shadow);
        DrawShadowMap(list, view);
        if (timer) timer->Mark(RenderPass::Scene);
    }
    GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
    GLsizei w = static_cast<GLsizei>(std::lround(r.width)), h = static_cast<GLsizei>(std::lround(r.height));
    // An empty rect has nothing to show, and OpenGL rejects negative sizes.
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    // The viewport does not limit glClear; without the scissor box this view's clear would wipe
    // the others.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    switch (view.clearFlags) {
    case engine::CameraClearFlags::Skybox:
        // The sky is drawn after the opaque meshes and covers the rest; the colour is cleared as
        // well all the same, so the software renderer starts each tile fresh rather than reading
        // last frame's pixels back.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case engine::CameraClearFlags::SolidColor:
        glClearColor(view.backgroundColor.r, view.backgroundColor.g, view.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    // Keeps the colours and resets the depth, so this view appears on top of what is there.
    case engine::CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case engine::CameraClearFlags::Nothing: break;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Uniform values belong to their program, so each variant needs its own copy for the view.
    for (int k = 0; k < kSurfaceKinds; ++k) SetViewUniforms(lit_[k], litU_[k], list, view, shadows);
    // The loop leaves the last program bound, and litInUse_ has to say so, or UseLit could skip a
    // change it needs.
    litInUse_ = kSurfaceKinds - 1;
    glActiveTexture(GL_TEXTURE0);
    // Unit 0 is the one uShadowMap is set to. Without shadows the shader returns before it
    // samples.
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);

    opaque_.clear();
    transparent_.clear();
    for (const engine::MeshDraw& d : list.meshes) {
        if (!view.cullingMask.Contains(d.layer) || !d.mesh) continue;
        // An opaque material ignores its alpha (a burning body darkens, it does not fade).
        (d.blend == BlendMode::Opaque ? opaque_ : transparent_).push_back(&d);
    }
    // Opaque near to far, so hidden pixels fail the depth test before they are shaded (it is
    // the pixels that cost on a software renderer); see-through ones far to near.
    auto depthOf = [&](const engine::MeshDraw* d) {
        // The translation part of the matrix, so a mesh is sorted by its origin, measured along
        // the view direction.
        Vec3 p{d->world.m[12], d->world.m[13], d->world.m[14]};
        return Vec3::Dot(p - view.position, view.forward);
    };
    // Grouped by surface kind (one change of program a group), the ground last: what stands on
    // it hides its pixels before they are shaded.
    auto group = [](const engine::MeshDraw* d) {
        // One past the last program index, which sorts the ground behind the other kinds: ground
        // at 2 metres still comes after a figure at 30.
        return d->surface == engine::SurfaceKind::Ground ? kSurfaceKinds : static_cast<int>(d->surface);
    };
    std::sort(opaque_.begin(), opaque_.end(), [&](const engine::MeshDraw* a, const engine::MeshDraw* b) {
        return group(a) != group(b) ? group(a) < group(b) : depthOf(a) < depthOf(b);
    });
    std::sort(transparent_.begin(), transparent_.end(),
              [&](const engine::MeshDraw* a, const engine::MeshDraw* b) { return depthOf(a) > depthOf(b); });

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const engine::MeshDraw* d : opaque_) DrawMesh(*d, view);
    if (view.clearFlags == engine::CameraClearFlags::Skybox) {
        // At the far plane: only where nothing opaque was drawn.
        DrawSky(view);
        // The sky bound its own program, so -1 makes the next UseLit bind a lit one again.
        litInUse_ = -1;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }
    // See-through meshes are still hidden by opaque ones but do not write depth, so they cannot
    // cut holes into one another or into the lines and particles.
    glDepthMask(GL_FALSE);
    for (const engine::MeshDraw* d : transparent_) {
        SetBlend(d->blend);
        DrawMesh(*d, view);
    }
    // Lines and particles bind their own programs, and their triangles may face either way, so
    // culling is off for them.
    litInUse_ = -1;
    glFrontFace(GL_CW);
    glDisable(GL_CULL_FACE);
    if (timer) timer->Mark(RenderPass::Effects);
    DrawLines(list, view);
    DrawParticles(list, view);
    if (timer) timer->Mark(RenderPass::Scene);
    // Needed by the next clear as well: with the mask off, glClear would leave the depth as it is.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// Fills in what stays the same for the whole view; DrawMesh adds the values of each draw. It
// leaves `p` bound.
void SceneRenderer::SetViewUniforms(const GlProgram& p, const LitUniforms& u, const engine::RenderList& list,
                                    const engine::RenderView& view, bool shadows) const {
    p.Use();
    SetMat4(u.viewProj, view.projection * view.view);
    Vec3 ld = list.light.direction.Normalized();
    if (ld.LengthSquared() < 0.5f) ld = Vec3(0.3f, -0.8f, 0.5f).Normalized();
    glUniform3f(u.lightDir, ld.x, ld.y, ld.z);
    Color lc = list.light.color * list.light.intensity;
    glUniform3f(u.lightColor, lc.r, lc.g, lc.b);
    glUniform3f(u.camPos, view.position.x, view.position.y, view.position.z);
    // Hemisphere ambient: the sky's blue from above, a warmer, darker bounce from the ground.
    const Color amb = list.light.ambient;
    // A grey ambient of 0.4 becomes about (0.57, 0.62, 0.72) from above and (0.25, 0.22, 0.18)
    // from below; the shader mixes the two by how far the normal points up.
    const Color skyAmb = Color::Lerp(amb, Color(0.55f, 0.68f, 0.9f), 0.35f) * 1.25f;
    const Color groundAmb = Color(amb.r * 0.62f, amb.g * 0.55f, amb.b * 0.45f);
    glUniform3f(u.skyAmbient, skyAmb.r, skyAmb.g, skyAmb.b);
    glUniform3f(u.groundAmbient, groundAmb.r, groundAmb.g, groundAmb.b);
    const Color haze = HorizonColor(view);
    glUniform3f(u.fogColor, haze.r, haze.g, haze.b);
    // Haze starts 16 units from the camera and is complete at 70. The shader takes nine tenths of
    // it: at 43, halfway, 45 percent of the pixel is haze.
    glUniform2f(u.fogRange, 16.0f, 70.0f);
    glUniform1i(u.shadowOn, shadows ? 1 : 0);
    glUniform1f(u.shadowTexel, 1.0f / static_cast<float>(kShadowMapSize));
    glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, lightViewProj_.m);
    // A sampler is given the number of the texture unit, not the texture's name.
    glUniform1i(u.shadowMap, 0);
}

// Binds the program for a surface kind if it is not bound already. This holds as long as code that
// binds another program sets litInUse_ to -1 before the next mesh. The clamp keeps an unknown kind
// inside the arrays.
const SceneRenderer::LitUniforms& SceneRenderer::UseLit(engine::SurfaceKind surface) {
    const int k = std::clamp(static_cast<int>(surface), 0, kSurfaceKinds - 1);
    if (litInUse_ != k) {
        lit_[k].Use();
        litInUse_ = k;
    }
    return litU_[k];
}

// `d` must be an element of drawing_->meshes and not a copy, because its index is taken from its
// address. Draws without bones, and meshes without skinning data, use the cached vertex array;
// callers skip the draw when they get 0.
GLuint SceneRenderer::VertexArrayFor(const engine::MeshDraw& d, const engine::Mesh& mesh, const GpuMesh& g) {
    if (d.boneCount == 0 || !g.skinned) return g.vao;
    return skinned_.Get(*drawing_, static_cast<size_t>(&d - drawing_->meshes.data()), mesh, g.vbo, g.ibo);
}

bool SceneRenderer::DrawsCoarse(const engine::MeshDraw& d, const engine::RenderView& view) {
    if (!d.coarseMesh) return false;
    // Pixels a metre of the mesh's space covers at its distance, up the viewport.
    const Vec3 at{d.world.m[12], d.world.m[13], d.world.m[14]};
    // The floor keeps a mesh beside or behind the camera from dividing by zero or a negative
    // number; it then counts as very near and keeps its full mesh.
    const float distance = std::max(0.1f, Vec3::Dot(at - view.position, view.forward));
    const float scale = d.world.MultiplyVector({0, 1, 0}).Length();
    // With projection(1, 1) = 1.73, scale 1, distance 20 and a viewport 720 high, this gives about
    // 31 pixels a metre, which is held against the limit.
    return scale * view.projection(1, 1) / distance * view.pixelRect.height * 0.5f < kCoarsePixelsPerMetre;
}

void SceneRenderer::DrawMesh(const engine::MeshDraw& d, const engine::RenderView& view) {
    // Small on the screen, a body, a head or an eye is drawn with its coarse mesh: a quarter of
    // the triangles, the difference below what the pixels can show. Triangles are what a
    // software renderer spends its main thread on.
    const bool coarse = DrawsCoarse(d, view);
    const std::shared_ptr<const engine::Mesh>& mesh = coarse ? d.coarseMesh : d.mesh;
    // Comes before VertexArrayFor, which hands this entry's buffers on to the skinning, and before
    // the bind below, since it may bind another vertex array.
    GpuMesh* g = Prepare(mesh);
    const engine::SubMesh& sm = mesh->subMesh(coarse ? 0 : d.subMesh);
    if (sm.indexCount == 0) return;
    const GLuint vao = VertexArrayFor(d, *mesh, *g);
    if (vao == 0) return;
    const LitUniforms& u = UseLit(d.surface);
    SetMat4(u.model, d.world);
    float nm[9];
    // Worked out for each draw because it depends on the model matrix alone.
    NormalMatrix(d.world, nm);
    glUniformMatrix3fv(u.normal, 1, GL_FALSE, nm);
    glUniform4f(u.color, d.color.r, d.color.g, d.color.b, d.color.a);
    glUniform3f(u.emission, d.emission.r, d.emission.g, d.emission.b);
    glUniform1i(u.unlit, d.unlit ? 1 : 0);
    // Our triangles are clockwise from the front; a mirroring scale turns them around.
    glFrontFace(Determinant3(d.world) < 0 ? GL_CCW : GL_CW);
    glBindVertexArray(vao);
    // With an index buffer bound, the last argument is a byte offset: an indexStart of 36 becomes
    // 144.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t)));
    ++stats_.drawCalls;
    // Counts the view's own meshes; shadow casters add to the draw calls but not here.
    stats_.triangles += static_cast<int>(sm.indexCount / 3);
}

void SceneRenderer::DrawLines(const engine::RenderList& list, const engine::RenderView& view) {
    if (list.lines.empty()) return;
    // Each line becomes a ribbon of its width that turns its face to the camera.
    for (const engine::LineDraw& line : list.lines) {
        // A single point has no direction to stretch a ribbon along.
        if (!view.cullingMask.Contains(line.layer) || line.pointCount < 2) continue;
        ribbon_.clear();
        // Built anew for each view, since it faces that view's camera. The points are a slice of
        // one array shared by the lines.
        engine::BuildLineRibbon({list.linePoints.data() + line.pointStart, line.pointCount}, line, view.position, ribbon_);
        scratch_.clear();
        for (const engine::RibbonVertex& v : ribbon_) PushVertex(scratch_, v.position, v.color);
        if (scratch_.empty()) continue;
        // Blending stays on even for an opaque line, so the alpha of its colours still counts.
        SetBlend(line.blend == BlendMode::Opaque ? BlendMode::Transparent : line.blend);
        color_.Use();
        SetMat4(colorViewProj_, view.projection * view.view);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        // Replaces the buffer's contents for each line. Draws issued earlier still use the data
        // they were given.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / 7));
        ++stats_.drawCalls;
    }
}

// Turns each particle into a square facing the camera, six vertices long, and draws a batch with
// one call. DrawView has already turned depth writes and culling off.
void SceneRenderer::DrawParticles(const engine::RenderList& list, const engine::RenderView& view) {
    if (list.particleBatches.empty()) return;
    // Up cross forward gives right in this left-handed space: (0, 1, 0) and (0, 0, 1) give (1, 0,
    // 0).
    Vec3 right = Vec3::Cross(view.up, view.forward).Normalized();
    Vec3 up = view.up.Normalized();
    particle_.Use();
    glUniformMatrix4fv(particleViewProj_, 1, GL_FALSE, (view.projection * view.view).m);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    for (const engine::ParticleBatch& batch : list.particleBatches) {
        if (!view.cullingMask.Contains(batch.layer) || batch.count == 0) continue;
        scratch_.clear();
        // Six vertices of nine floats, 54 a particle; a batch of 100 reserves 5400.
        scratch_.reserve(batch.count * 6 * 9);
        for (uint32_t i = 0; i < batch.count; ++i) {
            const engine::ParticleVertex& pv = list.particles[batch.start + i];
            // The corners lie half a size from the centre along both axes, so `size` is the full
            // width of the square.
            float h = pv.size * 0.5f;
            Vec3 rx = right * h, uy = up * h;
            const Vec3 corners[4] = {pv.position - rx - uy, pv.position + rx - uy, pv.position + rx + uy, pv.position - rx + uy};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            // Two triangles that share the diagonal from corner 0 to corner 2.
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const Vec3& c = corners[k];
                scratch_.insert(scratch_.end(),
                                {c.x, c.y, c.z, uv[k][0], uv[k][1], pv.color.r, pv.color.g, pv.color.b, pv.color.a});
            }
        }
        SetBlend(batch.blend == BlendMode::Opaque ? BlendMode::Transparent : batch.blend);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / 9));
        ++stats_.drawCalls;
    }
}

} // namespace ragdoll::desktop
