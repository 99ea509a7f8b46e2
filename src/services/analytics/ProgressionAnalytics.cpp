/*
 * Translates the game's level status into the SDK's own enumeration and hands it, with the
 * progression text unchanged, to the progression SDK of the current world. Without a current world
 * the event is dropped silently.
 */
#include "services/analytics/ProgressionAnalytics.hpp"

#include "platform/core/World.hpp"
#include "platform/sdk/ProgressionSdk.hpp"
#include "platform/sdk/SdkRuntime.hpp"

namespace game {

void ProgressionAnalytics::NewProgressionEvent(ProgressionStatus status, const std::string& progression) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    // A status that is neither Start nor Complete goes out as Fail.
    const auto sdkStatus = status == ProgressionStatus::Start      ? engine::sdk::ProgressionStatus::Start
                           : status == ProgressionStatus::Complete ? engine::sdk::ProgressionStatus::Complete
                                                                   : engine::sdk::ProgressionStatus::Fail;
    engine::sdk::SdkRuntime::Of(*world).Get<engine::sdk::ProgressionSdk>().NewProgressionEvent(sdkStatus, progression);
}

} // namespace game
