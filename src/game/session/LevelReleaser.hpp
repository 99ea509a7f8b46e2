#pragma once
// Releases the level assets of a level flow that went with its scene. A flow cannot release them
// while the world takes the scene down (its OnDestroy runs inside that), so it hands the names
// here and they go once the old scene is gone, before the next one is built. A world that ends
// takes its assets with it.

#include "platform/core/WorldSystem.hpp"

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

class LevelReleaser final : public engine::WorldSystem {
public:
    explicit LevelReleaser(engine::World& world) : world_(world) {}

    void Add(std::vector<std::string> names);
    void OnSceneUnloaded() override;

private:
    engine::World& world_;
    std::vector<std::string> names_;
};

} // namespace game
