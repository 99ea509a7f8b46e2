/*
 * Makes both start-up components known to the one process-wide type registry in a single call.
 */
#include "services/startup/RegisterStartupTypes.hpp"

#include "services/startup/SplashScreenManager.hpp"

namespace game {
void RegisterStartupTypes() {
    engine::TypeRegistry::Global().Ensure<SplashScreenManager>();
    engine::TypeRegistry::Global().Ensure<PreemptANRs>();
}
} // namespace game
