/*
 * Sends a limb to the point under the pointer, applies the hit on arrival and brings the limb
 * home. A release aims once and sets isKicking; Update then moves the limb each frame until
 * HandleKickMovement finds it close enough, and the retract routine holds it, returns it and calls
 * FinishStrike. The release fixes currentTarget, targetPosition and strikeLook_ for the trip, and
 * the steps up to FinishStrike rely on them, so a new aim must wait until the limb is ready again.
 */
#include "game/attacks/KickController.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/attacks/HitFeedback.hpp"
#include "game/attacks/ReachSteps.hpp"
#include "game/attacks/StrikeLimb.hpp"
#include "game/effects/ParticleEffectManager.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"

#include <cmath>

namespace game {

namespace {

// The way home is a quarter faster than the strike: a strike speed of 20 returns at 25.
constexpr float kReturnSpeedFactor = 1.25f;
// Written to fullbodyCount just before the death check, replacing whatever count earlier hits had
// left.
constexpr int kStrikeCount = 100;

} // namespace

void KickController::Reflect(engine::TypeBuilder<KickController>& t) {
    t.Field("moveSpeed", &KickController::moveSpeed);
    t.Field("kickForce", &KickController::kickForce);
    t.Field("maxRange", &KickController::maxRange);
    t.Field("targetLayer", &KickController::targetLayer);
    t.Field("selectedObject", &KickController::selectedObject);
    t.Field("footObject", &KickController::footObject);
    t.Field("mainCamera", &KickController::mainCamera);
    t.Field("hitImpact", &KickController::hitImpact);
    t.Field("hitImpactParticles", &KickController::hitImpactParticles);
    t.Field("distaceToHit", &KickController::distaceToHit);
    t.Field("_ForceApplytoRagDoll", &KickController::_ForceApplytoRagDoll);
    t.Field("missFlightTime", &KickController::missFlightTime);
    t.Method("SetTargetPosition", &KickController::SetTargetPosition);
    t.Method("UpdateTargetPosition", &KickController::UpdateTargetPosition);
    t.Method("MoveKickTowardsTarget", &KickController::MoveKickTowardsTarget);
    t.Method("HandleNonEnemyTags", &KickController::HandleNonEnemyTags);
    t.Method("RetractHandAndFoot", &KickController::RetractHandAndFoot);
    t.Method("DisableAnimators", &KickController::DisableAnimators);
}

// --- lifecycle ----------------------------------------------------------------------------------

void KickController::Awake() {
    if (!Instance) Instance = this;
    // A world position, not a local one: the limb returns to this point even if its parent has
    // moved since.
    if (footObject) originalKickPos = footObject->position();
}

void KickController::OnDisable() {
    // An idle limb is already home, so only a strike or a return in progress is cut short.
    if (isReady()) return;
    // Nothing drives a trip while the controller is off: left alone, the limb would hang where it
    // was and resume the old strike when the mode comes back.
    StopRoutine(retract_);
    // Stopping the routine alone would leave the flags set and the limb away from home. This does
    // what the routine's last step would have done.
    FinishStrike();
}

void KickController::OnDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void KickController::Start() {
    if (!AttackHost::InMode(world(), GameMode::Kicking)) return;
    engine::Log::Info("Start");
    if (footObject) footObject->gameObject().SetActive(true);
    selectedObject = footObject;
    originalPosition = originalKickPos;
    // This replaces the maxRange set in the scene. OriginalRange gets the same value because
    // FinishStrike copies it back after each trip.
    maxRange = 300;
    OriginalRange = 300;
    if (selectedObject) originalEulerAngles = selectedObject->eulerAngles();
    if (!mainCamera) mainCamera = engine::Camera::main(world());
    // The camera set in the scene comes first, then the main camera, then one on this object. With
    // none of them, Aim only logs a warning.
    if (!mainCamera) mainCamera = GetComponent<engine::Camera>();
    isKicking = false;
    // The strike's effects wait switched off in the scene's pools, so a kick makes no objects.
    if (ParticleEffectManager* pools = ParticleEffectManager::Instance.get()) {
        if (hitImpact) pools->WarmEffect(*hitImpact, kPooledEffectCopies);
        for (const auto& effect : hitImpactParticles)
            if (effect) pools->WarmEffect(*effect, kPooledEffectCopies);
    }
}

void KickController::ShowEffect(const engine::GameObject& effect, engine::Vec3 at) {
    // Without a pool manager the effect is created anew, so the hit is still shown.
    if (ParticleEffectManager* pools = ParticleEffectManager::Instance.get())
        pools->ShowEffect(effect, at, effect.transform().rotation());
    else world().Instantiate(effect, at, effect.transform().rotation());
}

// --- every frame ---------------------------------------------------------------------------------

void KickController::Update() {
    if (!AttackHost::Acting(world(), GameMode::Kicking)) return;

    switch (AskOfPointer(world(), isReady())) {
    case PointerAsk::Release: SetTargetPosition(); break;
    case PointerAsk::Hold: UpdateTargetPosition(); break;
    case PointerAsk::Nothing: break;
    }
    // A release handled above has just set isKicking, so the limb takes its first step in the same
    // frame.
    if (isKicking) MoveKickTowardsTarget();
}

// During a strike and its return this is the look captured at the release, so exchanging the
// foot's model midway does not change the speed, force or arrival distance of the running trip.
// When idle, the foot is searched afresh on each call.
StrikeLimb* KickController::look() const {
    if (isKicking || isRetracting) return strikeLook_.get();
    return footObject ? footObject->gameObject().GetComponentInChildren<StrikeLimb>() : nullptr;
}

// Here and in the two getters below, the StrikeLimb's own number wins; the controller's field
// counts only when no look is found.
float KickController::strikeSpeed() const {
    const StrikeLimb* l = look();
    return l ? l->moveSpeed : moveSpeed;
}

float KickController::strikeForce() const {
    const StrikeLimb* l = look();
    return l ? l->kickForce : kickForce;
}

float KickController::arrivalDistance() const {
    const StrikeLimb* l = look();
    return l ? l->distaceToHit : distaceToHit;
}

void KickController::Aim() {
    if (!mainCamera) {
        engine::Log::Warning("KickController: no camera to aim with");
        return;
    }
    const engine::Ray ray = mainCamera->ScreenPointToRay(world().System<engine::InputSystem>().mousePosition());
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(world(), ray, hit, maxRange, targetLayer)) {
        currentTarget = hit.transform;
        targetPosition = hit.point;
    } else {
        currentTarget = nullptr;
        // A miss still needs somewhere to travel: with a range of 300 this is the point 300 units
        // along the ray.
        targetPosition = ray.GetPoint(maxRange);
    }
}

