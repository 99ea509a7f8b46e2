/*
 * Takes a character from animated to grabbed, burning or dead by switching its animator, muscle
 * rig and bodies. A grab collects the bodies and joints and makes the bodies light;
 * BeforeDeadForWeb later reweights that same collection, so it needs a grab first. The hit
 * counters lead through CheckDead to OnCharacterDead, which leaves the session's list, counts the
 * kill once and, on an impact, throws the bodies. The head turn is a routine that holds the head
 * body's kinematic flag and the animator's speed, which is why a grab, a death and a new look call
 * ResetHead.
 */
#include "game/ragdoll/characterscript.hpp"

#include "game/progress/Counters.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/ragdoll/BoneTable.hpp"
#include "game/ragdoll/RagdollHost.hpp"
#include "game/ragdoll/animatorIl.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/animation/AnimatorOverrideController.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"
#include "platform/tween/Tweens.hpp"

#include <algorithm>

namespace game {

namespace {

// Grab preparation: light, heavily damped bodies follow a drag without flailing, and joint
// projection keeps the limbs together while they are pulled.
constexpr float kGrabbedMass = 0.5f;
constexpr float kGrabbedDrag = 5.0f;
constexpr float kGrabbedAngularDrag = 5.0f;
constexpr float kGrabProjectionDistance = 0.1f;
constexpr float kGrabProjectionAngle = 180.0f;
// Pre-release weighting: heavy, undamped bodies carry the release impulse.
constexpr float kReleaseMass = 3.125f;
// Limp: no pull toward the pose, barely any muscle.
constexpr float kLimpMuscleWeight = 0.1f;
// The kill check registers a death once the damage is past this.
constexpr int kKillCheckThreshold = 5;
// Head turn: the look-at tween and the blend back to the rest rotation.
constexpr float kLookTweenSeconds = 0.1f;
constexpr float kLookBlendSeconds = 0.1f;

// Replaces "{0}", "{1}", ... in a log template.
std::string FormatLine(std::string text, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string key = "{" + std::to_string(i) + "}";
        // The search resumes after the inserted text, so an argument that contains its own key is
        // not expanded again and the loop ends.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + args[i].size()))
            text.replace(at, key.size(), args[i]);
    }
    return text;
}

void ShowPiece(const std::vector<engine::Ref<engine::GameObject>>& pieces, const std::string& boneName) {
    const int index = BoneIndex(boneName);
    // BoneIndex gives -1 for an unknown name, and the size check covers a list shorter than the
    // bone table. Either way nothing is shown.
    if (index < 0 || static_cast<size_t>(index) >= pieces.size()) return;
    if (engine::GameObject* piece = pieces[static_cast<size_t>(index)].get()) piece->SetActive(true);
}

void PlayAll(const std::vector<engine::Ref<engine::ParticleSystem>>& systems) {
    for (const auto& ps : systems)
        if (ps) ps->Play();
}

void StopAll(const std::vector<engine::Ref<engine::ParticleSystem>>& systems) {
    for (const auto& ps : systems)
        if (ps) ps->Stop();
}

} // namespace

void characterscript::Reflect(engine::TypeBuilder<characterscript>& t) {
    t.Field("anim", &characterscript::anim)
        .Field("eyes_Anim", &characterscript::eyes_Anim)
        .Field("MuscleRig", &characterscript::MuscleRig)
        .Field("Ragdoll_Rb", &characterscript::Ragdoll_Rb)
        .Field("IKAnim", &characterscript::IKAnim)
        .Field("objecttoDrop", &characterscript::objecttoDrop)
        .Field("ElectricDeathParticles", &characterscript::ElectricDeathParticles)
        .Field("FireDeathParticles", &characterscript::FireDeathParticles)
        .Field("affectedBone", &characterscript::affectedBone)
        .Field("WebItems", &characterscript::WebItems)
        .Field("WhipItems", &characterscript::WhipItems)
        .Field("leghit", &characterscript::leghit)
        .Field("countLefthand", &characterscript::countLefthand)
        .Field("countRighthand", &characterscript::countRighthand)
        .Field("countRightleg", &characterscript::countRightleg)
        .Field("countleftleg", &characterscript::countleftleg)
        .Field("fullbodyCount", &characterscript::fullbodyCount)
        .Field("IsDead", &characterscript::IsDead)
        .Field("bodyMesh", &characterscript::bodyMesh)
        .Field("headMesh", &characterscript::headMesh)
        .Field("OnEnemyDeadTask", &characterscript::OnEnemyDeadTask)
        .Field("OnEnemyGrabTask", &characterscript::OnEnemyGrabTask);
    t.Method("EnableRagdoll", &characterscript::EnableRagdoll)
        .Method("OnCharacterGrabbed", &characterscript::OnCharacterGrabbed)
        .Method("ResetHead", &characterscript::ResetHead)
        .Method("OnCharacterFire", &characterscript::OnCharacterFire)
        .Method("BeforeDeadForWeb", &characterscript::BeforeDeadForWeb)
        .Method("DisableAllEffects", &characterscript::DisableAllEffects)
        .Method("LookTowardsTheTarget", &characterscript::LookTowardsTheTarget)
        .Method("GiveBoneInfo", &characterscript::GiveBoneInfo)
        .Method("GiveBoneInfoHunter", &characterscript::GiveBoneInfoHunter);
}

