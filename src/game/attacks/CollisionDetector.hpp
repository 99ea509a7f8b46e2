#pragma once
// The hit detector every harmful projectile carries beside its Bullet or CannonBall: on each
// contact it reads the struck body part's tag, counts the hit into the struck character's
// counters, plays the hit reaction, the limp arm or the leg impact, decides the death, and
// removes the projectile (at the end of the frame of a tagged hit, else half a second later).
// Every hit on a ragdoll also turns the heads of the level's living ragdolls toward it.
//
// A limb hit kills once the character's damage reaches healthCount less the gun's power, or in
// the kill check that ends every contact of a projectile that has struck a character (damage
// past 5). Each limb hit adds 2 to the damage: once in its branch and once in the kill check. A
// head hit kills at once; a rocket or a cannon ball puts the damage at 8 first.

#include "game/ragdoll/CharacterDeath.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace engine {
class MuscleRig;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class characterscript;

class CollisionDetector final : public engine::Component {
public:
    static constexpr int kHealthCount = 6;
    static constexpr int kLateHealthCount = 10; // from stored level 26 on
    static constexpr int kLateLevels = 25;
    static constexpr int kHitReactionCount = 4;     // the "hit" reaction from this damage less the gun's power
    static constexpr int kHeavyProjectileCount = 8; // rockets and cannon balls

    engine::Ref<engine::Transform> storeParent;            // the struck transform of the current hit
    std::vector<engine::Ref<engine::Rigidbody>> RagDollRb; // the struck character's bodies, at a death
    float _ForceApplytoRagDoll = 0;                        // impact force of deaths and of a dropped item
    bool isDead = false;                                   // this projectile has caused a death
    int healthCount = kHealthCount;
    engine::Ref<characterscript> charscript;  // the character struck last
    engine::Ref<engine::MuscleRig> muscleRig; // set by leg hits

    static void Reflect(engine::TypeBuilder<CollisionDetector>& t);

    // The stored level fixes the threshold when the copy is made, before its first contact.
    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // The kill check that ends a contact after a character was struck.
    void CheckDead();
    // Run by name half a second of game time after each contact.
    void delayDestory();
    // The leg impact on one muscle: a push and a short cut of its pin weight.
    void ApplyImpactForceToMuscle(int muscleIndex);

private:
    enum class Limb { LeftArm, RightArm, RightLeg, LeftLeg, Stomach };

    void ResolveHit(const engine::Collision& collision);
    void ReactAsRagdollHit(characterscript& struck, engine::Transform& part);
    void LimbHit(Limb limb, engine::Transform& part);
    void HeadHit(engine::Transform& part);

    void TutorialStep() const;
    void HitFlash() const;
    void CameraShake() const;
    void HitReaction(characterscript& c) const;
    void Drop(characterscript& c) const;
    void LimpArm(engine::Transform& part, int a, int b) const;
    void LegPush(engine::Transform& part, characterscript& c);
    void LegImpact(characterscript& c, int a, int b, bool right);
    // Kills `c` when its damage reached the threshold, resetting `counters`.
    void KillThreshold(characterscript& c, unsigned counters);
    // The impact death registration, with this projectile's feedback rule.
    void RegisterDeath(characterscript& c, CharacterDeath death);
    void DestroyProjectile();
    int gunPower() const;

    engine::Vec3 hitPoint_; // where the current contact touched
};

// The temporary pin-weight cut of the leg impact: half the muscle's pin weight for 0.2 s of game
// time. Runs on the character, so it outlives the projectile.
engine::Routine ReduceMusclePinWeightTemporarily(engine::Ref<engine::MuscleRig> rig, int muscleIndex);

} // namespace game
