#pragma once
// The ragdoll character's face to the rest of the game, on the character's root object. It
// holds the hit counters and the dead flag the attack code changes, performs the death
// registration those callers decide on, prepares the body for grabs and releases, plays the
// electric and fire effects, turns the head toward a hit for a moment, and shows the web and
// whip pieces on a grabbed bone.
//
// The character never decides its own death: the hit detector and the attack controllers count
// hits into the counters and call CheckDead or OnCharacterDead with their own inputs.

#include "game/ragdoll/CharacterDeath.hpp"
#include "platform/animation/AnimationAssets.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Animator;
class ConfigurableJoint;
class GameObject;
class Material;
class MeshRenderer;
class MuscleRig;
class ParticleSystem;
class Rigidbody;
class SkinnedMeshRenderer;
class Transform;
class World;
} // namespace engine

namespace game {

class animatorIl;

// A wait of real seconds, made once and reused by the head turn.
struct RealTimeWait {
    float seconds = 0;
};

class characterscript final : public engine::Component {
public:
    // --- designer fields, in content order ---------------------------------------------------
    engine::Ref<engine::Animator> anim;      // body animator; off at death and when limp
    engine::Ref<engine::Animator> eyes_Anim; // off at death
    engine::Ref<engine::MuscleRig> MuscleRig;
    std::vector<engine::Ref<engine::Rigidbody>> Ragdoll_Rb; // take the impact-death impulses
    engine::Ref<animatorIl> IKAnim;
    engine::Ref<engine::GameObject> objecttoDrop; // an arm hit drops it
    std::vector<engine::Ref<engine::ParticleSystem>> ElectricDeathParticles;
    std::vector<engine::Ref<engine::ParticleSystem>> FireDeathParticles;
    engine::Ref<engine::Transform> affectedBone;            // the head bone, with a rigid body
    std::vector<engine::Ref<engine::GameObject>> WebItems;  // one per bone of the bone table
    std::vector<engine::Ref<engine::GameObject>> WhipItems; // same indexing
    bool leghit = false;
    int countLefthand = 0; // also stepped by every kill check
    int countRighthand = 0;
    int countRightleg = 0;
    int countleftleg = 0;
    int fullbodyCount = 0; // the character's damage
    bool IsDead = false;
    engine::Ref<engine::SkinnedMeshRenderer> bodyMesh;
    engine::Ref<engine::MeshRenderer> headMesh;
    engine::CallbackList OnEnemyDeadTask; // every death registration
    engine::CallbackList OnEnemyGrabTask; // a web, whip or beam took hold of a bone

    // --- runtime ------------------------------------------------------------------------------
    engine::Quat _originalRotationOfHeadBone;
    // Gathered by OnCharacterGrabbed; none before the first grab.
    std::optional<std::vector<engine::Ref<engine::Rigidbody>>> rigidBodiessArr;
    std::vector<engine::Ref<engine::ConfigurableJoint>> characterJointArr;
    RealTimeWait _pointOne{0.1f};
    RealTimeWait _pointFive{0.5f};

    static void Reflect(engine::TypeBuilder<characterscript>& t);

    void Start() override;

    // Limp but alive and registered (explosions).
    void EnableRagdoll();
    // Light, damped bodies and projected joints for a drag; `isElectric` also plays the
    // electric effect.
    void OnCharacterGrabbed(bool isElectric);
    void ResetHead();
    void OnCharacterFire();
    // Heavy, undamped bodies for the release throw.
    void BeforeDeadForWeb();
    void DisableAllEffects();

    // The head-turn reaction to a hit anywhere in the level; restarts a running one.
    void LookTowardsTheTarget(engine::Transform* target);
    engine::Routine StartLook(engine::Transform* objectToLook);
    bool isLooking() const;

    void GiveBoneInfo(const std::string& _boneName);       // shows the web piece
    void GiveBoneInfoHunter(const std::string& _boneName); // shows the whip piece

    void ReplaceAnimationInBlendTree(engine::AnimationClipRef clip, int motionIndex);

    // The death registration, with the deciding caller's inputs.
    void OnCharacterDead(const CharacterDeath& death);
    // The kill check every attack controller and the hit detector run: a registration once the
    // damage is past 5, then one more step of the damage and of the left-arm counter.
    void CheckDead(const CharacterDeath& death);

    // Each renderer's own material instance, for the burning (null without the renderer).
    std::shared_ptr<engine::Material> BodyMaterial() const;
    std::shared_ptr<engine::Material> HeadMaterial() const;

private:
    engine::Rigidbody* HeadBody() const;
    void ResetCounters(unsigned counters);
    void MoveCollidersToDeadLayer();

    engine::RoutineHandle lookRoutine_;
};

// Darkens a burning character's material: after 1 s of real time the colour falls by one unit a
// second of game frame time in red, green and blue until all three are below 0.1, and alpha by
// 1 each frame. Run by the flame thrower for each renderer's own material.
engine::Routine BurnMaterial(engine::World& world, std::shared_ptr<engine::Material> mat);

} // namespace game
