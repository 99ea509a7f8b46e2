#pragma once
// A world's content: builds scenes from content/scenes, keeps the templates of content/templates
// it has loaded (one copy per world, loaded on first use), and is the world's scene loader.
//
//   auto library = std::make_shared<engine::ContentLibrary>(contentDir);
//   engine::ContentLoader::Install(world, library);   // after every Register<Module>Types()
//   world.LoadSceneNow("Main");

#include "platform/content/ContentLibrary.hpp"
#include "platform/content/ContentSchema.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/WorldSystem.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class World;

class ContentLoader final : public WorldSystem {
public:
    ContentLoader(World& world, std::shared_ptr<ContentLibrary> library);

    // Adds the loader and LevelAssets to the world (once) and sets the world's scene loader to
    // build scenes/<Name>.json.
    static ContentLoader& Install(World& world, std::shared_ptr<ContentLibrary> library);

    World& world() const { return world_; }
    ContentLibrary& library() const { return *library_; }
    const std::shared_ptr<ContentLibrary>& sharedLibrary() const { return library_; }

    // The root of templates/<name>.json, a template object to Instantiate; loaded on first use and
    // kept for the world's life (templates that only placed levels use go once no placed level
    // alive or being built uses them). nullptr with `error` naming the file and field when it fails.
    // Once built, the template is the only copy of the file's content: the parsed document is let
    // go (it takes several times the memory of the objects built from it).
    GameObject* Template(const std::string& name, std::string* error = nullptr);
    bool IsTemplateLoaded(const std::string& name) const;
    // The names of the templates built and alive, for a reader that need not parse them again.
    std::vector<std::string> LoadedTemplateNames() const;
    // The same as the sorted TemplateNameHash of each name, for a reader on another thread to
    // check names against without a copy of them (a hash that matches by chance only costs that
    // reader a template it could have read ahead).
    void LoadedTemplateHashes(std::vector<size_t>& out) const;
    static size_t TemplateNameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

    // Builds scenes/<name>.json as live objects (inside a load batch: every Awake runs after the
    // whole file is in). On failure nothing of the file remains and `error` names file and field.
    bool LoadScene(const std::string& name, std::string& error);

    // Builds a one-root document (a level or a template) as template storage; `file` names it in
    // messages and `defaultName` names an unnamed root.
    GameObject* BuildTemplate(const nlohmann::json& doc, DocumentKind kind, const std::string& file,
                              const std::string& defaultName, std::string& error);

    // Builds a one-root document as live objects under `parent` (the scene's root when null),
    // exactly as a copy of its template placed there would be (named "<root>(Clone)"): they wake
    // together once the whole document is in. On failure nothing of it remains.
    GameObject* BuildPlaced(const nlohmann::json& doc, DocumentKind kind, const std::string& file,
                            const std::string& defaultName, Transform* parent, std::string& error);

    // Builds every scene, template and level file as template storage and takes the scenes and
    // levels down again; returns one message per failing file. For tests, once every module's
    // types are registered.
    std::vector<std::string> CheckAll();

private:
    friend class DocumentBuilder;
    // `forInstance`: the caller copies the template, so one still being built is a cycle; a plain
    // reference to a template being built gets its root.
    // `pin`: kept for good (asked for by code, a scene or a kept template, not a placed level).
    GameObject* LoadTemplate(const std::string& name, bool forInstance, std::string& error, bool pin = false);
    void Pin(const std::string& name); // and every template it uses
    void AddWithUses(const std::string& name, std::set<std::string>& out) const;
    // Destroys the templates no pin, no placed level alive and none of `needed` uses.
    void LetGoUnusedTemplates(const std::vector<std::string>& needed);

    struct InProgress {
        std::string name;
        GameObject* root = nullptr;
        bool pinned = false;
        std::vector<std::string> uses; // templates its build asked for
    };
    struct TemplateSlot {
        Ref<GameObject> root;
        bool pinned = false;
        std::vector<std::string> uses;
    };
    struct PlacedLevel {
        Ref<GameObject> root;
        std::vector<std::string> uses; // with what those use in turn
    };

    World& world_;
    std::shared_ptr<ContentLibrary> library_;
    std::unordered_map<std::string, TemplateSlot> templates_;
    std::deque<InProgress> building_; // templates being built, outermost first
    std::vector<PlacedLevel> placed_;
    int placing_ = 0; // inside a placed level's build
};

} // namespace engine
