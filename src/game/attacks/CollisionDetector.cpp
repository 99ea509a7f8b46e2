/*
 * Turns a projectile's contact into damage, feedback and possibly a death of the struck character.
 * ResolveHit runs the steps in a fixed order: the ragdoll reaction, at most one tag branch, the
 * delayed cleanup, then the kill check. The steps share hitPoint_, storeParent and charscript, and
 * charscript stays set from one contact to the next. Damage is kept in the character's own
 * counters and so adds up over several projectiles, while the projectile holds its thresholds and
 * isDead. Both the branches and the kill check register deaths through RegisterDeath.
 */
#include "game/attacks/CollisionDetector.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/attacks/Bullet.hpp"
#include "game/attacks/CannonBall.hpp"
#include "game/attacks/HitFeedback.hpp"
#include "game/attacks/ProjectileImpact.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/ragdoll/Tagtype.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

namespace {

const engine::Vec3 kForward{0, 0, 1};
const engine::Vec3 kUp{0, 1, 0};
const engine::Vec3 kDown{0, -1, 0};

constexpr int kTutorialSteps = 4;    // tutorial steps that projectile hits advance
constexpr int kHeadShotTutorial = 5; // a head shot takes the tutorial here
constexpr int kHitReactionLayer = 2;
constexpr float kHitAnimChange = 0.5f;
constexpr float kCleanUpDelay = 0.5f;
constexpr float kLeftArmPush = 20;
constexpr float kLegPushForward = 10;
constexpr float kLegPushDown = 2;
constexpr float kMuscleImpact = 10;
constexpr float kPinCutFactor = 0.5f;
constexpr float kPinCutSeconds = 0.2f;

// Muscles by the bone table.
constexpr int kLeftCalf = 2, kLeftFoot = 3, kRightCalf = 5, kRightFoot = 6;
constexpr int kLeftUpperArm = 9, kLeftForearm = 10, kRightForearm = 13, kRightHand = 14;

int StoredTutorial() { return Prefs::GetInt(keys::Tutorial, 0); }

bool Tagged(const engine::GameObject& o, Tagtype tag) { return o.CompareTag(TagName(tag)); }

engine::Rigidbody* BodyOf(engine::Transform& part) { return part.gameObject().GetComponent<engine::Rigidbody>(); }

} // namespace

void CollisionDetector::Reflect(engine::TypeBuilder<CollisionDetector>& t) {
    t.Field("_ForceApplytoRagDoll", &CollisionDetector::_ForceApplytoRagDoll);
    // Invoke in ResolveHit asks for "delayDestory" by this string, so the spelling has to stay the
    // same in both places.
    t.Method("CheckDead", &CollisionDetector::CheckDead)
        .Method("delayDestory", &CollisionDetector::delayDestory)
        .Method("ApplyImpactForceToMuscle", &CollisionDetector::ApplyImpactForceToMuscle);
}

void CollisionDetector::Awake() {
    if (Prefs::GetInt(keys::LevelNum, 0) > kLateLevels) healthCount = kLateHealthCount;
}

int CollisionDetector::gunPower() const { return PlayerController::GunPowerToHit; }

void CollisionDetector::OnCollisionEnter(const engine::Collision& collision) { ResolveHit(collision); }

