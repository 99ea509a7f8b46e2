#pragma once
// A prop that can be dented: when it starts it gives itself its own editable copy of its mesh
// (the shared asset stays as it is for other props), and Deform pushes the vertices near an
// impact point along the impact direction, fully at the point and fading to nothing at the
// dent's radius. With _updateMeshCollider the mesh collider takes every dent too, so what is
// struck next meets the dented shape.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <memory>

namespace engine {
class Mesh;
class MeshCollider;
class MeshFilter;
} // namespace engine

namespace game {

class deformablemesh final : public engine::Component {
public:
    bool _updateMeshCollider = false;
    engine::Ref<engine::MeshCollider> _meshCollider; // found on the prop when unset
    engine::Ref<engine::MeshFilter> _meshFilter;     // found on the prop when unset
    std::shared_ptr<engine::Mesh> _mesh;             // this prop's own copy

    static void Reflect(engine::TypeBuilder<deformablemesh>& t);

    void Start() override;

    // `position` and `direction` in world space; `amount` (the largest displacement) and
    // `radius` in the prop's local units. Nothing changes on a prop without its own copy.
    void Deform(engine::Vec3 position, engine::Vec3 direction, float amount, float radius);

    // How far a vertex at `distance` from the impact moves for a dent of `amount` and `radius`.
    static float Falloff(float distance, float amount, float radius);
};

} // namespace game
