#pragma once
// Makes a ragdoll built in code (engine::humanoid::BuildRagdoll) a game character, wired the way
// the Ragdoll template is: characterscript on the root, animatorIl beside the body animator.
// For tests, benchmarks and tools; content characters come wired from the template.

#include "platform/physanim/RagdollBuilder.hpp"

namespace game {

class characterscript;

// Adds (or reuses) the components and fills the designer fields from `parts`: the animators,
// muscle rig, all 15 bodies as impact bodies, the head bone, the effects, the 15 web and whip
// pieces and the renderers.
characterscript& SetUpCharacter(const engine::humanoid::RagdollParts& parts);

// BuildRagdoll, then SetUpCharacter.
characterscript& BuildCharacter(engine::World& world, const engine::humanoid::RagdollOptions& options = {});

} // namespace game
