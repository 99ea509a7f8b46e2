/*
 * Ensures that the global type registry has an entry for FirebaseAnalytics.
 */
#include "services/analytics/RegisterAnalyticsTypes.hpp"

#include "services/analytics/FirebaseAnalytics.hpp"

namespace game {
void RegisterAnalyticsTypes() { engine::TypeRegistry::Global().Ensure<FirebaseAnalytics>(); }
} // namespace game
