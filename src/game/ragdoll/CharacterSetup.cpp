/*
 * Wires a ragdoll's parts into a characterscript by copying references; BuildCharacter builds the
 * parts first and passes them straight on. Running the setup again on the same root reuses the
 * components and replaces the lists.
 */
#include "game/ragdoll/CharacterSetup.hpp"

#include "game/ragdoll/animatorIl.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <cassert>

namespace game {

namespace {
template <class T>
T& GetOrAdd(engine::GameObject& o) {
    if (T* c = o.GetComponent<T>()) return *c;
    return o.AddComponent<T>();
}
} // namespace

characterscript& SetUpCharacter(const engine::humanoid::RagdollParts& parts) {
    assert(parts.root && "a ragdoll without a root");
    characterscript& c = GetOrAdd<characterscript>(*parts.root);
    c.anim = parts.animator;
    c.eyes_Anim = parts.eyesAnimator;
    c.MuscleRig = parts.rig;
    if (parts.animator) c.IKAnim = &GetOrAdd<animatorIl>(parts.animator->gameObject());

    // Emptied first, since a reused characterscript would otherwise keep its old entries ahead of
    // the new ones and shift every index.
    c.Ragdoll_Rb.clear();
    c.WebItems.clear();
    c.WhipItems.clear();
    for (size_t i = 0; i < parts.bones.size(); ++i) {
        engine::GameObject* bone = parts.bones[i];
        // A missing bone still takes a slot, with a null body, so that position i means the same
        // bone in all three lists; ShowPiece looks pieces up by that index.
        c.Ragdoll_Rb.emplace_back(bone ? bone->GetComponent<engine::Rigidbody>() : nullptr);
        c.WebItems.emplace_back(parts.webItems[i]);
        c.WhipItems.emplace_back(parts.whipItems[i]);
    }
    if (engine::GameObject* head = parts.bones[8]) c.affectedBone = &head->transform();

    c.ElectricDeathParticles.assign(parts.electricParticles.begin(), parts.electricParticles.end());
    c.FireDeathParticles.assign(parts.fireParticles.begin(), parts.fireParticles.end());
    // Stays null when the renderer is missing or of another kind; BodyMaterial and HeadMaterial
    // then return null.
    c.bodyMesh = dynamic_cast<engine::SkinnedMeshRenderer*>(parts.bodyRenderer);
    c.headMesh = dynamic_cast<engine::MeshRenderer*>(parts.headRenderer);
    return c;
}

characterscript& BuildCharacter(engine::World& world, const engine::humanoid::RagdollOptions& options) {
    return SetUpCharacter(engine::humanoid::BuildRagdoll(world, options));
}

} // namespace game
