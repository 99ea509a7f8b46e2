/*
 * Adds the filter's mesh to the render list, with the coarse mesh attached where it can be used.
 */
#include "platform/render/MeshRenderer.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/render/MeshFilter.hpp"

namespace engine {

void MeshRenderer::Collect(RenderList& out) const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return;
    const size_t first = out.meshes.size();
    AppendMesh(out, filter->sharedMesh, transform().localToWorldMatrix());
    // AppendMesh may add no entry or several; the coarse mesh goes only with a single one.
    if (coarseMesh && out.meshes.size() == first + 1 && coarseMesh->IsDrawable() && coarseMesh->subMeshCount() > 0)
        out.meshes[first].coarseMesh = coarseMesh;
}

} // namespace engine
