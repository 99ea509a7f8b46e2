/*
 * Gives renderers their materials and turns a mesh into draws, one per sub-mesh. The material
 * slots hold shared materials until InstanceAt swaps a slot for a private copy, and a parallel
 * list of weak pointers records which copies are this renderer's own. Assigning another material
 * needs no bookkeeping, because the slot then no longer matches its record and is cloned at the
 * next request.
 */
#include "platform/render/Renderer.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/render/RenderSystem.hpp"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.resize(1);
    sharedMaterials[0] = std::move(m);
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) { sharedMaterials = std::move(list); }

Material& Renderer::InstanceAt(size_t i) {
    if (sharedMaterials.size() <= i) sharedMaterials.resize(i + 1);
    if (ownedInstances_.size() < sharedMaterials.size()) ownedInstances_.resize(sharedMaterials.size());
    auto& slot = sharedMaterials[i];
    // The null test comes first because an empty slot would equal an expired record and be taken
    // for an owned copy. A copy that belongs to another renderer does not match either, so it is
    // cloned too.
    if (!slot || slot != ownedInstances_[i].lock()) {
        auto copy = slot ? slot->Clone() : std::make_shared<Material>(DefaultMaterial());
        copy->name += " (Instance)";
        slot = std::move(copy);
        ownedInstances_[i] = slot;
    }
    return *slot;
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (size_t i = 0; i < sharedMaterials.size(); ++i) InstanceAt(i);
    return sharedMaterials;
}

const Material& Renderer::DefaultMaterial() {
    static const Material m;
    return m;
}

const Material& Renderer::MaterialFor(int subMesh) const {
    // Searches backwards from the sub-mesh's own slot, clamped to the last one. With [A, null, B],
    // sub-mesh 1 gets A and sub-mesh 5 gets B; an empty list starts at -1 and falls through to the
    // default.
    for (int i = std::min(subMesh, static_cast<int>(sharedMaterials.size()) - 1); i >= 0; --i)
        if (sharedMaterials[static_cast<size_t>(i)]) return *sharedMaterials[static_cast<size_t>(i)];
    return DefaultMaterial();
}

void Renderer::AppendMesh(RenderList& out, const std::shared_ptr<Mesh>& mesh, const Mat4& world) const {
    if (!mesh) return;
    if (!mesh->IsDrawable()) {
        // Remembers the last bad mesh, so the same one does not fill the log each frame while a
        // different one is still reported.
        if (warnedMesh_ != mesh->id()) {
            warnedMesh_ = mesh->id();
            Log::Warning(Concat("Mesh '", mesh->name, "' on ", gameObject().name,
                                " has indices or attributes that do not match its vertices; not drawn"));
        }
        return;
    }
    int layer = gameObject().layer();
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        if (mesh->subMesh(s).indexCount == 0) continue;
        const Material& m = MaterialFor(s);
        MeshDraw d;
        d.mesh = mesh;
        d.subMesh = s;
        d.world = world;
        // Material values are copied into the draw, so later edits to the material do not reach a
        // list already gathered.
        d.color = m.color;
        d.emission = m.emission;
        d.blend = m.blend;
        d.unlit = m.unlit;
        d.surface = m.surface;
        d.layer = layer;
        d.castShadows = castShadows;
        out.meshes.push_back(std::move(d));
    }
}

void Renderer::OnEnable() {
    // Registration outlasts disabling; a second entry after re-enabling would draw the renderer
    // twice.
    if (registered_) return;
    registered_ = true;
    world().System<RenderSystem>().Register(*this);
}

} // namespace engine
