/*
 * Hands the global type registry the component types of the game modes in one call; a further
 * component type needs its own Ensure line.
 */
#include "game/modes/RegisterModesTypes.hpp"

#include "game/modes/CardGrid.hpp"
#include "game/modes/LevelInfo.hpp"
#include "game/modes/ModeConfig.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/modes/PlayerController.hpp"

namespace game {
void RegisterModesTypes() {
    auto& r = engine::TypeRegistry::Global();
    r.Ensure<ModeConfig>();
    r.Ensure<ModesManager>();
    r.Ensure<LevelInfo>();
    r.Ensure<CardGrid>();
    r.Ensure<PlayerController>();
}
} // namespace game
