/*
 * Turns pointer input into whip throws: a held pointer aims and stretches the line every frame
 * while the physics step grabs, and a release is resolved within the same Update and followed by a
 * retract. The flags isHunting and isHunterRetracting gate both loops through isReady, so aiming
 * and grabbing wait until the retract routine has cleared them. Awake has to record the line's
 * rest position and scale before Start begins the first retract, because each retract puts those
 * values back.
 */
#include "game/attacks/HunterController.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/attacks/HandLineRetract.hpp"
#include "game/attacks/ReachSteps.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace game {

namespace {


bool InMode(const engine::World& world) { return AttackHost::InMode(world, GameMode::Hunter) != nullptr; }
bool Acting(const engine::World& world) { return AttackHost::Acting(world, GameMode::Hunter) != nullptr; }

} // namespace

void HunterController::Reflect(engine::TypeBuilder<HunterController>& t) {
    t.Field("moveSpeed", &HunterController::moveSpeed);
    t.Field<float>("maxRange", &HunterController::maxRange);
    t.Field("HunterForce", &HunterController::HunterForce);
    t.Field<engine::LayerMask>("targetLayer", &HunterController::targetLayer);
    t.Field("ground2", &HunterController::ground2);
    t.Field("hunterObject", &HunterController::hunterObject);
    t.Field("hunterThrow", &HunterController::hunterThrow);
    t.Field("hunterLoop", &HunterController::hunterLoop);
    t.Field<engine::Ref<engine::Camera>>("mainCamera", &HunterController::mainCamera);
    t.Field("hunterImpact", &HunterController::hunterImpact);
    t.Method("RetractHandAndFoot", &HunterController::RetractHandAndFoot);
    t.Method("DisableAnimators", &HunterController::DisableAnimators);
    t.Method("DetectFrontObject", &HunterController::DetectFrontObject);
}

// --- lifecycle ----------------------------------------------------------------------------------

void HunterController::Awake() {
    if (!Instance) Instance = this;
    // The rest pose is taken before any throw can stretch the line. Start copies the position to
    // originalPosition, and the retract restores both position and scale.
    if (engine::Transform* line = whipLine()) {
        originalHunterPos = line->localPosition();
        restLineScale_ = line->localScale();
    }
}

void HunterController::OnDestroy() {
    // Only the registered controller clears the reference, so destroying a second one leaves the
    // first in place.
    if (Instance.get() == this) Instance = nullptr;
}

void HunterController::Start() {
    if (!InMode(world())) return;
    engine::Log::Info("Start");
    if (hunterObject) hunterObject->gameObject().SetActive(true);
    selectedObject = hunterObject;
    originalPosition = originalHunterPos;
    if (engine::Transform* line = whipLine()) {
        line->gameObject().SetActive(false);
        line->SetLocalPosition(originalPosition);
    }
    // The hand's rest is world rotation zero, not the rotation it was given in the scene.
    originalEulerAngles = {0, 0, 0};
    if (!mainCamera) mainCamera = engine::Camera::main(world());
    isHunting = false;
    hunterThrowAnimatorBool = false;
    // Each retract writes this value back to maxRange, so a range changed during play lasts only
    // until the next retract.
    OriginalRange = maxRange;
    DetectFrontObject();
    StartRetract(); // the whip's idle state
}

void HunterController::OnDisable() {
    // With only the component switched off, the object is still active and the retract can bring
    // the whip home. When the object itself is inactive, no routine is started.
    if (gameObject().activeInHierarchy()) StartRetract();
}

void HunterController::DetectFrontObject() { GrabCycle::DetectFrontObject(transform(), ground2); }

engine::Transform* HunterController::whipLine() const { return hunterObject ? hunterObject->GetChild(0) : nullptr; }

// --- every frame ---------------------------------------------------------------------------------

void HunterController::Update() {
    if (!Acting(world())) return;
    switch (AskOfPointer(world(), isReady())) {
    case PointerAsk::Release: SetWebPosition_Web(); break;
    case PointerAsk::Hold:
        UpdateTargetPosition_Web();
        ThrowHunter();
        break;
    case PointerAsk::Nothing: break;
    }
    // The release aimed in the switch above is resolved in this same frame. The grab is let go
    // before the yank, and isHunting is cleared here so that one release gives one yank, whenever
    // the retract routine first runs.
    if (isHunting) {
        ReleaseGrab(kReleaseRange);
        MoveSelectedObjTowardsTarget_Hunter();
        isHunting = false;
    }
}

void HunterController::SetWebPosition_Web() { AimOnRelease(world(), isHunting); }

void HunterController::UpdateTargetPosition_Web() { AimWhileHeld(world(), selectedObject.get()); }