void KickController::SetTargetPosition() {
    if (!selectedObject) return; // no limb: nothing can travel
    Aim();
    // This must come before isKicking is set. Afterwards look() would return strikeLook_ itself,
    // which the previous FinishStrike left null, and the strike would run without its look.
    strikeLook_ = look();
    aimedAtNothing_ = !currentTarget;
    flightTime_ = 0;
    isKicking = true;
    if (strikeLook_) strikeLook_->Strike();
}

void KickController::UpdateTargetPosition() {
    Aim();
    // Holding only turns the limb towards the aim; its position stays the same until the release.
    if (selectedObject) selectedObject->LookAt(targetPosition);
    if (StrikeLimb* l = look()) l->Aim(true);
}

// --- travel and arrival --------------------------------------------------------------------------

void KickController::MoveKickTowardsTarget() {
    if (!selectedObject) {
        isKicking = false;
        return;
    }
    // Kept before the limb moves, because Shove takes the direction of its push from this point.
    // After the step the limb may already be at the target, leaving little or no direction.
    strikeFrom_ = selectedObject->position();
    const engine::Vec3 aimed = targetPosition;
    const float dt = world().time().deltaTime;
    // MoveTowards stops at the aimed point instead of passing it, so a long frame cannot jump over
    // the arrival. At speed 20 and a frame of 0.02 s, the step is 0.4 units.
    const engine::Vec3 next = engine::Vec3::MoveTowards(strikeFrom_, aimed, strikeSpeed() * dt);
    selectedObject->SetPosition(next);
    flightTime_ += dt;
    // Far enough for a miss: it swishes where it is, as on arriving at nothing.
    const bool gaveUp = aimedAtNothing_ && !currentTarget && flightTime_ >= missFlightTime;
    // On giving up, the limb's own position is passed as the target. The distance is then 0, which
    // counts as arrived for any positive arrival distance, and the null currentTarget leads to the
    // miss branch.
    HandleKickMovement(
        next, gaveUp ? next : aimed, arrivalDistance(), [this] { StartRetract(); }, false);
}

