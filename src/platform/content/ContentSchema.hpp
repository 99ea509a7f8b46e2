#pragma once
// The shape of scene, template and level files, checked before anything is built: known keys
// only (so a misspelt key is an error, not a silently ignored value), the types of the object
// keys, and ids unique within the file. Component types, field values, layer names and
// references need the registries and the world, so the builder checks those.
//
// Touches no registry: safe on the level loader's worker thread.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {

enum class DocumentKind {
    Scene,    // any number of root objects, built live
    Template, // exactly one root object, built as template storage
    Level,    // same shape as a template; loaded as an asset
};

// False with `error` = "<file>: <path>: <what>", e.g. "content/scenes/Main.json: objects[2].scale:
// expected an array of 3 numbers".
bool CheckDocument(const nlohmann::json& doc, DocumentKind kind, const std::string& file, std::string& error);

// Names of the templates a document uses, through instances and "@Name" references, in order of
// first use and without repeats.
void CollectTemplateNames(const nlohmann::json& doc, std::vector<std::string>& out);

namespace content_keys {
inline constexpr const char* kObject[] = {"name",     "id",       "tag",   "layer",      "active",
                                          "position", "rotation", "scale", "components", "children"};
inline constexpr const char* kInstance[] = {"template", "name",     "id",       "tag",   "layer",
                                            "active",   "position", "rotation", "scale", "overrides"};
inline constexpr const char* kComponent[] = {"type", "enabled", "fields"};
inline constexpr const char* kOverride[] = {"path", "type", "enabled", "fields"};
} // namespace content_keys

} // namespace engine