void HunterController::ThrowHunter() {
    // This method runs on every held frame. The flag limits the pose, the hiding of the idle whip
    // and the sound to once per throw, and the retract clears it for the next one.
    if (!hunterThrowAnimatorBool) {
        hunterThrowAnimatorBool = true;
        if (hunterThrow) hunterThrow->SetBool(kHandThrowBool, true);
        if (hunterLoop) hunterLoop->SetActive(false);
        PlaySound("HunterThrow", 0.7f, false);
        if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayWhipThrowSound();
    }
    engine::Transform* line = whipLine();
    if (!line || !selectedObject) return;
    // Outside the block above because the aim moves while the pointer is held, so the line has to
    // be stretched again each frame.
    line->gameObject().SetActive(true);
    StretchLine(*line, selectedObject->position(), targetPosition);
}

// --- every physics step ----------------------------------------------------------------------------

void HunterController::FixedUpdate() {
    if (!InMode(world()) || !isReady()) return;
    // isReady is also true while the whip rests, so the button itself must be checked; otherwise
    // an idle whip would grab whatever was last aimed at.
    if (!world().System<engine::InputSystem>().GetMouseButton(0)) return;
    GrabObjectHunter();
}

void HunterController::GrabObjectHunter() {
    const GrabStep step = Grab(transform(), GrabRules::Whip());
    if (step == GrabStep::NoTarget || step == GrabStep::PropHit) return;
    engine::Log::Info("Grabbing Object Condition met");
}

// --- release -------------------------------------------------------------------------------------------

void HunterController::MoveSelectedObjTowardsTarget_Hunter() {
    HandleWebMovement(selectedObject ? selectedObject->position() : transform().position());
}

void HunterController::HandleWebMovement(engine::Vec3 currentPos) {
    if (currentTarget) {
        // The crack of the whip where it lands.
        if (hunterImpact) world().Instantiate(*hunterImpact, targetPosition, hunterImpact->transform().rotation());
        // Only a target with a Rigidbody on its own object can be yanked; others get the impact
        // effect and the sound cue.
        if (auto* body = currentTarget->gameObject().GetComponent<engine::Rigidbody>()) HandleRigidbodyTarget(body, currentPos);
        else PlaySound("HitImpact_Normal", 0.4f, false);
    } else {
        PlaySound("SwishSound", 0.7f, false);
    }
    // Hit and miss both end here. It has to follow the pull, because the retract clears
    // currentTarget.
    StartRetract();
}

void HunterController::HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 currentPos) {
    if (!PullTargetPresent(targetRb)) return;
    characterscript* character = CharacterOf(currentTarget.get());
    // The character's preparation comes before the pull and is skipped once fullbodyCount exceeds
    // kBeforeThrowMaxCount. The pull itself follows in either case, also when no character was
    // found.
    if (character && character->fullbodyCount <= kBeforeThrowMaxCount) character->BeforeDeadForWeb();
    PullCharacter(*targetRb, currentPos, HunterForce);
}

// --- the retract ---------------------------------------------------------------------------------------

void HunterController::StartRetract() {
    // A retract still under way is stopped first, so that two routines do not move the same line.
    StopRoutine(retract_);
    retract_ = StartRoutine(RetractKickObject_Hunter());
}

engine::Routine HunterController::RetractKickObject_Hunter() {
    // This is a plain function, not a coroutine: the range is restored at the moment of the call,
    // and the routine it returns does the rest over the following frames.
    maxRange = OriginalRange;
    return RetractHandLine(*this, &HunterController::whipLine, restLineScale_);
}

// --- diagnostics and scene bindings --------------------------------------------------------------

void HunterController::PlaySound(const std::string& soundName, float volume, bool debugMode) {
    LogSoundCue(soundName, volume, debugMode);
}

void HunterController::RetractHandAndFoot() {
    if (!selectedObject) return;
    // The rest pose is set at once, without a routine. The line is moved only in hunter mode; the
    // idle whip, the flag and the hand's rotation are reset in any mode.
    if (InMode(world())) {
        if (engine::Transform* line = whipLine()) line->SetLocalPosition(originalPosition);
    }
    if (hunterLoop) hunterLoop->SetActive(true);
    isHunterRetracting = false;
    selectedObject->SetEulerAngles(originalEulerAngles);
}

void HunterController::DisableAnimators(engine::Transform* target) { DisableAnimatorsBelow(target); }

bool HunterController::AreImagesOverlapping(engine::Image* image1, engine::Image* image2) {
    if (!image1 || !image2) return false;
    auto* r1 = image1->gameObject().GetComponent<engine::RectTransform>();
    auto* r2 = image2->gameObject().GetComponent<engine::RectTransform>();
    if (!r1 || !r2) return false;
    const engine::Rect a = r1->screenRect(), b = r2->screenRect();
    // The comparisons are strict, so rectangles that only touch do not overlap: if a spans x 0 to
    // 10 and b starts at x 10, the test 10 > 10 fails and the result is false.
    return a.x < b.x + b.width && a.x + a.width > b.x && a.y < b.y + b.height && a.y + a.height > b.y;
}

} // namespace game
