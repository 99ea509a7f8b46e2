#include "game/modes/RegisterModesTypes.hpp"

#include "game/modes/ModesManager.hpp"
#include "game/modes/PlayerController.hpp"

namespace game {
void RegisterModesTypes() {
    engine::TypeRegistry::Global().Ensure<ModesManager>();
    engine::TypeRegistry::Global().Ensure<PlayerController>();
}
} // namespace game
