#include "platform/render/MeshRenderer.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/render/MeshFilter.hpp"

namespace engine {

void MeshRenderer::Collect(RenderList& out) const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return;
    AppendMesh(out, filter->sharedMesh, transform().localToWorldMatrix());
}

} // namespace engine
