/*
 * Looks up session settings through the content loader's shared library. Each call builds a fresh
 * Settings view and keeps no state, and an empty optional tells the caller to stay with the value
 * it has.
 */
#include "game/session/SessionTuning.hpp"

#include "platform/content/ContentLoader.hpp"
#include "platform/content/Settings.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

namespace game {

namespace {
std::optional<engine::Settings> SettingsOf(engine::World& world) {
    auto* loader = world.GetSystem<engine::ContentLoader>();
    if (!loader) return std::nullopt;
    return engine::Settings(loader->sharedLibrary());
}
} // namespace

// A dotted key reaches into a nested object: gunUnlockAfterLevels.pump yields 2 with the sample in
// the header.
std::optional<int> SessionTuning::GetInt(engine::World& world, std::string_view key) {
    auto settings = SettingsOf(world);
    return settings ? settings->GetInt(kFile, key) : std::nullopt;
}

std::optional<std::string> SessionTuning::GetString(engine::World& world, std::string_view key) {
    auto settings = SettingsOf(world);
    return settings ? settings->GetString(kFile, key) : std::nullopt;
}

std::optional<std::vector<std::string>> SessionTuning::Levels(engine::World& world) {
    auto settings = SettingsOf(world);
    if (!settings) return std::nullopt;
    std::string error;
    const nlohmann::json* list = settings->Find(kLevelsFile, "levels", &error);
    if (!list) {
        engine::Log::Error(error);
        return std::nullopt;
    }
    const std::string file = settings->library().DisplayName("settings/levels.json");
    if (!list->is_array()) {
        engine::Log::Error(file, ": levels: expected an array of level names");
        return std::nullopt;
    }
    std::vector<std::string> names;
    // One bad entry rejects the whole list. Stored progress is an index into it, so dropping entry
    // 1 would turn level 2 into another level. An empty array passes and gives an empty list.
    for (size_t i = 0; i < list->size(); ++i) {
        const auto& entry = (*list)[i];
        // The type test comes first because get throws on an entry that is not a string.
        if (!entry.is_string() || !engine::ContentLibrary::IsValidName(entry.get<std::string>())) {
            engine::Log::Error(file, ": levels[", i, "]: expected a level file name");
            return std::nullopt;
        }
        names.push_back(entry.get<std::string>());
    }
    return names;
}

} // namespace game
