#pragma once

namespace game {

// Registers the ragdoll components (characterscript, animatorIl, RagDollData) so content can
// name them.
void RegisterRagdollTypes();

} // namespace game
