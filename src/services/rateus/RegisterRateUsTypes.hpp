#pragma once

namespace game {
// Registers the rate-us component types with the type registry.
void RegisterRateUsTypes();
} // namespace game