void CollisionDetector::ResolveHit(const engine::Collision& collision) {
    // A contact without a transform or an object ends here, before the cleanup is scheduled, so it
    // leaves the projectile in flight.
    if (!collision.transform || !collision.gameObject) return;
    engine::Transform& struck = *collision.transform;
    engine::Log::Info(collision.gameObject->name);
    // With no contact points the struck part's own position stands in, so ShowHit still has a
    // place to show the hit.
    hitPoint_ = collision.contacts.empty() ? struck.position() : collision.contacts.front().point;

    // Any hit on a ragdoll: heavy projectiles raise its damage, and every living ragdoll looks.
    const int enemyLayer = engine::LayerTable::Global().NameToLayer("Enemy");
    // This runs before the tag branches because it may raise the damage to 8, which the branch's
    // threshold test must already see. The layer is read from the struck transform, but the
    // character is looked up from the collider's object.
    if (collision.collider && struck.gameObject().layer() == enemyLayer)
        if (auto* c0 = collision.collider->gameObject().GetComponentInParent<characterscript>())
            ReactAsRagdollHit(*c0, collision.collider->transform());

    const engine::GameObject& tagged = struck.gameObject();
    // The first matching tag wins, so a contact counts for one limb at most. Forearm and hand
    // share an arm's branch, as knee and foot share a leg's.
    if (Tagged(tagged, Tagtype::leftforearm) || Tagged(tagged, Tagtype::lefthand)) LimbHit(Limb::LeftArm, struck);
    else if (Tagged(tagged, Tagtype::rightforearm) || Tagged(tagged, Tagtype::righthand)) LimbHit(Limb::RightArm, struck);
    else if (Tagged(tagged, Tagtype::rightknee) || Tagged(tagged, Tagtype::rightfoot)) LimbHit(Limb::RightLeg, struck);
    else if (Tagged(tagged, Tagtype::leftknee) || Tagged(tagged, Tagtype::leftfoot)) LimbHit(Limb::LeftLeg, struck);
    else if (Tagged(tagged, Tagtype::stomach)) LimbHit(Limb::Stomach, struck);
    else if (Tagged(tagged, Tagtype::head)) HeadHit(struck);
    else if (Tagged(tagged, Tagtype::wall)) {
        HitFlash();
        DestroyProjectile();
    }

    // This test is outside the chain above, since none of those branches handles "Finish". An
    // ordinary bullet has nothing to do here and is left to the cleanup.
    if (tagged.CompareTag("Finish"))
        if (Bullet* bullet = GetComponent<Bullet>(); bullet && bullet->isRocket) SetOffExplosive(gameObject());

    // When no branch removed the projectile and charscript is empty, this call is what takes it
    // away.
    Invoke("delayDestory", kCleanUpDelay);
    if (charscript) CheckDead();
}

void CollisionDetector::ReactAsRagdollHit(characterscript& struck, engine::Transform& part) {
    if (Bullet* bullet = GetComponent<Bullet>()) {
        if (bullet->isRocket) {
            SetOffExplosive(gameObject());
            // The damage is set, not added to, so a character at 2 and one at 5 both stand at 8
            // afterwards.
            struck.fullbodyCount = kHeavyProjectileCount;
        }
    } else if (GetComponent<CannonBall>()) {
        struck.fullbodyCount = kHeavyProjectileCount;
    }

    // The damage above is applied even without a session; only the looking depends on one.
    AttackHost* session = AttackHost::Of(world());
    if (!session) return;
    for (const auto& other : LivingCopy(*session)) { // a copy: the turns must not see the list change
        if (!other) continue;
        engine::Log::Info(other->gameObject().name, " looks at the hit");
        other->LookTowardsTheTarget(&part);
    }
    session->ResetLook();
}

// --- the branches -------------------------------------------------------------------------------

void CollisionDetector::LimbHit(Limb limb, engine::Transform& part) {
    characterscript* c = part.gameObject().GetComponentInParent<characterscript>();
    if (limb == Limb::LeftLeg) {
        TutorialStep();
        CameraShake();
        HitFlash();
    } else {
        TutorialStep();
        HitFlash();
        CameraShake();
    }
    ShowHit(world(), part, hitPoint_, {.shake = false}); // the shake above is the hit's one
    storeParent = &part;
    // The feedback has been shown by now, but there are no counters to change, so charscript keeps
    // its earlier value and the projectile is just removed.
    if (!c) {
        engine::Log::Warning("CollisionDetector: '", part.gameObject().name, "' belongs to no character");
        DestroyProjectile();
        return;
    }

    // Each branch tests for the kill before it raises its own limb counter, so a reset made by
    // that death does not wipe out the current hit.
    switch (limb) {
    case Limb::LeftArm:
        charscript = c;
        Drop(*c);
        HitReaction(*c);
        if (c->countLefthand == 1) {
            LimpArm(part, kLeftUpperArm, kLeftForearm);
            if (engine::Rigidbody* rb = BodyOf(part)) rb->AddForce(kForward * kLeftArmPush, engine::ForceMode::Impulse);
        }
        KillThreshold(*c, kLeftHandCount | kFullBodyCount);
        c->countLefthand += 1;
        break;
    case Limb::RightArm:
        charscript = c;
        Drop(*c);
        // The count is read before this hit is added. Starting from 0, the first hit sees 0, the
        // second sees 1 and makes the arm limp, and the third sees 2 and leaves the weights alone.
        if (c->countRighthand == 1) LimpArm(part, kRightForearm, kRightHand);
        HitReaction(*c);
        KillThreshold(*c, kRightHandCount | kFullBodyCount);
        c->countRighthand += 1;
        break;
    case Limb::RightLeg:
        // LegPush has to come first: it stores the character's rig in muscleRig, and LegImpact's
        // pushes return early without one.
        LegPush(part, *c);
        LegImpact(*c, kRightCalf, kRightFoot, true);
        if (c->fullbodyCount >= kHitReactionCount - gunPower()) {
            engine::Log::Info("Five Hits");
            HitReaction(*c);
        }
        KillThreshold(*c, kRightLegCount | kFullBodyCount);
        c->countRightleg += 1;
        break;
    case Limb::LeftLeg:
        LegPush(part, *c);
        LegImpact(*c, kLeftCalf, kLeftFoot, false);
        HitReaction(*c);
        KillThreshold(*c, kLeftLegCount | kFullBodyCount);
        c->countleftleg += 1;
        break;
    case Limb::Stomach:
        charscript = c;
        HitReaction(*c);
        KillThreshold(*c, kFullBodyCount);
        break;
    }
    // This is the first of the hit's two points, added after the threshold test; CheckDead adds
    // the second.
    c->fullbodyCount += 1;
    DestroyProjectile();
}

