/*
 * Sends one fixed pulse request to the current haptics object and keeps no state.
 */
#include "game/effects/DeathHaptic.hpp"

#include "platform/sdk/Haptics.hpp"

namespace game {

void PlayDeathHaptic() { engine::Haptics::Current().PlaySoftImpact(/*fallbackVibration=*/false, /*gamepadRumble=*/true); }

} // namespace game
