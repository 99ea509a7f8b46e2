/*
 * Ensures that the global type registry has an entry for RateUsManager.
 */
#include "services/rateus/RegisterRateUsTypes.hpp"

#include "services/rateus/RateUsManager.hpp"

namespace game {
void RegisterRateUsTypes() { engine::TypeRegistry::Global().Ensure<RateUsManager>(); }
} // namespace game
