/*
 * Makes the three ads components known to the global type registry, using Ensure for each one.
 */
#include "services/ads/RegisterAdsTypes.hpp"

#include "services/ads/AdsManagerWrapper.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/ads/MyAdsManagernew.hpp"

namespace game {
void RegisterAdsTypes() {
    engine::TypeRegistry::Global().Ensure<AdsManagerWrapper>();
    engine::TypeRegistry::Global().Ensure<MyAdsManagernew>();
    engine::TypeRegistry::Global().Ensure<InGameAd>();
}
} // namespace game