void characterscript::Start() {
    ResetCounters(kFullBodyCount | kLeftHandCount | kRightHandCount | kRightLegCount | kLeftLegCount);
    // StartLook turns the head back to this rotation, which is read once, as the character starts.
    if (affectedBone) _originalRotationOfHeadBone = affectedBone->rotation();
}

engine::Rigidbody* characterscript::HeadBody() const {
    return affectedBone ? affectedBone->gameObject().GetComponent<engine::Rigidbody>() : nullptr;
}

// Each set bit clears one counter and the others keep their value: kFullBodyCount | kLeftHandCount
// is 1 | 2 = 3, which clears fullbodyCount and countLefthand only.
void characterscript::ResetCounters(unsigned counters) {
    if (counters & kFullBodyCount) fullbodyCount = 0;
    if (counters & kLeftHandCount) countLefthand = 0;
    if (counters & kRightHandCount) countRighthand = 0;
    if (counters & kRightLegCount) countRightleg = 0;
    if (counters & kLeftLegCount) countleftleg = 0;
}

// --- limp, grab and release ---------------------------------------------------------------

void characterscript::EnableRagdoll() {
    if (anim) anim->SetEnabled(false);
    if (MuscleRig) {
        MuscleRig->pinWeight = 0;
        MuscleRig->muscleWeight = kLimpMuscleWeight;
    }
}

void characterscript::OnCharacterGrabbed(bool isElectric) {
    engine::Log::Error("On Char Grabbed Called");
    if (isElectric) PlayAll(ElectricDeathParticles);

    // Gathered anew on every grab: the body may have changed since the last one.
    std::vector<engine::Ref<engine::Rigidbody>> bodies;
    for (engine::Rigidbody* rb : gameObject().GetComponentsInChildren<engine::Rigidbody>()) bodies.emplace_back(rb);
    characterJointArr.clear();
    for (engine::ConfigurableJoint* j : gameObject().GetComponentsInChildren<engine::ConfigurableJoint>())
        characterJointArr.emplace_back(j);

    for (const auto& rb : bodies) {
        rb->SetMass(kGrabbedMass);
        rb->SetDrag(kGrabbedDrag);
        rb->SetAngularDrag(kGrabbedAngularDrag);
        rb->SetIsKinematic(false);
        rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::Continuous);
    }
    for (const auto& joint : characterJointArr) {
        joint->SetProjectionMode(engine::JointProjectionMode::PositionAndRotation);
        joint->SetProjectionDistance(kGrabProjectionDistance);
        joint->SetProjectionAngle(kGrabProjectionAngle);
    }
    // Stored last, as the move empties `bodies`. Once set, it also tells BeforeDeadForWeb that a
    // grab has happened.
    rigidBodiessArr = std::move(bodies);
    ResetHead();
}

void characterscript::ResetHead() {
    // StartLook makes the head kinematic, and this gives it back to physics. Grab, death and a new
    // look call it because each can come while a turn still holds the head.
    if (engine::Rigidbody* head = HeadBody()) head->SetIsKinematic(false);
}

void characterscript::BeforeDeadForWeb() {
    // Unset means that no grab has happened yet. A grab that found no bodies is a different case:
    // it passes this check and the loop does nothing.
    if (!rigidBodiessArr) {
        engine::Log::Warning("rigidBodiessArr is null!");
        return;
    }
    for (const auto& rb : *rigidBodiessArr) {
        if (!rb) continue; // destroyed since the grab
        rb->SetMass(kReleaseMass);
        rb->SetDrag(0);
        rb->SetAngularDrag(0);
    }
}

// --- effects --------------------------------------------------------------------------------

void characterscript::OnCharacterFire() { PlayAll(FireDeathParticles); }

void characterscript::DisableAllEffects() {
    StopAll(FireDeathParticles);
    StopAll(ElectricDeathParticles);
}

