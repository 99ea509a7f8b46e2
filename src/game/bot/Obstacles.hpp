#pragma once
// What can stand between the bot and the game, and the button a person presses to get past it: a
// full-screen ad (its close button once the countdown ends), the no-internet panel (when it can
// be closed), the mode screen that opens on the first start (the stored mode's card), the
// gun-unlock popup (its collect button), the rate-us prompt ("No thanks"). Each entry looks at the
// scene as it is and names the button to click, or nothing while it is closed. A new panel adds
// one entry.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
class World;
} // namespace engine

namespace game::bot {

struct Obstacle {
    std::string name;
    // The button to press while the obstacle is open; nullptr while it is closed (or while it
    // offers nothing to press yet).
    std::function<engine::Button*(engine::World&)> open;
    // Optional: the obstacle is up but offers nothing to press yet (an ad's countdown); the bot
    // waits and touches nothing under it.
    std::function<bool(engine::World&)> covers;
};

std::vector<Obstacle> DefaultObstacles();

// The first active, interactable button at or below `root`, preferring one whose object is named
// `preferred`.
engine::Button* FindButton(engine::GameObject& root, const std::string& preferred = {});

} // namespace game::bot
