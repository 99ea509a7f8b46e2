/*
 * Adds the three ragdoll component types to the global type registry; content that names one needs
 * this to have run first.
 */
#include "game/ragdoll/RegisterRagdollTypes.hpp"

#include "game/ragdoll/RagDollData.hpp"
#include "game/ragdoll/animatorIl.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

void RegisterRagdollTypes() {
    auto& registry = engine::TypeRegistry::Global();
    registry.Ensure<characterscript>();
    registry.Ensure<animatorIl>();
    registry.Ensure<RagDollData>();
}

} // namespace game
