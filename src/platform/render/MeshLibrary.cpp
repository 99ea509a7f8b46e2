/*
 * Each entry goes from registered to handed out to built, and one mutex guards the map throughout.
 * The mesh object is created on the first lookup and filled in place later, so pointers already
 * handed out see the data. Recipes run with the mutex held, so a recipe must not call back into
 * the library.
 */
#include "platform/render/MeshLibrary.hpp"

#include "platform/core/Log.hpp"

namespace engine {

MeshLibrary& MeshLibrary::Global() {
    static MeshLibrary library;
    return library;
}

void MeshLibrary::Register(const std::string& name, Recipe recipe) {
    std::lock_guard lock(mutex_);
    entries_.try_emplace(name, Entry{std::move(recipe), nullptr, false});
}

bool MeshLibrary::Contains(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return entries_.find(name) != entries_.end();
}

std::shared_ptr<Mesh> MeshLibrary::Find(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    if (!e.mesh) {
        e.mesh = std::make_shared<Mesh>(it->first);
        if (makeWhenFound_) Make(e); // nobody holds it yet: no one can see it half made
        else pending_ = true;
    }
    return e.mesh;
}

std::string MeshLibrary::NameOf(const std::shared_ptr<Mesh>& mesh) const {
    std::lock_guard lock(mutex_);
    for (const auto& [name, e] : entries_)
        if (mesh && e.mesh == mesh) return name;
    return {};
}

void MeshLibrary::Make(Entry& e) {
    // Set before the recipe runs, so one that returns nothing is warned about once and not retried
    // every frame.
    e.built = true;
    std::shared_ptr<Mesh> made = e.recipe ? e.recipe() : nullptr;
    if (!made) {
        Log::Warning(Concat("MeshLibrary: the recipe of '", e.mesh->name, "' made nothing; it stays empty"));
        return;
    }
    e.mesh->CopyDataFrom(*made);
}

void MeshLibrary::BuildPending() {
    // Asked every drawn frame: no lock unless there is work (a loader may hold it while it makes).
    if (!pending_) return;
    std::lock_guard lock(mutex_);
    // Another thread may have done the work while this one waited for the lock.
    if (!pending_) return;
    pending_ = false;
    for (auto& [name, e] : entries_)
        if (e.mesh && !e.built) Make(e);
}

std::shared_ptr<Mesh> MeshLibrary::Build(std::string_view name) {
    // Find takes the same non-recursive mutex, so it has to return before the lock below.
    std::shared_ptr<Mesh> m = Find(name);
    std::lock_guard lock(mutex_);
    if (m)
        if (auto it = entries_.find(name); it != entries_.end() && !it->second.built) Make(it->second);
    return m;
}

} // namespace engine
