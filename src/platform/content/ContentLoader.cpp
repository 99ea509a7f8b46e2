#include "platform/content/ContentLoader.hpp"
#include "platform/content/DocumentBuilder.hpp"
#include "platform/content/LevelAssets.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

namespace engine {

ContentLoader::ContentLoader(World& world, std::shared_ptr<ContentLibrary> library)
    : world_(world), library_(std::move(library)) {}

ContentLoader& ContentLoader::Install(World& world, std::shared_ptr<ContentLibrary> library) {
    ContentLoader* loader = world.GetSystem<ContentLoader>();
    if (!loader) loader = &world.AddSystem<ContentLoader>(world, std::move(library));
    world.SetSceneLoader([](World& w, const std::string& name, std::string& error) {
        ContentLoader* content = w.GetSystem<ContentLoader>();
        if (!content) {
            error = "no content loader in this world";
            return false;
        }
        return content->LoadScene(name, error);
    });
    world.System<LevelAssets>();
    return *loader;
}

GameObject* ContentLoader::Template(const std::string& name, std::string* error) {
    std::string err;
    GameObject* root = LoadTemplate(name, true, err);
    if (!root && error) *error = err;
    return root;
}

bool ContentLoader::IsTemplateLoaded(const std::string& name) const {
    auto it = templates_.find(name);
    return it != templates_.end() && it->second;
}

std::vector<std::string> ContentLoader::LoadedTemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [name, root] : templates_)
        if (root) names.push_back(name);
    return names;
}

GameObject* ContentLoader::LoadTemplate(const std::string& name, bool forInstance, std::string& error) {
    if (!ContentLibrary::IsValidName(name)) {
        error = "'" + name + "' is not a valid template name";
        return nullptr;
    }
    if (auto it = templates_.find(name); it != templates_.end()) {
        if (GameObject* root = it->second.get()) return root;
        templates_.erase(it); // destroyed by someone: load it again
    }
    for (const InProgress& b : building_) {
        if (b.name != name) continue;
        if (!forInstance && b.root) return b.root;
        std::string chain;
        for (const InProgress& c : building_) chain += c.name + " -> ";
        error = "template cycle: " + chain + name;
        return nullptr;
    }
    const std::string relative = "templates/" + name + ".json";
    auto doc = library_->Read(relative, error);
    if (!doc) return nullptr;
    building_.push_back({name, nullptr});
    std::string file = library_->DisplayName(relative);
    GameObject* root = nullptr;
    if (CheckDocument(*doc, DocumentKind::Template, file, error)) {
        DocumentBuilder builder(*this, file, true, name);
        builder.PublishRootTo(&building_.back().root);
        std::vector<GameObject*> roots;
        if (builder.Build(*doc, roots, error)) root = roots.front();
    }
    building_.pop_back();
    if (root) {
        templates_[name] = root;
        library_->Forget(relative);
    }
    return root;
}

bool ContentLoader::LoadScene(const std::string& name, std::string& error) {
    if (!ContentLibrary::IsValidName(name)) {
        error = "'" + name + "' is not a valid scene name";
        return false;
    }
    const std::string relative = "scenes/" + name + ".json";
    auto doc = library_->Read(relative, error);
    if (!doc) return false;
    const std::string file = library_->DisplayName(relative);
    if (!CheckDocument(*doc, DocumentKind::Scene, file, error)) return false;
    DocumentBuilder builder(*this, file, false);
    std::vector<GameObject*> roots;
    return builder.Build(*doc, roots, error);
}

GameObject* ContentLoader::BuildTemplate(const nlohmann::json& doc, DocumentKind kind, const std::string& file,
                                         const std::string& defaultName, std::string& error) {
    if (!CheckDocument(doc, kind, file, error)) return nullptr;
    DocumentBuilder builder(*this, file, true, defaultName);
    std::vector<GameObject*> roots;
    if (!builder.Build(doc, roots, error)) return nullptr;
    return roots.empty() ? nullptr : roots.front();
}

GameObject* ContentLoader::BuildPlaced(const nlohmann::json& doc, DocumentKind kind, const std::string& file,
                                       const std::string& defaultName, Transform* parent, std::string& error) {
    if (!CheckDocument(doc, kind, file, error)) return nullptr;
    // The outer batch holds the wake-up until the root hangs under its parent, as a copy made
    // there would.
    World::LoadBatch batch(world_);
    DocumentBuilder builder(*this, file, false, defaultName);
    std::vector<GameObject*> roots;
    if (!builder.Build(doc, roots, error) || roots.empty()) return nullptr;
    GameObject* root = roots.front();
    if (parent) root->transform().SetParent(parent, false);
    root->name += "(Clone)";
    return root;
}

std::vector<std::string> ContentLoader::CheckAll() {
    std::vector<std::string> errors;
    for (const std::string& name : library_->List("templates")) {
        std::string err;
        if (!Template(name, &err)) errors.push_back(err);
    }
    struct Folder {
        const char* folder;
        DocumentKind kind;
    };
    for (Folder f : {Folder{"scenes", DocumentKind::Scene}, Folder{"levels", DocumentKind::Level}}) {
        for (const std::string& name : library_->List(f.folder)) {
            const std::string relative = std::string(f.folder) + "/" + name + ".json";
            std::string err;
            auto doc = library_->Read(relative, err);
            std::vector<GameObject*> roots;
            if (doc) {
                const std::string file = library_->DisplayName(relative);
                if (CheckDocument(*doc, f.kind, file, err)) {
                    DocumentBuilder builder(*this, file, true, name);
                    builder.Build(*doc, roots, err);
                }
            }
            if (!err.empty()) errors.push_back(err);
            for (GameObject* r : roots) world_.DestroyImmediate(r);
        }
    }
    return errors;
}

} // namespace engine
