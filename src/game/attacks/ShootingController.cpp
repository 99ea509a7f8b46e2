/*
 * Runs the web weapon: a held pointer aims, sends the web tip outward and grabs, and a release
 * pulls the target and brings the web home. Update turns the pointer into aiming, throwing and the
 * pull, while FixedUpdate does the grabbing in the physics step. The pull is settled in the same
 * Update call as the release, and the return then runs over several frames as a routine. Both
 * sides share currentTarget, targetPosition and the isWebbing and isWebRetracting flags.
 */
#include "game/attacks/ShootingController.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/attacks/CurveLastPoints.hpp"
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
#include "platform/ui/UiSystem.hpp"

namespace game {

namespace {

// Multiplies moveSpeed for the trip home: a moveSpeed of 20 returns at 100 units per second.
constexpr float kRetractSpeedFactor = 5;
// ThrowWeb sets this animator parameter and the retract clears it, so the name must match the one
// in the animator.
constexpr const char* kThrowBool = "webThrowAnimatorBool";

bool WebActive(const engine::World& world) { return AttackHost::Acting(world, GameMode::Webing) != nullptr; }

} // namespace

void ShootingController::Reflect(engine::TypeBuilder<ShootingController>& t) {
    t.Field("CanShoot", &ShootingController::CanShoot);
    t.Field<engine::Ref<engine::Camera>>("mainCamera", &ShootingController::mainCamera);
    t.Field("moveSpeed", &ShootingController::moveSpeed);
    t.Field<float>("maxRange", &ShootingController::maxRange);
    t.Field("WebForce", &ShootingController::WebForce);
    t.Field<engine::LayerMask>("targetLayer", &ShootingController::targetLayer);
    t.Field("webTop", &ShootingController::webTop);
    t.Field("handObject", &ShootingController::handObject);
    t.Field("webThrow", &ShootingController::webThrow);
    t.Field("webImpact", &ShootingController::webImpact);
    t.Field("ground", &ShootingController::ground);
    t.Field("CanvasSafePredictor", &ShootingController::CanvasSafePredictor);
    t.Field("curve", &ShootingController::curve);
    t.Method("EnableControls", &ShootingController::EnableControls);
    t.Method("delayEnable", &ShootingController::delayEnable);
    t.Method("DetectFrontObject", &ShootingController::DetectFrontObject);
}

// --- lifecycle ----------------------------------------------------------------------------------

void ShootingController::Start() {
    // Nothing below runs when the scene starts in another mode, including the choice of
    // selectedObject and the camera lookup.
    if (!AttackHost::InMode(world(), GameMode::Webing)) return;
    // Rest positions are kept in local space because the retract puts them back with
    // SetLocalPosition, wherever the hand has moved since.
    if (engine::Transform* tip = webTip()) originalWebPos = tip->localPosition();
    selectedObject = handObject;
    if (webTop) originalWebTopPos = webTop->localPosition();
    if (!mainCamera) mainCamera = engine::Camera::main(world());
    DetectFrontObject();
}

void ShootingController::OnDisable() {
    // A mode switch takes the web back to the hand.
    if (gameObject().activeInHierarchy()) StartRetract();
}

// Gates aiming, throwing and grabbing. A retract under way still finishes, since the routine does
// not read CanShoot.
void ShootingController::EnableControls(bool status) {
    CanShoot = status;
    engine::Log::Error("Controller Enabled :: ", status ? "True" : "False");
}

void ShootingController::DetectFrontObject() { GrabCycle::DetectFrontObject(transform(), ground); }

// The tip is looked up afresh on each call and can be null, so callers must check it.
engine::Transform* ShootingController::webTip() const { return handObject ? handObject->GetChild(0) : nullptr; }

// --- every frame ---------------------------------------------------------------------------------

void ShootingController::Update() {
    if (!WebActive(world())) return;
    if (PointerOwnedByUi(world())) return;
    auto& input = world().System<engine::InputSystem>();
    if (input.touchCount() > 0 && CanvasSafePredictor) {
        const engine::Vec2 at = input.GetTouch(0).position;
        CanvasSafePredictor->transform().SetPosition({at.x, at.y, 0});
    }
    // Tested after the predictor has moved, so the predictor keeps following the finger while
    // shooting is off.
    if (!CanShoot) return;

    switch (AskOfPointer(world(), isReady())) {
    case PointerAsk::Release: SetWebPosition_Web(); break;
    case PointerAsk::Hold:
        // Set again on each held frame; the end of the retract clears it.
        if (curve) curve->canThrow = true;
        UpdateTargetPosition_Web();
        ThrowWeb();
        break;
    case PointerAsk::Nothing: break;
    }
    // A release handled just above can raise isWebbing, so the pull happens in the same frame. The
    // grab is released before the pull, and clearing the flag makes this block run once per
    // release.
    if (isWebbing) {
        ReleaseGrab(kReleaseRange);
        MoveKickTowardsTarget_Web();
        isWebbing = false;
    }
}

void ShootingController::SetWebPosition_Web() { AimOnRelease(world(), isWebbing); }

void ShootingController::UpdateTargetPosition_Web() { AimWhileHeld(world(), selectedObject.get()); }

void ShootingController::ThrowWeb() {
    // ThrowWeb runs on each held frame, but this latch starts the animation and the sound once per
    // throw. The retract opens it again.
    if (!webThrowAnimatorBool) {
        webThrowAnimatorBool = true;
        if (webThrow) webThrow->SetBool(kThrowBool, true);
        if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayWebThrowSound();
    }
    // The tip moves at most moveSpeed x deltaTime and never past the target: at speed 20 and a
    // 0.02 second frame, 0.4 units.
    if (engine::Transform* tip = webTip())
        tip->SetPosition(engine::Vec3::MoveTowards(tip->position(), targetPosition, moveSpeed * world().time().deltaTime));
}

// --- every physics step ----------------------------------------------------------------------------

void ShootingController::FixedUpdate() {
    // The same readiness test as in Update, so no grab starts while the web is busy.
    if (!CanShoot || !isReady()) return;
    if (!world().System<engine::InputSystem>().GetMouseButton(0)) return;
    Grab(transform(), GrabRules::Web());
}

// --- the pull ------------------------------------------------------------------------------------------

void ShootingController::MoveKickTowardsTarget_Web() {
    // The pull is measured from the hand, which Start stores in selectedObject, or from this
    // object when none is set.
    const engine::Vec3 from = selectedObject ? selectedObject->position() : transform().position();
    if (currentTarget) {
        engine::Log::Info("Target detected: ", currentTarget->gameObject().name);
        if (webImpact) world().Instantiate(*webImpact, targetPosition, webImpact->transform().rotation());
        if (auto* body = currentTarget->gameObject().GetComponent<engine::Rigidbody>()) {
            engine::Log::Info("Rigidbody found on currentTarget.");
            HandleRigidbodyTarget(body, from);
        }
    }
    // Reached with or without a target, so a release at nothing also brings the web home.
    StartRetract();
}

void ShootingController::HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 currentPos) {
    if (!PullTargetPresent(targetRb)) return;
    characterscript* character = CharacterOf(currentTarget.get());
    // The struck object is either a loose prop or part of a character. A prop tagged Chair or
    // Pickable is made non-kinematic first, because forces do not move a kinematic body.
    if (!character) {
        engine::Log::Info("Handling non-enemy tags.");
        engine::GameObject& prop = currentTarget->gameObject();
        if (prop.CompareTag("Chair") || prop.CompareTag("Pickable")) {
            if (auto* body = prop.GetComponent<engine::Rigidbody>()) body->SetIsKinematic(false);
        }
    } else if (character->fullbodyCount <= kBeforeThrowMaxCount) {
        // A character whose fullbodyCount is above the limit skips this preparation but still
        // takes the pull below.
        engine::Log::Info("Calling BeforeDeadForWeb on character.");
        character->BeforeDeadForWeb();
        engine::Log::Info("Calling OnCharacterDead on character.");
    }
    engine::Log::Info("Calculating kick direction and applying force.");
    engine::Log::Info("Applying webbing force.");
    PullCharacter(*targetRb, currentPos, WebForce);
}

