#pragma once
// Draws a frame's render list with OpenGL 3.3 core: a sky or solid background per camera, lit
// and shaded meshes in their material colours, camera-facing line strips and particle quads.
// Mesh data goes to the GPU once and again only when its version changes.

#include "frontends/desktop/GlProgram.hpp"
#include "frontends/desktop/PassTimer.hpp"
#include "frontends/desktop/SkinnedDraw.hpp"
#include "platform/render/LineRenderer.hpp"
#include "platform/render/RenderList.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ragdoll::desktop {

struct SceneStats {
    int drawCalls = 0;
    int triangles = 0;
    int uploads = 0; // meshes sent to the GPU this frame (new or edited)
    int skinned = 0; // skinned meshes bent on the CPU and streamed this frame
    int cachedMeshes = 0;
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Init(std::string& error);
    // Whether `d` is drawn in `view` with its coarse mesh (it has one and is small there).
    static bool DrawsCoarse(const engine::MeshDraw& d, const engine::RenderView& view);
    // Draws every view of `list` into the current framebuffer of the given size. With no camera
    // the screen is cleared to a neutral colour.
    void Draw(const engine::RenderList& list, int framebufferWidth, int framebufferHeight);
    const SceneStats& stats() const { return stats_; }
    bool shadowsEnabled = true;
    PassTimer* timer = nullptr; // marks the shadow, scene and effects passes when set

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        bool skinned = false;
        std::weak_ptr<const engine::Mesh> source;
        int64_t lastFrame = 0;
    };

    GpuMesh* Prepare(const std::shared_ptr<const engine::Mesh>& mesh);
    void Upload(GpuMesh& gpu, const engine::Mesh& mesh);
    void DrawView(const engine::RenderList& list, const engine::RenderView& view);
    // Renders what casts a shadow into the sun's depth map around what `view` looks at.
    void DrawShadowMap(const engine::RenderList& list, const engine::RenderView& view);
    void DrawSky(const engine::RenderView& view);
    void DrawMesh(const engine::MeshDraw& d, const engine::RenderView& view);
    void DrawLines(const engine::RenderList& list, const engine::RenderView& view);
    void DrawParticles(const engine::RenderList& list, const engine::RenderView& view);
    void Evict();
    static void SetBlend(engine::BlendMode mode);

    // Where the lit program keeps its uniforms.
    struct LitUniforms {
        GLint model = -1, normal = -1, viewProj = -1, color = -1, emission = -1, unlit = -1;
        GLint lightDir = -1, lightColor = -1, camPos = -1, skyAmbient = -1, groundAmbient = -1, fogColor = -1;
        GLint fogRange = -1, shadowOn = -1, shadowTexel = -1, shadowMap = -1, lightViewProj = -1;
        void Find(const GlProgram& p);
    };
    // The view's light, camera, haze and shadow map for one lit program.
    void SetViewUniforms(const GlProgram& p, const LitUniforms& u, const engine::RenderList& list, const engine::RenderView& view,
                         bool shadows) const;
    // Switches to the lit program of `surface` if another is in use.
    const LitUniforms& UseLit(engine::SurfaceKind surface);
    // The vertex array that draws `mesh` for `d`: its own, or for a skinned draw the one its
    // bones bent this frame (0: cannot be drawn).
    GLuint VertexArrayFor(const engine::MeshDraw& d, const engine::Mesh& mesh, const GpuMesh& g);

    static constexpr int kSurfaceKinds = 5; // engine::SurfaceKind's values
    GlProgram lit_[kSurfaceKinds], color_, sky_, particle_, depth_;
    LitUniforms litU_[kSurfaceKinds];
    SkinnedBuffers skinned_;
    GLint depthModel_ = -1, depthLightViewProj_ = -1;
    int litInUse_ = -1; // the surface kind whose lit program is in use, -1 another program
    const engine::RenderList* drawing_ = nullptr;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    bool shadowReady_ = false;
    engine::Mat4 lightViewProj_;
    GLint colorViewProj_ = -1, skyTop_ = -1, skyBottom_ = -1, skyHeight_ = -1, skyOriginY_ = -1, particleViewProj_ = -1;
    GLuint emptyVao_ = 0;
    GLuint lineVao_ = 0, lineVbo_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0;
    std::vector<float> scratch_;
    std::vector<engine::RibbonVertex> ribbon_;
    std::vector<const engine::MeshDraw*> opaque_, transparent_, casters_;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    SceneStats stats_;
    int64_t frame_ = 0;

public:
    static constexpr int kShadowMapSize = 768;
    static constexpr float kShadowRadius = 11.0f;   // metres around the point the camera looks at
    // A draw with a coarse mesh uses it where a metre spans fewer pixels than this up the screen
    // (a standing body, 1.66 m, then under 260 px).
    static constexpr float kCoarsePixelsPerMetre = 156;
    static constexpr float kSmallestCaster = 0.05f; // metres of bounding radius; smaller casts nothing
};

} // namespace ragdoll::desktop
