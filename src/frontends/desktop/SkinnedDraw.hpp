#pragma once
// The desktop renderer's skinned draw path: each frame, the first time a pass asks for a skinned
// draw's mesh, its vertices are blended on the CPU (CpuSkinning) into a streamed vertex buffer;
// the shadow pass and the scene pass then draw that buffer with the plain shaders, the mesh's
// colours and triangles read from its ordinary static buffers. A body drawn with its coarse mesh
// in both passes is skinned once.

#include "frontends/desktop/CpuSkinning.hpp"
#include "frontends/desktop/GlProgram.hpp"
#include "platform/render/RenderList.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ragdoll::desktop {

// Floats per vertex of a mesh's static buffer: position, normal, colour.
inline constexpr int kPlainVertexFloats = 10;
// Attribute 3 of the lit shader: the glow a skinned vertex carries (0 for plain meshes, whose
// buffers do not feed it).
inline constexpr GLuint kGlowAttribute = 3;

// Attribute pointers 0 position, 1 normal, 2 colour for the bound static buffer.
void SetPlainVertexLayout();

class SkinnedBuffers {
public:
    SkinnedBuffers() = default;
    ~SkinnedBuffers();
    SkinnedBuffers(const SkinnedBuffers&) = delete;
    SkinnedBuffers& operator=(const SkinnedBuffers&) = delete;

    // Forgets last frame's buffers (their storage is reused).
    void BeginFrame();
    // The vertex array that draws `mesh` bent by the bones of draw `drawIndex` of `list`, with
    // the mesh's static buffer `staticVbo` (plain layout) and index buffer `ibo`: skinned and
    // uploaded on the first call this frame for that draw and mesh. 0 when the mesh leans on
    // bones the draw does not carry.
    GLuint Get(const engine::RenderList& list, size_t drawIndex, const engine::Mesh& mesh, GLuint staticVbo, GLuint ibo);
    // Drops the flat copies of meshes not skinned for a while.
    void Evict();

    int skinnedThisFrame() const { return used_; }

private:
    struct Slot {
        GLuint vao = 0, vbo = 0;
        size_t draw = 0;
        uint64_t mesh = 0;
    };
    struct Source {
        SkinSource data;
        int64_t lastFrame = 0;
    };

    std::vector<Slot> slots_;
    int used_ = 0;
    int64_t frame_ = 0;
    std::unordered_map<uint64_t, Source> sources_;
    std::vector<float> stream_;
};

} // namespace ragdoll::desktop
