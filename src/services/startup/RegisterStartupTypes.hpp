#pragma once

namespace game {
// Registers the start-up component types (splash, watchdog starter) with the type registry.
void RegisterStartupTypes();
} // namespace game
