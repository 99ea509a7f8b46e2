/*
 * Gathers level asset names, then releases the batch once the scene is unloaded.
 */
#include "game/session/LevelReleaser.hpp"

#include "platform/content/LevelAssets.hpp"
#include "platform/core/World.hpp"

namespace game {

void LevelReleaser::Add(std::vector<std::string> names) { names_.insert(names_.end(), names.begin(), names.end()); }

void LevelReleaser::OnSceneUnloaded() {
    std::vector<std::string> names;
    // The swap empties the member even when the world has no LevelAssets.
    names.swap(names_);
    if (auto* assets = world_.GetSystem<engine::LevelAssets>())
        for (const auto& name : names) assets->Release(name);
}

} // namespace game
