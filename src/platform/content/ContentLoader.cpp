/*
 * Builds live objects and reusable templates from JSON documents, and decides how long the
 * templates stay. A document is checked first and then handed to a DocumentBuilder, which holds
 * this loader so that templates named in the document can be loaded through LoadTemplate while the
 * outer build is still open. building_ is the stack of those nested builds: it exposes cycles and
 * records which template uses which. BuildPlaced relies on these records to release templates that
 * only vanished levels used, while pinned ones stay.
 */
#include "platform/content/ContentLoader.hpp"
#include "platform/content/DocumentBuilder.hpp"
#include "platform/content/LevelAssets.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <algorithm>

namespace engine {

ContentLoader::ContentLoader(World& world, std::shared_ptr<ContentLibrary> library)
    : world_(world), library_(std::move(library)) {}

ContentLoader& ContentLoader::Install(World& world, std::shared_ptr<ContentLibrary> library) {
    ContentLoader* loader = world.GetSystem<ContentLoader>();
    // On a second call the loader already there is kept with its own library, and the `library`
    // argument goes unused.
    if (!loader) loader = &world.AddSystem<ContentLoader>(world, std::move(library));
    // Captures nothing and finds the loader through the world it is given, so it holds no pointer
    // that could outlive the loader.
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
    GameObject* root = LoadTemplate(name, true, err, /*pin=*/true);
    if (!root && error) *error = err;
    return root;
}

bool ContentLoader::IsTemplateLoaded(const std::string& name) const {
    auto it = templates_.find(name);
    // A slot can outlast its object when something else destroys the root, so finding the name is
    // not enough.
    return it != templates_.end() && it->second.root;
}

std::vector<std::string> ContentLoader::LoadedTemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [name, slot] : templates_)
        if (slot.root) names.push_back(name);
    return names;
}

void ContentLoader::LoadedTemplateHashes(std::vector<size_t>& out) const {
    out.clear();
    for (const auto& [name, slot] : templates_)
        if (slot.root) out.push_back(TemplateNameHash(name));
    std::sort(out.begin(), out.end());
}

GameObject* ContentLoader::LoadTemplate(const std::string& name, bool forInstance, std::string& error, bool pin) {
    // What asks for a template inside another's build is what that one uses; a template asked for
    // by anything but a placed level (or by a template only placed levels use) is kept for good.
    if (!building_.empty()) {
        // Recorded before the lookup below, so a template that is already loaded still counts as
        // used by this one. Names may repeat; the sets built from them later remove duplicates.
        building_.back().uses.push_back(name);
        pin = pin || building_.back().pinned;
    } else {
        // With no build open, only a request made while a level is being placed stays unpinned.
        pin = pin || placing_ == 0;
    }
    if (!ContentLibrary::IsValidName(name)) {
        error = "'" + name + "' is not a valid template name";
        return nullptr;
    }
    if (auto it = templates_.find(name); it != templates_.end()) {
        if (GameObject* root = it->second.root.get()) {
            // A template first loaded for a placed level becomes permanent once a scene, code or a
            // pinned template asks for it.
            if (pin) Pin(name);
            return root;
        }
        templates_.erase(it); // destroyed by someone: load it again
    }
    for (const InProgress& b : building_) {
        if (b.name != name) continue;
        // A plain reference needs only the address, so it can point into an unfinished template
        // once its root is published. A copy would miss whatever is not built yet, so it falls
        // through to the error: A copying B copying A reports "template cycle: A -> B -> A".
        if (!forInstance && b.root) return b.root;
        std::string chain;
        for (const InProgress& c : building_) chain += c.name + " -> ";
        error = "template cycle: " + chain + name;
        return nullptr;
    }
    const std::string relative = "templates/" + name + ".json";
    auto doc = library_->Read(relative, error);
    if (!doc) return nullptr;
    building_.push_back({name, nullptr, pin, {}});
    std::string file = library_->DisplayName(relative);
    GameObject* root = nullptr;
    if (CheckDocument(*doc, DocumentKind::Template, file, error)) {
        DocumentBuilder builder(*this, file, true, name);
        // The builder writes through this pointer while nested loads push and pop further entries.
        // That works because building_ is a deque, whose elements stay in place when others are
        // added or removed at the end; a vector could move them.
        builder.PublishRootTo(&building_.back().root);
        std::vector<GameObject*> roots;
        if (builder.Build(*doc, roots, error)) root = roots.front();
    }
    std::vector<std::string> uses = std::move(building_.back().uses);
    // Popped on failure as well, or the next request for this name would be taken for a cycle.
    building_.pop_back();
    if (root) {
        // Stored only on success, so a failed template has no slot and the next request tries
        // again.
        templates_[name] = {root, pin, std::move(uses)};
        library_->Forget(relative);
    }
    return root;
}

