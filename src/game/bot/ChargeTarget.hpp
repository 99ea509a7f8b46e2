#pragma once
// With no ragdoll in sight (hidden behind a bunker, say), a person looks for the barrel that
// would blow them up: the screen point of an explosive charge not yet set off, first met by the
// ray through it.

#include "platform/core/Layers.hpp"
#include "platform/math/Vec.hpp"

#include <optional>

namespace engine {
class Camera;
class World;
} // namespace engine

namespace game::bot {

std::optional<engine::Vec2> FindChargePoint(engine::World& world, engine::Camera& camera, engine::LayerMask mask, float range);

} // namespace game::bot
