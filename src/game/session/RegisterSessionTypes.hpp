#pragma once

namespace game {
// Registers the session component types with the type registry.
void RegisterSessionTypes();
} // namespace game
