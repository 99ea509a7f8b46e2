#pragma once

namespace game {
// Registers the attack component types with the type registry.
void RegisterAttackTypes();
} // namespace game
