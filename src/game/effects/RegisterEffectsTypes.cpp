#include "game/effects/RegisterEffectsTypes.hpp"

#include "game/effects/SoundsManager.hpp"

namespace game {
void RegisterEffectsTypes() { engine::TypeRegistry::Global().Ensure<SoundsManager>(); }
} // namespace game