std::shared_ptr<engine::Material> characterscript::BodyMaterial() const {
    if (!bodyMesh) return nullptr;
    bodyMesh->material(); // makes the renderer's own copy
    // By now this is the renderer's own copy, so changing it, as BurnMaterial does, leaves other
    // users of the original untouched.
    return bodyMesh->sharedMaterial();
}

std::shared_ptr<engine::Material> characterscript::HeadMaterial() const {
    if (!headMesh) return nullptr;
    headMesh->material();
    return headMesh->sharedMaterial();
}

// Darkens a material over time. After one real second, each frame takes deltaTime off red, green
// and blue, so white passes below 0.1 after about 0.9 game seconds (some 45 frames of 0.02 s) and
// the routine ends. The shared pointer keeps the material alive across the waits; `world` is a
// plain reference and must outlive the routine.
engine::Routine BurnMaterial(engine::World& world, std::shared_ptr<engine::Material> mat) {
    if (!mat) co_return;
    co_await engine::Wait::RealSeconds(1.0f);
    const engine::Color start = mat->color;
    const engine::Color burnt{0.1f, 0.1f, 0.1f, start.a};
    engine::Color c = start;
    auto differs = [](engine::Color a, engine::Color b) {
        const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
        // The squared distance is compared, so 1e-10 means that colours closer than 0.00001 count
        // as equal.
        return dr * dr + dg * dg + db * db + da * da >= 1e-10f;
    };
    while (differs(c, burnt)) {
        mat->color = c;
        co_await engine::Wait::EndOfFrame();
        // Checked once the colour has been on the material for a frame. All three channels must be
        // below 0.1, so the brightest one sets how long the burn runs.
        if (c.r < 0.1f && c.g < 0.1f && c.b < 0.1f) co_return;
        const float dt = world.time().deltaTime;
        c = engine::Color{c.r - dt, c.g - dt, c.b - dt, c.a - 1.0f};
    }
}

// --- head turn ------------------------------------------------------------------------------

void characterscript::LookTowardsTheTarget(engine::Transform* target) {
    // Together with the speed below, this undoes what an interrupted turn leaves behind:
    // StopRoutine ends it before its tail can free the head and restore the speed.
    ResetHead();
    if (anim) anim->speed = 1;
    StopRoutine(lookRoutine_);
    lookRoutine_ = StartRoutine(StartLook(target));
}

bool characterscript::isLooking() const { return world().routines().IsRunning(lookRoutine_); }

engine::Routine characterscript::StartLook(engine::Transform* objectToLook) {
    // The target may be destroyed during the waits below; the Ref lets each later use check for
    // that, which the raw pointer could not.
    const engine::Ref<engine::Transform> target(objectToLook);
    if (engine::Rigidbody* head = HeadBody()) head->SetIsKinematic(true);
    if (anim) anim->speed = 0; // the pose freezes while the head turns
    if (IsDead) co_return;

    co_await engine::Wait::RealSeconds(_pointOne.seconds);

    if (affectedBone) {
        // Ends tweens still running on the bone, so that an earlier look does not pull against the
        // new one.
        engine::DOKill(*affectedBone, false);
        // A target destroyed meanwhile (a projectile, say) leaves the head where it is.
        if (target) engine::DOLookAt(*affectedBone, target->position(), kLookTweenSeconds, engine::Vec3::Up());
    }

    co_await engine::Wait::RealSeconds(_pointFive.seconds);

    if (affectedBone) {
        float t = 0;
        const engine::Quat from = affectedBone->rotation();
        while (t < kLookBlendSeconds) {
            // With frames of 0.04 s the fractions are 0.4, 0.8 and 1.2, so the loop ends after
            // three frames; the exact rest rotation is set further down for a living character.
            t += world().time().deltaTime;
            if (!affectedBone) break;
            affectedBone->SetRotation(engine::Quat::Slerp(from, _originalRotationOfHeadBone, t / kLookBlendSeconds));
            co_await engine::Wait::NextFrame();
        }
    }

    if (engine::Rigidbody* head = HeadBody()) head->SetIsKinematic(false);
    if (engine::IsAlive(target.get())) engine::Log::Info(gameObject().name, " Trying to look at ", target->gameObject().name, " (Transform)");
    else engine::Log::Info(gameObject().name, " Trying to look at null");
    // Death may have come during the waits; a dead character's head rotation and animator speed
    // are then left as they are.
    if (!IsDead) {
        if (affectedBone) affectedBone->SetRotation(_originalRotationOfHeadBone);
        if (anim) anim->speed = 1;
    }
}

// --- web and whip pieces --------------------------------------------------------------------

void characterscript::GiveBoneInfo(const std::string& _boneName) { ShowPiece(WebItems, _boneName); }

