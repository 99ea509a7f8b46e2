#pragma once
// Holds the mesh a MeshRenderer on the same object draws. `sharedMesh` may be used by many
// objects; `mesh()` gives this object its own editable copy on first use.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/render/Mesh.hpp"

#include <memory>

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh; // designer field "mesh"

    static void Reflect(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::sharedMesh); }

    // This object's own copy of the mesh (made on first use), or nullptr when there is none.
    std::shared_ptr<Mesh> mesh();
    // Makes `m` this object's mesh, as its own.
    void SetMesh(std::shared_ptr<Mesh> m);

private:
    std::weak_ptr<Mesh> owned_;
};

} // namespace engine
