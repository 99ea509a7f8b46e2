#pragma once
// Tuning values, identifiers and lists kept in content/settings/<file>.json, read on first use.
// Keys are dotted paths into the file's objects: GetInt("game", "unlock.pump") reads
// {"unlock": {"pump": 3}} in settings/game.json.
//
//   auto settings = engine::Settings::Load(contentDir);
//   settings.ApplyLayers();                              // settings/layers.json, if present
//   int pump = settings.GetInt("game", "unlock.pump").value_or(3);

#include "platform/content/ContentLibrary.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    explicit Settings(std::shared_ptr<ContentLibrary> library);
    static Settings Load(const std::filesystem::path& contentRoot);

    // The value at `key` of settings/<file>.json, or nullptr with `error` naming the file and key
    // ("content/settings/game.json: unlock.pump: missing").
    const nlohmann::json* Find(std::string_view file, std::string_view key, std::string* error = nullptr) const;

    // Typed reads: nullopt when the file or key is missing or holds another type, with the reason
    // in `error`, or logged as an error when `error` is null.
    std::optional<int> GetInt(std::string_view file, std::string_view key, std::string* error = nullptr) const;
    std::optional<float> GetFloat(std::string_view file, std::string_view key, std::string* error = nullptr) const;
    std::optional<bool> GetBool(std::string_view file, std::string_view key, std::string* error = nullptr) const;
    std::optional<std::string> GetString(std::string_view file, std::string_view key, std::string* error = nullptr) const;

    // Names the 32 layers from settings/layers.json, {"layers": ["Default", "TransparentFX", ...]}
    // (index = layer, at most 32 names, unique, "" for an unnamed layer; layers past the list
    // become unnamed). No file leaves the table as it is. False with `error` for a bad file, and
    // then the table is unchanged.
    bool ApplyLayers(std::string* error = nullptr) const;

    ContentLibrary& library() const { return *library_; }

private:
    template <class T>
    std::optional<T> Get(std::string_view file, std::string_view key, std::string* error, const char* expected,
                         bool (*accepts)(const nlohmann::json&)) const;

    std::shared_ptr<ContentLibrary> library_;
};

} // namespace engine