void KickController::HandleKickMovement(engine::Vec3 currentPos, engine::Vec3 targetPos, float /*distanceToHit*/,
                                        const std::function<void()>& retractAction, bool debugMode) {
    // The content's arrival distance decides, whatever the caller passes.
    const bool arrived = engine::Vec3::Distance(currentPos, targetPos) < arrivalDistance();
    if (!arrived) return;

    if (!currentTarget) {
        PlaySound("SwishSound", 0.7f, debugMode);
        if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayMissSound();
        retractAction();
        return;
    }

    if (hitImpact) ShowEffect(*hitImpact, targetPos);
    if (!hitImpactParticles.empty()) {
        const int pick = engine::Random::Global().Range(0, static_cast<int>(hitImpactParticles.size()));
        // The pick can land on an empty slot, in which case only hitImpact is shown.
        if (const auto& effect = hitImpactParticles[pick]) ShowEffect(*effect, targetPos);
    }

    if (auto* body = currentTarget->gameObject().GetComponent<engine::Rigidbody>())
        HandleRigidbodyTarget(body, currentPos, targetPos, debugMode);
    else HandleNonEnemyTags(debugMode);
    // The retract has to start after every arrival, hit or miss: it clears isKicking, and without
    // that the next frame would arrive again and strike a second time.
    retractAction();
}

void KickController::HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 /*currentPos*/, engine::Vec3 targetPos,
                                           bool debugMode) {
    if (!targetRb) {
        engine::Log::Error("targetRb is null! Cannot apply force.");
        return;
    }
    if (!currentTarget) {
        engine::Log::Error("currentTarget is null! Cannot process target.");
        return;
    }
    // The ray hits a single limb, so the character is looked for upwards through its parents. A
    // Rigidbody with no character above it is treated as a loose prop: it reacts like one and is
    // pushed as well.
    characterscript* character = currentTarget->gameObject().GetComponentInParent<characterscript>();
    if (!character) {
        HandleNonEnemyTags(debugMode);
        Shove(targetRb);
        return;
    }

    PlaySound("HitImpact_Target", 1.0f, debugMode);
    const StrikeLimb* striker = look();
    // The limb's own strike sound is tried first. The general kick sound plays only when there is
    // no look or PlayStrikeSound returns false.
    if (!striker || !striker->PlayStrikeSound())
        if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayKickSound();
    ShowHit(world(), *currentTarget, targetPos, {.dust = false}); // the kick's own dust is out already
    // The flash, the impact mark and the shake above have been shown for a dead body too; the
    // push, the death check and the head turns are what it is spared.
    if (character->IsDead) return;                                // a body already dead gets the sound only

    character->fullbodyCount = kStrikeCount;
    CheckDead(character);
    Shove(targetRb);

    if (AttackHost* session = AttackHost::Of(world())) {
        CopyLiving(*session, lookers_); // the head turns must not see the list change
        for (const auto& other : lookers_) {
            if (!other) continue;
            engine::Log::Info(other->gameObject().name, " looks at the kick");
            other->LookTowardsTheTarget(currentTarget.get());
        }
        // The list is a member reused between kicks, so it is emptied to avoid holding references
        // to characters until the next one.
        lookers_.clear();
        session->ResetLook();
    }
    engine::Log::Info("Successfully Hitted The Targeted Enemy ::: ", character->gameObject().name);
    // Listeners are called last, after the head turns, and also when there is no session.
    character->OnEnemyDeadTask.Invoke();
}

