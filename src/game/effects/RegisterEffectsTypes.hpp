#pragma once

namespace game {
// Registers the effects and sound component types with the type registry.
void RegisterEffectsTypes();
} // namespace game
