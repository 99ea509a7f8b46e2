#pragma once
// What one frame shows, as plain data: the cameras, the light, and every mesh, line and particle
// of active, enabled renderers, all in world space. The render system fills it each frame; a
// window front end draws it, the headless runner may count it.

#include "platform/core/Layers.hpp"
#include "platform/math/Color.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/math/Rect.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

template <>
struct EnumNames<CameraClearFlags> {
    static constexpr std::pair<CameraClearFlags, std::string_view> values[] = {{CameraClearFlags::Skybox, "Skybox"},
                                                                               {CameraClearFlags::SolidColor, "SolidColor"},
                                                                               {CameraClearFlags::Depth, "Depth"},
                                                                               {CameraClearFlags::Nothing, "Nothing"}};
};

struct RenderView {
    Mat4 view;       // world to camera (camera looks along its +Z)
    Mat4 projection; // camera to clip space (OpenGL depth range)
    Vec3 position;
    Vec3 forward{0, 0, 1};
    Vec3 up{0, 1, 0};
    Rect pixelRect; // where on the screen, pixels from the bottom-left
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor;
    LayerMask cullingMask = LayerMask::Everything();
    float depth = 0; // views are listed in increasing depth, the order they are drawn
};

struct RenderLight {
    Vec3 direction{0.3f, -0.8f, 0.5f}; // the way the light travels, unit length
    Color color = Color::White();
    float intensity = 1.0f;
    Color ambient{0.30f, 0.32f, 0.36f, 1};
};

struct MeshDraw {
    std::shared_ptr<const Mesh> mesh; // held for the frame so edits or destruction cannot pull it away
    int subMesh = 0;
    Mat4 world;
    Color color = Color::White();
    Color emission = Color::Black();
    BlendMode blend = BlendMode::Opaque;
    bool unlit = false;
    SurfaceKind surface = SurfaceKind::Plain;
    int layer = 0;
    bool castShadows = true;
    // A skinned mesh: `boneCount` matrices of RenderList::boneMatrices from `boneStart` take its
    // vertices from the mesh's space into `world`'s (each vertex blends the bones it is bound
    // to), and as many colours of RenderList::boneEmission glow on what each bone carries.
    uint32_t boneStart = 0;
    uint32_t boneCount = 0;
    // A plainer stand-in of the same shape (and bones), or null: it casts the shadow (the shape
    // of a shadow needs far fewer vertices than the body) and is drawn in the mesh's place when
    // the draw is small on the screen. Its first sub-mesh stands for the whole mesh.
    std::shared_ptr<const Mesh> coarseMesh;
};

// A strip through `pointCount` points of RenderList::linePoints starting at `pointStart`, width
// and colour interpolated from start to end along the strip.
struct LineDraw {
    uint32_t pointStart = 0;
    uint32_t pointCount = 0;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool loop = false;
    BlendMode blend = BlendMode::Transparent;
    int layer = 0;
};

struct ParticleVertex {
    Vec3 position;  // world
    float size = 1; // world units across
    Color color;
};

// `count` camera-facing particles of RenderList::particles starting at `start`.
struct ParticleBatch {
    uint32_t start = 0;
    uint32_t count = 0;
    BlendMode blend = BlendMode::Transparent;
    int layer = 0;
};

struct RenderList {
    std::vector<RenderView> views;
    RenderLight light;
    std::vector<MeshDraw> meshes;
    std::vector<Mat4> boneMatrices;
    std::vector<Color> boneEmission;
    std::vector<Vec3> linePoints;
    std::vector<LineDraw> lines;
    std::vector<ParticleVertex> particles;
    std::vector<ParticleBatch> particleBatches;
    int screenWidth = 0;
    int screenHeight = 0;
    int64_t frame = 0;

    // Keeps the capacity, so a steady scene allocates nothing per frame.
    void Clear() {
        views.clear();
        light = {};
        meshes.clear();
        boneMatrices.clear();
        boneEmission.clear();
        linePoints.clear();
        lines.clear();
        particles.clear();
        particleBatches.clear();
    }

    void AddLine(const Vec3* points, uint32_t count, LineDraw style) {
        style.pointStart = static_cast<uint32_t>(linePoints.size());
        style.pointCount = count;
        linePoints.insert(linePoints.end(), points, points + count);
        lines.push_back(style);
    }
};

} // namespace engine