void CollisionDetector::HeadHit(engine::Transform& part) {
    HitFlash();
    // A head shot jumps over the remaining steps: a stored 2 becomes 5 at once, and the session is
    // advanced one time.
    if (StoredTutorial() <= kTutorialSteps) {
        Prefs::SetInt(keys::Tutorial, kHeadShotTutorial);
        if (AttackHost* session = AttackHost::Of(world())) session->AdvanceTutorial();
    }
    CameraShake();
    ShowHit(world(), part, hitPoint_, {.shake = false});
    storeParent = &part;
    if (characterscript* c = part.gameObject().GetComponentInParent<characterscript>()) {
        charscript = c;
        // No counter is reset here. As charscript is now set, CheckDead still runs at the end of
        // this contact and sees the damage as it stands.
        RegisterDeath(*c, CharacterDeath::Impact(_ForceApplytoRagDoll, kHeadShotMuscleWeight).Resetting(kNoCounters));
    }
    DestroyProjectile();
}

// --- shared steps -------------------------------------------------------------------------------

void CollisionDetector::TutorialStep() const {
    if (StoredTutorial() > kTutorialSteps) return;
    if (AttackHost* session = AttackHost::Of(world())) session->AdvanceTutorial();
}

void CollisionDetector::HitFlash() const {
    if (AttackHost* session = AttackHost::Of(world())) session->FlashHit();
}

void CollisionDetector::CameraShake() const {
    if (AttackHost* session = AttackHost::Of(world())) session->ShakeCamera();
}

void CollisionDetector::HitReaction(characterscript& c) const {
    // The damage is read before this hit's own point is added. With gun power 1 the reaction
    // starts at damage 3, since 4 - 1 = 3.
    if (c.fullbodyCount < kHitReactionCount - gunPower() || !c.anim) return;
    c.anim->SetTrigger("hit");
    c.anim->SetLayerWeight(kHitReactionLayer, 1);
    // LegImpact sets leghit and writes its own animChange before the leg branches call this, so
    // the test keeps that value from being overwritten.
    if (!c.leghit) c.anim->SetFloat("animChange", kHitAnimChange);
}

void CollisionDetector::Drop(characterscript& c) const {
    if (!c.objecttoDrop) return;
    engine::GameObject& item = *c.objecttoDrop;
    item.transform().SetParent(nullptr, true);
    // Every arm hit drops it again; it gets its collider and body once.
    if (!item.GetComponent<engine::BoxCollider>()) item.AddComponent<engine::BoxCollider>();
    engine::Rigidbody* rb = item.GetComponent<engine::Rigidbody>();
    if (!rb) rb = &item.AddComponent<engine::Rigidbody>();
    // The push is outside the one-time setup, so an item that has already been dropped is thrown
    // up again by a later arm hit.
    rb->AddForce(kUp * _ForceApplytoRagDoll, engine::ForceMode::Impulse);
}

void CollisionDetector::LimpArm(engine::Transform& part, int a, int b) const {
    // The rig is looked up from the struck part because muscleRig is set by leg hits and may be
    // empty, or belong to another character, on an arm hit.
    auto* rig = part.gameObject().GetComponentInParent<engine::MuscleRig>();
    if (!rig) return;
    rig->SetMuscleWeights(a, 0.035f, 0.003f, 0);
    rig->SetMuscleWeights(b, 0, 1, 1);
}

void CollisionDetector::LegPush(engine::Transform& part, characterscript& c) {
    if (engine::Rigidbody* rb = BodyOf(part)) {
        rb->AddForce(kForward * kLegPushForward, engine::ForceMode::Impulse);
        rb->AddForce(kDown * kLegPushDown, engine::ForceMode::Impulse);
    }
    charscript = &c;
    muscleRig = c.MuscleRig;
}

