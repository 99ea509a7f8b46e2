#pragma once

namespace game {
// Registers the mode and player-input component types with the type registry.
void RegisterModesTypes();
} // namespace game