// Serves both props without a Rigidbody and those with one but no character. The checks are
// independent, so a breakable barrel both breaks and explodes.
void KickController::HandleNonEnemyTags(bool debugMode) {
    PlaySound("SwishSound", 0.7f, debugMode);
    if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayMissSound();
    if (!currentTarget) return;
    engine::GameObject& prop = currentTarget->gameObject();
    if (auto* breakable = prop.GetComponent<BreakableObjectHandler>()) breakable->BreakObject();
    if (auto* handler = prop.GetComponent<EffectingObjectsHandler>()) handler->OnHitBullet();
    if (prop.CompareTag("Barrel"))
        if (auto* charge = prop.GetComponent<ExplosiveBarrel>()) charge->Explode();
}

void KickController::Shove(engine::Rigidbody* body) const {
    if (!body || !currentTarget) return;
    engine::Vec3 d = currentTarget->position() - strikeFrom_;
    // A distance below 0.00001 counts as no direction, since normalising it would divide by almost
    // zero; no push is given then. Otherwise only the direction matters: from (0, 1, 0) to a
    // target at (0, 1, 4) it is (0, 0, 1), and a force of 50 gives an impulse of (0, 0, 50).
    d = d.Length() < 0.00001f ? engine::Vec3{} : d.Normalized();
    const float force = strikeForce();
    if (d == engine::Vec3{} || force == 0) return;
    body->AddForce(d * force, engine::ForceMode::Impulse);
}

void KickController::CheckDead(characterscript* charscript) {
    if (!charscript) return;
    // This force goes with the death itself and is separate from the impulse that Shove adds
    // afterwards.
    charscript->CheckDead(CharacterDeath::Impact(_ForceApplytoRagDoll));
}

// --- hold and return -----------------------------------------------------------------------------

void KickController::StartRetract() { retract_ = StartRoutine(RetractKickObject()); }

engine::Routine KickController::RetractKickObject() {
    // Both flags change with no wait between them, so look() keeps returning the captured look and
    // Update stops driving the limb before the hold begins.
    isKicking = false;
    isRetracting = true;
    // The hold is counted in real time, so slowed game time does not lengthen it.
    co_await engine::Wait::RealSeconds(hold_time.seconds);
    while (StepHome(selectedObject.get(), originalPosition, kReturnSpeedFactor * strikeSpeed() * world().time().deltaTime))
        co_await engine::Wait::NextFrame();
    FinishStrike();
}

// The common end of a trip, whether the limb came home or OnDisable cut it short. Position and
// rotation are set outright, so small errors do not add up over many kicks.
void KickController::FinishStrike() {
    maxRange = OriginalRange;
    if (selectedObject) {
        selectedObject->SetPosition(originalPosition);
        selectedObject->SetEulerAngles(originalEulerAngles);
    }
    currentTarget = nullptr;
    // Home is called while the reference still exists; once it is dropped, look() searches the
    // foot again and may find a different model.
    if (strikeLook_) strikeLook_->Home();
    strikeLook_ = nullptr;
    isKicking = false;
    isRetracting = false;
}

// --- diagnostics and scene bindings --------------------------------------------------------------

void KickController::PlaySound(std::string_view soundName, float volume, bool debugMode) {
    LogSoundCue(soundName, volume, debugMode);
}

void KickController::RetractHandAndFoot() {
    if (!selectedObject) return;
    isKicking = false;
    selectedObject->SetEulerAngles(originalEulerAngles);
}

void KickController::DisableAnimators(engine::Transform* target) { DisableAnimatorsBelow(target); }

} // namespace game