void CollisionDetector::LegImpact(characterscript& c, int a, int b, bool right) {
    if (right) engine::Log::Info("RightLeg");
    AttackHost* session = AttackHost::Of(world());
    // The ramp is started before its value is read for animChange below. Without a session
    // animChange gets 0.
    if (session) session->StartLegRamp();
    c.leghit = true;
    ApplyImpactForceToMuscle(a);
    ApplyImpactForceToMuscle(b);
    if (c.anim) c.anim->SetFloat("animChange", session ? session->LegRampValue() : 0.0f);
}

void CollisionDetector::ApplyImpactForceToMuscle(int muscleIndex) {
    engine::MuscleRig* rig = muscleRig.get();
    // The index is tested at both ends here because this method is also registered by name and can
    // be called from outside the leg branches.
    if (!rig || muscleIndex < 0 || muscleIndex >= rig->muscleCount()) return;
    const engine::Muscle& m = rig->muscles[static_cast<size_t>(muscleIndex)];
    if (m.joint && m.rigidbody) m.rigidbody->AddForce(kForward * kMuscleImpact, engine::ForceMode::Impulse);
    // The pin cut starts even if the muscle lacks a joint or a body; in that case only the push is
    // left out.
    rig->StartRoutine(ReduceMusclePinWeightTemporarily(rig, muscleIndex));
}

engine::Routine ReduceMusclePinWeightTemporarily(engine::Ref<engine::MuscleRig> rig, int muscleIndex) {
    if (!rig || muscleIndex >= rig->muscleCount()) co_return;
    const float pin = rig->muscles[static_cast<size_t>(muscleIndex)].props.pinWeight;
    // A pin weight of 0.8 drops to 0.4 for the wait and then returns to the saved 0.8.
    rig->muscles[static_cast<size_t>(muscleIndex)].props.pinWeight = pin * kPinCutFactor;
    co_await engine::Wait::Seconds(kPinCutSeconds);
    // The rig may have gone or lost muscles during the wait, so both tests are repeated and the
    // muscle is indexed afresh instead of being held by reference.
    if (!rig || muscleIndex >= rig->muscleCount()) co_return;
    rig->muscles[static_cast<size_t>(muscleIndex)].props.pinWeight = pin;
}

// --- deaths -------------------------------------------------------------------------------------

void CollisionDetector::KillThreshold(characterscript& c, unsigned counters) {
    // The test sees the damage from before this hit. With healthCount 6 and gun power 0, three
    // limb hits bring a fresh character to 6, and the fourth kills here. With gun power 2 the
    // limit is 4, so the third hit kills.
    if (c.fullbodyCount >= healthCount - gunPower())
        RegisterDeath(c, CharacterDeath::Impact(_ForceApplytoRagDoll).Resetting(counters));
}

void CollisionDetector::RegisterDeath(characterscript& c, CharacterDeath death) {
    // The state is read before OnCharacterDead, which may change it. The old isDead goes into the
    // registration, so this projectile's first kill is passed on with false and a later one with
    // true. A rocket's head shot shows both: HeadHit registers the death, then CheckDead registers
    // it again because the damage of 8 was kept. Hitting a character that is already dead leaves
    // isDead as it was.
    const bool wasDead = c.IsDead;
    RagDollRb = c.Ragdoll_Rb;
    c.OnCharacterDead(death.SuppressFeedback(isDead));
    if (!wasDead) isDead = true;
}

void CollisionDetector::CheckDead() {
    characterscript* c = charscript.get();
    if (!c) return;
    // This limit moves with neither healthCount nor gun power. With healthCount 10 and gun power
    // 0, a cannon ball's 8 stays below the limb threshold, becomes 9 in the branch and kills here.
    if (c->fullbodyCount > 5) {
        RegisterDeath(*c, CharacterDeath::Impact(_ForceApplytoRagDoll).Resetting(kFullBodyCount | kLeftHandCount));
    }
    c->countLefthand += 1;
    c->fullbodyCount += 1;
    DestroyProjectile();
}

void CollisionDetector::delayDestory() {
    // A projectile that is already inactive is left alone, so a rocket does not go off again from
    // here.
    if (!gameObject().activeInHierarchy()) return;
    if (Bullet* bullet = GetComponent<Bullet>(); bullet && bullet->isRocket) SetOffExplosive(gameObject());
    DestroyProjectile();
}

// One contact can reach this more than once, and callers go on using the component afterwards.
// That works because the removal waits for the end of the frame.
void CollisionDetector::DestroyProjectile() { world().Destroy(&gameObject()); }

} // namespace game