void ContentLoader::Pin(const std::string& name) {
    auto it = templates_.find(name);
    if (it == templates_.end() || it->second.pinned) return;
    // Set before the recursion, so templates that refer to each other end at the early return
    // above instead of recursing forever.
    it->second.pinned = true;
    for (const std::string& used : it->second.uses) Pin(used);
}

void ContentLoader::AddWithUses(const std::string& name, std::set<std::string>& out) const {
    // The set doubles as the visited mark, which ends loops between templates. A name not loaded
    // yet is added alone, since what it uses is known only after its build.
    if (!out.insert(name).second) return;
    if (auto it = templates_.find(name); it != templates_.end())
        for (const std::string& used : it->second.uses) AddWithUses(used, out);
}

void ContentLoader::LetGoUnusedTemplates(const std::vector<std::string>& needed) {
    // Levels whose root is gone drop out first, so their lists no longer hold templates back.
    std::erase_if(placed_, [](const PlacedLevel& p) { return !p.root; });
    std::set<std::string> keep;
    for (const std::string& name : needed) AddWithUses(name, keep);
    for (const PlacedLevel& p : placed_) keep.insert(p.uses.begin(), p.uses.end());
    for (auto it = templates_.begin(); it != templates_.end();) {
        if (it->second.pinned || keep.count(it->first)) {
            ++it;
            continue;
        }
        if (GameObject* root = it->second.root.get()) world_.DestroyImmediate(root);
        it = templates_.erase(it);
    }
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
    // Outside a placed level's build, the templates this scene asks for are pinned, so later
    // levels cannot release them.
    DocumentBuilder builder(*this, file, false);
    std::vector<GameObject*> roots;
    return builder.Build(*doc, roots, error);
}

// The result is not entered in templates_: Template will not find it and LetGoUnusedTemplates will
// not destroy it.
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
    // Runs before any template is released, so a document that fails the check costs nothing
    // already loaded.
    if (!CheckDocument(doc, kind, file, error)) return nullptr;
    // Templates only earlier levels used go first (a level still on screen keeps its own until it
    // is gone), so their memory serves the new level.
    std::vector<std::string> names;
    CollectTemplateNames(doc, names);
    LetGoUnusedTemplates(names);
    // The outer batch holds the wake-up until the root hangs under its parent, as a copy made
    // there would.
    World::LoadBatch batch(world_);
    DocumentBuilder builder(*this, file, false, defaultName);
    std::vector<GameObject*> roots;
    // Marks template requests made during the build as coming from a level. It is lowered again
    // before the failure return, or later requests from code would go unpinned.
    ++placing_;
    const bool built = builder.Build(doc, roots, error) && !roots.empty();
    --placing_;
    if (!built) return nullptr;
    GameObject* root = roots.front();
    std::set<std::string> uses;
    // Done after the build because only now do newly loaded templates have their lists. If the
    // level names A and A uses B, both are recorded, and B stays as long as this level does.
    for (const std::string& name : names) AddWithUses(name, uses);
    placed_.push_back({root, std::vector<std::string>(uses.begin(), uses.end())});
    if (parent) root->transform().SetParent(parent, false);
    root->name += "(Clone)";
    return root;
}

std::vector<std::string> ContentLoader::CheckAll() {
    std::vector<std::string> errors;
    // Loading through Template pins these, so they stay in the world after the check and the
    // scenes and levels below reuse them.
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
            // The message decides, not Build's result, so a failed read, check or build is
            // reported the same way.
            if (!err.empty()) errors.push_back(err);
            // Taken down before the next file, so the objects of different scenes and levels do
            // not pile up in the world.
            for (GameObject* r : roots) world_.DestroyImmediate(r);
        }
    }
    return errors;
}

} // namespace engine
