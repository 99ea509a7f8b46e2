/*
 * Ensures that the global type registry has an entry for RemoteConfigManager.
 */
#include "services/remoteconfig/RegisterRemoteConfigTypes.hpp"

#include "services/remoteconfig/RemoteConfigManager.hpp"

namespace game {
void RegisterRemoteConfigTypes() { engine::TypeRegistry::Global().Ensure<RemoteConfigManager>(); }
} // namespace game
