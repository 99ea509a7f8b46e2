#pragma once

namespace game {
// Registers the effects, sound and small visual behaviour component types with the type registry.
void RegisterEffectsTypes();
} // namespace game
