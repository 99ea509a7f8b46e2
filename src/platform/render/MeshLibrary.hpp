#pragma once
// Meshes made in code that content names ("HumanoidBody"): each is registered with a recipe at
// start-up and handed out at once as a shared, empty mesh, then made the first time a frame is
// gathered for drawing. Runs that draw nothing (headless) never pay for making them; nothing
// but a renderer should read such a mesh. A run that draws asks for them to be made as they are
// handed out instead, that is while the scene or level that names them loads (on the loader's
// thread when it reads there), not on the first frame that shows them.

#include "platform/render/Mesh.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class MeshLibrary {
public:
    using Recipe = std::function<std::shared_ptr<Mesh>()>;

    static MeshLibrary& Global();

    // Registering a name again keeps the first recipe (start-up may run more than once).
    void Register(const std::string& name, Recipe recipe);
    bool Contains(std::string_view name) const;
    // The named mesh, shared by everyone who asks (empty until made), or nullptr.
    std::shared_ptr<Mesh> Find(std::string_view name);
    // The name a mesh was handed out under, or empty.
    std::string NameOf(const std::shared_ptr<Mesh>& mesh) const;
    // Makes every mesh handed out and not made yet; cheap when there is none.
    void BuildPending();
    // True: a mesh is made the first time it is found, before it is handed out (runs that draw).
    void SetMakeWhenFound(bool make) { makeWhenFound_ = make; }
    // Finds the mesh and makes it now if it is not made yet (tests, tools).
    std::shared_ptr<Mesh> Build(std::string_view name);

private:
    struct Entry {
        Recipe recipe;
        std::shared_ptr<Mesh> mesh; // handed out
        bool built = false;
    };
    void Make(Entry& e);

    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::atomic<bool> pending_ = false;
    std::atomic<bool> makeWhenFound_ = false;
};

} // namespace engine
