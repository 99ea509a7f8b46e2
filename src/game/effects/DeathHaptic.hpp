#pragma once
// The haptic pulse of a ragdoll's death: the soft impact, no plain-vibration fallback, a rumble
// requested on any gamepad. Whether it plays at all (the stored vibration setting) is the
// caller's decision.

namespace game {

void PlayDeathHaptic();

} // namespace game
