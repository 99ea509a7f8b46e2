#pragma once

namespace game {
// Registers the ads component types with the type registry.
void RegisterAdsTypes();
} // namespace game
