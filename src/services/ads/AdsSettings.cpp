/*
 * Looks up one ad setting by key, giving an empty string when the world has no ContentLoader or no
 * value is found.
 */
#include "services/ads/AdsSettings.hpp"

#include "platform/content/ContentLoader.hpp"
#include "platform/content/Settings.hpp"
#include "platform/core/World.hpp"

namespace game {

std::string AdsSettings::String(std::string_view key) const {
    auto* loader = world_.GetSystem<engine::ContentLoader>();
    if (!loader) return {};
    return engine::Settings(loader->sharedLibrary()).GetString(kFile, key).value_or(std::string());
}

} // namespace game
