/*
 * Bends skinned meshes on the CPU and hands out vertex arrays that draw the result. BeginFrame
 * must come before a frame's first Get: it rewinds the slot count, and Get then claims slots in
 * order, creating GL objects only when a frame needs more than any before it. Separately,
 * flattened mesh data is kept by mesh id until Evict finds it long unused.
 */
#include "frontends/desktop/SkinnedDraw.hpp"

#include <cassert>

namespace ragdoll::desktop {

namespace {
void* FloatOffset(int floats) { return reinterpret_cast<void*>(static_cast<uintptr_t>(floats) * sizeof(float)); }
} // namespace

void SetPlainVertexLayout() {
    const GLsizei stride = kPlainVertexFloats * static_cast<GLsizei>(sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, FloatOffset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, FloatOffset(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, FloatOffset(6));
}

SkinnedBuffers::~SkinnedBuffers() {
    for (Slot& s : slots_) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vbo);
    }
}

void SkinnedBuffers::BeginFrame() {
    used_ = 0;
    ++frame_;
}

GLuint SkinnedBuffers::Get(const engine::RenderList& list, size_t drawIndex, const engine::Mesh& mesh, GLuint staticVbo,
                           GLuint ibo) {
    // Only slots claimed this frame count; those past `used_` still hold an earlier frame's
    // vertices.
    for (int i = 0; i < used_; ++i)
        if (slots_[static_cast<size_t>(i)].draw == drawIndex && slots_[static_cast<size_t>(i)].mesh == mesh.id())
            return slots_[static_cast<size_t>(i)].vao;

    const engine::MeshDraw& d = list.meshes[drawIndex];
    assert(d.boneStart + d.boneCount <= list.boneMatrices.size());
    Source& src = sources_[mesh.id()];
    src.lastFrame = frame_;
    if (src.data.meshId != mesh.id() || src.data.version != mesh.version()) src.data.Build(mesh);
    // Bone indices start at 0, so a highest index of 9 needs a count of at least 10. Returning
    // here, before a slot is claimed, leaves `used_` unchanged.
    if (src.data.maxBone >= static_cast<int>(d.boneCount)) return 0;
    // Glow is passed on only when the emission list covers this draw's whole bone range.
    const bool glows = d.boneStart + d.boneCount <= list.boneEmission.size();
    SkinStream(src.data, list.boneMatrices.data() + d.boneStart, glows ? list.boneEmission.data() + d.boneStart : nullptr,
               d.boneCount, stream_);

    if (static_cast<size_t>(used_) == slots_.size()) {
        Slot s;
        glGenVertexArrays(1, &s.vao);
        glGenBuffers(1, &s.vbo);
        slots_.push_back(s);
    }
    Slot& slot = slots_[static_cast<size_t>(used_++)];
    slot.draw = drawIndex;
    slot.mesh = mesh.id();
    glBindVertexArray(slot.vao);
    // The colours from the mesh's own buffer; the buffers a slot points at are set every time, as
    // a mesh's buffers may have been given back and made anew since the slot last drew it.
    glBindBuffer(GL_ARRAY_BUFFER, staticVbo);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kPlainVertexFloats * static_cast<GLsizei>(sizeof(float)), FloatOffset(6));
    // glVertexAttribPointer records whichever array buffer is bound at the call, so the colour
    // pointer has to be set before this bind and the streamed ones after it.
    glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream_.size() * sizeof(float)), stream_.data(), GL_STREAM_DRAW);
    const GLsizei stride = kSkinnedStreamFloats * static_cast<GLsizei>(sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, FloatOffset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, FloatOffset(3));
    glEnableVertexAttribArray(kGlowAttribute);
    glVertexAttribPointer(kGlowAttribute, 3, GL_FLOAT, GL_FALSE, stride, FloatOffset(6));
    // The index buffer binding is stored in the bound vertex array, so it is made while the slot's
    // own is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    return slot.vao;
}

void SkinnedBuffers::Evict() {
    // At frame 1000 a source last used in frame 399 goes and one from frame 400 stays.
    for (auto it = sources_.begin(); it != sources_.end();)
        it = frame_ - it->second.lastFrame > 600 ? sources_.erase(it) : std::next(it);
}

} // namespace ragdoll::desktop
