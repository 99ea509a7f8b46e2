/*
 * Clones the shared mesh when an editable one is first asked for, and remembers the copy weakly to
 * recognise it later.
 */
#include "platform/render/MeshFilter.hpp"

namespace engine {

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!sharedMesh) return nullptr;
    if (sharedMesh != owned_.lock()) {
        sharedMesh = sharedMesh->Clone();
        owned_ = sharedMesh;
    }
    return sharedMesh;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> m) {
    sharedMesh = std::move(m);
    owned_ = sharedMesh;
}

} // namespace engine
