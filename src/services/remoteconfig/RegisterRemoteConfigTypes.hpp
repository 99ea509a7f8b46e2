#pragma once

namespace game {
// Registers the remote-configuration component types with the type registry.
void RegisterRemoteConfigTypes();
} // namespace game
