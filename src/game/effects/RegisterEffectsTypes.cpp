/*
 * Enters the listed component types into the global type registry in a single call. A further
 * component type needs an Ensure line of its own here, whereas ParticlePool has none because it is
 * a field value, read and written through its FieldCodec.
 */
#include "game/effects/RegisterEffectsTypes.hpp"

#include "game/effects/DestroyAfterTime.hpp"
#include "game/effects/EnableDisableEventHandler.hpp"
#include "game/effects/LimbFlash.hpp"
#include "game/effects/MaterialOffset.hpp"
#include "game/effects/ParticleEffectManager.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/effects/TilesHandler.hpp"
#include "game/effects/automuzzleoff.hpp"
#include "game/effects/gameobjectoff.hpp"
#include "game/effects/onglow.hpp"

namespace game {

void RegisterEffectsTypes() {
    auto& r = engine::TypeRegistry::Global();
    r.Ensure<SoundsManager>();
    r.Ensure<ParticleEffectManager>();
    r.Ensure<DestroyAfterTime>();
    r.Ensure<onglow>();
    r.Ensure<automuzzleoff>();
    r.Ensure<gameobjectoff>();
    r.Ensure<MaterialOffset>();
    r.Ensure<TilesHandler>();
    r.Ensure<EnableDisableEventHandler>();
    r.Ensure<LimbFlash>();
}

} // namespace game