// --- the retract ---------------------------------------------------------------------------------------

void ShootingController::StartRetract() {
    // Stopping the earlier routine first keeps two retracts from moving the same tip; the new one
    // goes on from where the tip is.
    StopRoutine(retract_);
    retract_ = StartRoutine(RetractKickObject_Web());
}

// Hides the web pieces, steps the tip home over as many frames as it needs, then restores the rest
// pose and shows them again. isWebRetracting stays true throughout, and the target is dropped only
// at the end.
engine::Routine ShootingController::RetractKickObject_Web() {
    isWebbing = false;
    isWebRetracting = true;
    engine::Transform* tip = webTip();
    if (tip) tip->gameObject().SetActive(false);
    if (webTop) webTop->gameObject().SetActive(false);
    webThrowAnimatorBool = false;
    if (webThrow) webThrow->SetBool(kThrowBool, false);

    // The rest position is compared as a world point: the hidden tip only takes a while.
    while (StepHome(tip, originalWebPos, kRetractSpeedFactor * moveSpeed * world().time().deltaTime)) {
        co_await engine::Wait::NextFrame();
        // The tip is fetched again after each wait, since the hierarchy may have changed during
        // the frame; a null tip ends the loop.
        tip = webTip();
    }
    // The loop may stop just short of its goal, so the exact local rest position is set here.
    if (tip) tip->SetLocalPosition(originalWebPos);
    if (selectedObject) selectedObject->SetEulerAngles({0, 0, 0});
    if (webTop) {
        webTop->SetLocalPosition(originalWebTopPos);
        webTop->gameObject().SetActive(true); // the end piece comes back with the tip
    }
    currentTarget = nullptr;
    isWebRetracting = false;
    if (curve) curve->canThrow = false;
    if (tip) tip->gameObject().SetActive(true);
    // Each completed retract puts the range back to kRange, replacing any value set in the scene.
    maxRange = kRange;
}

} // namespace game
