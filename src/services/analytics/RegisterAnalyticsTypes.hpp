#pragma once

namespace game {
// Registers the analytics component types with the type registry.
void RegisterAnalyticsTypes();
} // namespace game
