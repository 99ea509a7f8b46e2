#pragma once
// Builds the objects of one content document in two passes: first every object, component and
// template instance of the file, then every field value, so a field may refer to an object that
// comes later in the file. Live objects are built inside a World::LoadBatch: their Awakes run once
// the whole file is in, with every field already set.
//
// Used by ContentLoader; game code loads through ContentLoader and LevelAssets.

#include "platform/core/FieldCodec.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class ContentLoader;
class Component;
class GameObject;
class Transform;
class TypeInfo;

class DocumentBuilder final : public ObjectResolver {
public:
    // `file` names the document in messages; `asTemplates` builds template storage instead of live
    // objects; an unnamed root is called `defaultRootName` (the template's file name).
    DocumentBuilder(ContentLoader& loader, std::string file, bool asTemplates, std::string defaultRootName = {});

    // Builds every root object of a document that passed CheckDocument. On failure destroys all it
    // made and returns false with `error` naming the file and the field path.
    bool Build(const nlohmann::json& doc, std::vector<GameObject*>& roots, std::string& error);

    // While a template is being built, its root is published here as soon as it exists, so that
    // a reference back to the template ("@Self") finds it.
    void PublishRootTo(GameObject** slot) { rootSlot_ = slot; }

    // "#id", "#id/Type", "@Template", "@Template/Type".
    Object* Resolve(const nlohmann::json& reference, std::string& error) override;

private:
    struct PendingFields {
        Component* component;
        const nlohmann::json* fields;
        std::string path;
    };

    bool Fail(const std::string& path, const std::string& what);
    bool CreateNode(const nlohmann::json& node, const std::string& path, Transform* parent, GameObject*& out);
    bool CreateInstance(const nlohmann::json& node, const std::string& path, Transform* parent, GameObject*& out);
    bool ApplyCommon(const nlohmann::json& node, const std::string& path, GameObject& obj);
    bool AddOverride(const nlohmann::json& o, const std::string& path, GameObject& instance, const std::string& templateName);
    bool ApplyFields(const PendingFields& p);
    void NoteRoot(GameObject& obj, Transform* parent);
    void DestroyCreated();

    ContentLoader& loader_;
    std::string file_;
    bool asTemplates_;
    std::string defaultRootName_;
    GameObject** rootSlot_ = nullptr;
    std::string* error_ = nullptr;
    std::vector<GameObject*> created_; // roots made so far, for clean-up on failure
    std::unordered_map<std::string, GameObject*> ids_;
    std::vector<PendingFields> pending_;
};

} // namespace engine
