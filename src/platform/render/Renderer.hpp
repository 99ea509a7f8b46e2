#pragma once
// Base of everything that draws: its materials, and whether it shows (enabled on an active
// object). `sharedMaterial` is the material as assigned, possibly shared with other renderers;
// `material()` gives this renderer its own copy the first time it is asked, so game code can tint
// one object without touching the others.

#include "platform/core/Component.hpp"
#include "platform/core/Time.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/RenderList.hpp"

#include <memory>
#include <vector>

namespace engine {

class Renderer : public Component {
public:
    // Designer field "materials": one per sub-mesh.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    // Whether it shows in the sun's shadow map (small details need not pay for it).
    bool castShadows = true;

    static void Reflect(TypeBuilder<Renderer>& t) {
        t.Field("materials", &Renderer::sharedMaterials).Field("castShadows", &Renderer::castShadows);
    }

    // The first material, or nullptr when none is set.
    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    // Assigns the first material as is (shared); the next material() call copies it again.
    void SetSharedMaterial(std::shared_ptr<Material> m);
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);

    // This renderer's own copy of its first material (made on first use; a default white one
    // when none is set). Never null.
    Material& material() { return InstanceAt(0); }
    // This renderer's own copies of all its materials.
    const std::vector<std::shared_ptr<Material>>& materials();

    // Enabled and on an active object: what the render list takes.
    bool isVisible() const { return isActiveAndEnabled(); }

    // Appends this renderer's draws, in world space.
    virtual void Collect(RenderList& out) const = 0;
    // Once per frame before collecting, for renderers with state of their own (trails).
    virtual void Tick(const TimeState& /*time*/) {}
    // True for renderers whose Tick does something: the render system ticks only those.
    virtual bool ticks() const { return false; }

    void OnEnable() override;

    // The material used when a renderer has none.
    static const Material& DefaultMaterial();

protected:
    // The material for sub-mesh i: the last one covers any sub-meshes beyond the list.
    const Material& MaterialFor(int subMesh) const;
    // One draw per non-empty sub-mesh of `mesh` at `world`, each with its material. A mesh with
    // broken data is skipped with one warning.
    void AppendMesh(RenderList& out, const std::shared_ptr<Mesh>& mesh, const Mat4& world) const;

private:
    Material& InstanceAt(size_t index);
    // The copies this renderer made; an entry is its own while the slot still holds that copy.
    std::vector<std::weak_ptr<Material>> ownedInstances_;
    bool registered_ = false;
    mutable uint64_t warnedMesh_ = 0;
};

} // namespace engine
