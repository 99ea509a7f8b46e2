#pragma once
// Finds animation sets by name: content/animations/<Name>.json, read and validated once and
// shared afterwards. Sets can also be added from code (tests, generated content).

#include "platform/animation/AnimationSet.hpp"
#include "platform/animation/AnimationSetReader.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

class AnimationLibrary {
public:
    static AnimationLibrary& Global();

    // The folder of the set files. Default: $RAGDOLL_CONTENT_DIR/animations when that variable
    // is set, else the source tree's content/animations. An app with another content folder
    // sets it at start.
    void SetDirectory(std::string directory);
    const std::string& directory() const { return directory_; }

    // The set named `name`, or null with `error` naming the file and field that were wrong.
    // Names are file names without the extension; sub-folders are allowed, ".." is not.
    std::shared_ptr<AnimationSet> Load(const std::string& name, std::string* error = nullptr);
    // A clip by "<Set>/<Clip>", e.g. "Dancing/Dance".
    std::shared_ptr<const AnimationClip> LoadClip(const std::string& setAndClip, std::string* error = nullptr);
    // Reads a set from a document without a file, resolving its includes through the library.
    std::shared_ptr<AnimationSet> Parse(const nlohmann::json& document, const std::string& name, std::string* error = nullptr);

    void Add(std::shared_ptr<AnimationSet> set);
    void Clear();

private:
    bool LoadDocument(const std::string& name, nlohmann::json& document, std::string& file, std::string& error);
    std::shared_ptr<AnimationSet> LoadWithStack(const std::string& name, std::string& error, int depth);
    IncludeLoader Includes(int depth);

    std::string directory_;
    std::unordered_map<std::string, std::shared_ptr<AnimationSet>> sets_;
    std::unordered_map<std::string, nlohmann::json> documents_;
};

} // namespace engine
