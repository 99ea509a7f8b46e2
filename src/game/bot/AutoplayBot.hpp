#pragma once
// The --autoplay player. Each frame, after the game's updates, it looks at the screen as a
// person would: a panel in the way is closed through its button; otherwise the play style of the
// current mode decides what the finger does. Everything goes through the input system's feed,
// so the game cannot tell the bot from a person.
//
// It lives as a system of the world, so it plays on through scene reloads. New weapons add their
// styles with SetPlayStyle, new panels their entries in Obstacles.cpp.

#include "game/bot/BotHand.hpp"
#include "game/bot/Obstacles.hpp"
#include "game/bot/PlayStyle.hpp"
#include "game/progress/GameTypes.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/WorldSystem.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game::bot {

class AutoplayBot final : public engine::WorldSystem {
public:
    AutoplayBot(engine::World& world, uint64_t seed);

    void SetPlayStyle(GameMode mode, std::unique_ptr<PlayStyle> style);
    PlayStyle* playStyle(GameMode mode) const;
    std::vector<Obstacle>& obstacles() { return obstacles_; }

    // Panels closed so far, by obstacle name.
    const std::map<std::string, int>& closed() const { return closed_; }

    void OnUpdate() override;

private:
    bool HandleObstacles(double now);

    engine::World& world_;
    engine::Random random_;
    BotHand hand_;
    std::vector<Obstacle> obstacles_;
    std::map<GameMode, std::unique_ptr<PlayStyle>> styles_;
    std::map<std::string, int> closed_;
    std::set<GameMode> warnedModes_;
    PlayStyle* lastStyle_ = nullptr;
    double waitUntil_ = 0; // after a click, time for the panel to go
};

// Adds the bot to `world` with the styles of every weapon that has one. Returns it.
AutoplayBot& StartAutoplayBot(engine::World& world, uint64_t seed);

} // namespace game::bot