void characterscript::GiveBoneInfoHunter(const std::string& _boneName) { ShowPiece(WhipItems, _boneName); }

// --- animation replacement ------------------------------------------------------------------

void characterscript::ReplaceAnimationInBlendTree(engine::AnimationClipRef clip, int motionIndex) {
    if (!anim || !clip) {
        engine::Log::Error("Animator or AnimationClip is not assigned.");
        return;
    }
    // An animator without a set has nothing to wrap: its override list is empty.
    std::shared_ptr<engine::AnimatorOverrideController> overrides;
    if (anim->runtimeAnimatorController) {
        overrides = std::make_shared<engine::AnimatorOverrideController>(anim->runtimeAnimatorController);
        anim->runtimeAnimatorController = overrides;
    }

    std::vector<engine::ClipOverride> list = overrides ? overrides->GetOverrides() : std::vector<engine::ClipOverride>{};
    const int count = static_cast<int>(list.size());
    // The range is that of the override list: with three entries, 0 to 2 are valid. Without a
    // controller the list is empty, so every index is refused.
    if (!overrides || motionIndex < 0 || motionIndex >= count) {
        engine::Log::Error(FormatLine("Invalid Blend Tree motion index: {0}. Available range: 0 to {1}",
                                      {std::to_string(motionIndex), std::to_string(count - 1)}));
        return;
    }
    // A reference into the local copy of the list: the controller gets the new clip only when
    // ApplyOverrides hands the list back.
    engine::ClipOverride& entry = list[static_cast<size_t>(motionIndex)];
    entry.replacement = clip;
    overrides->ApplyOverrides(list);
    engine::Log::Info(FormatLine("Replaced Blend Tree animation at index {0}: {1} -> {2}",
                                 {std::to_string(motionIndex), entry.original ? entry.original->name : "null", clip->name}));
}

// --- death ----------------------------------------------------------------------------------

void characterscript::MoveCollidersToDeadLayer() {
    for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>())
        c->gameObject().SetLayer(kDeadRagdollLayer);
}

// Can run more than once for a character. Each call resets counters, weakens the muscles, leaves
// the living list and invokes OnEnemyDeadTask, and an impact throws the bodies again; the block
// under !IsDead is skipped once the character is dead.
void characterscript::OnCharacterDead(const CharacterDeath& death) {
    ResetCounters(death.resetCounters);
    if (anim) anim->SetEnabled(false);
    if (eyes_Anim) eyes_Anim->SetEnabled(false);
    if (MuscleRig) {
        MuscleRig->pinWeight = 0;
        MuscleRig->muscleWeight = death.muscleWeight;
    }

    RagdollHost* session = RagdollHost::Of(world());
    // Without a session or a level there is no list to leave, and the rest of the death still
    // happens. The removal comes before OnRagdollDied, so the session already finds this character
    // gone from the list.
    if (RagdollList* living = session ? session->LivingRagdolls() : nullptr)
        std::erase_if(*living, [this](const engine::Ref<characterscript>& c) { return c.get() == this; });

    // Only the first registration gives feedback and counts the kill.
    if (!IsDead) {
        if (session) session->OnRagdollDied(death.suppressFeedback);
        GlobalThread::SetKilledRagDolls(NextCount(GlobalThread::KilledRagDolls()));
        if (death.variant == DeathVariant::Grab) MoveCollidersToDeadLayer();
    }

    if (death.variant == DeathVariant::Impact) {
        for (const auto& rb : Ragdoll_Rb) {
            if (!rb) continue;
            // A force of 40 gives each body an impulse of 40 along +z and one of 40 - 15 = 25
            // downward.
            rb->AddForce(engine::Vec3{0, 0, 1} * death.force, engine::ForceMode::Impulse);
            rb->AddForce(engine::Vec3{0, -1, 0} * (death.force - kImpactDownReduction), engine::ForceMode::Impulse);
        }
    }

    // Set after the feedback block, which tests it, and before the event, so listeners that read
    // IsDead see true.
    IsDead = true;
    OnEnemyDeadTask.Invoke();
    ResetHead();
}

void characterscript::CheckDead(const CharacterDeath& death) {
    // Tested before the increment below: starting at 0, with nothing else changing the counter,
    // six calls raise it to 6 and the seventh registers the death. That resets it to 0, and the
    // increment then makes it 1.
    if (fullbodyCount > kKillCheckThreshold) {
        CharacterDeath d = death;
        d.resetCounters = kFullBodyCount | kLeftHandCount;
        OnCharacterDead(d);
    }
    fullbodyCount += 1;
    countLefthand += 1;
}

} // namespace game
