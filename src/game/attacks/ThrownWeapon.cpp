/*
 * Aims and throws for two weapon modes with one controller, then takes the hand's line back. A
 * held pointer makes Update aim, turn the hand and launch once; a release makes it aim again and
 * start the retract in the same call. Aim leaves its result in currentTarget and targetPosition,
 * which the steps after it read. Awake has to record the line's rest scale before the first
 * stretch, because the retract is given that scale.
 */
#include "game/attacks/ThrownWeapon.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/attacks/Bullet.hpp"
#include "game/attacks/HandLineRetract.hpp"
#include "game/attacks/KnifeController.hpp"
#include "game/attacks/ReachSteps.hpp"
#include "game/attacks/ShurikenController.hpp"

#include "game/effects/SoundsManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace game {

namespace {


// With no session this is false: a missing session does not count as controls switched off.
bool ControlsOff(const engine::World& world) {
    const AttackHost* session = AttackHost::Of(world);
    return session && !session->ControlsOn();
}

} // namespace

// The members belong to the base, so &T::moveSpeed is a pointer to a member of ThrownWeapon.
// Naming the field type lets it convert to a member pointer of T, which template deduction would
// not do. The body can stay in this .cpp because both Reflect functions that instantiate it are
// here.
template <class T>
void ThrownWeapon::ReflectThrown(engine::TypeBuilder<T>& t) {
    t.template Field<float>("moveSpeed", &T::moveSpeed);
    t.template Field<float>("maxRange", &T::maxRange);
    t.template Field<engine::Ref<engine::Transform>>("_spawnPoint", &T::_spawnPoint);
    t.template Field<float>("_knifeSpeed", &T::_knifeSpeed);
    t.template Field<engine::LayerMask>("targetLayer", &T::targetLayer);
    t.template Field<engine::Ref<engine::Transform>>("KnifeObject", &T::KnifeObject);
    t.template Field<engine::Ref<engine::Animator>>("hunterThrow", &T::hunterThrow);
    t.template Field<engine::Ref<engine::GameObject>>("hunterLoop", &T::hunterLoop);
    t.template Field<engine::Ref<engine::Camera>>("mainCamera", &T::mainCamera);
    t.template Field<engine::Ref<engine::Image>>("Blocker", &T::Blocker);
    t.template Field<engine::Ref<Bullet>>("KnifePrefab", &T::KnifePrefab);
}

void KnifeController::Reflect(engine::TypeBuilder<KnifeController>& t) { ReflectThrown(t); }
void ShurikenController::Reflect(engine::TypeBuilder<ShurikenController>& t) { ReflectThrown(t); }

bool ThrownWeapon::InMode() const { return AttackHost::InMode(world(), mode_) != nullptr; }

engine::Transform* ThrownWeapon::aimLine() const { return KnifeObject ? KnifeObject->GetChild(0) : nullptr; }

// --- lifecycle ----------------------------------------------------------------------------------

void ThrownWeapon::Awake() {
    if (engine::Transform* line = aimLine()) {
        originalHunterPos = line->localPosition();
        restLineScale_ = line->localScale();
    }
}

void ThrownWeapon::Start() {
    if (!InMode()) return;
    engine::Log::Info("Start");
    if (KnifeObject) KnifeObject->gameObject().SetActive(true);
    selectedObject = KnifeObject;
    originalPosition = originalHunterPos;
    originalEulerAngles = {0, 0, 0};
    if (!mainCamera) mainCamera = engine::Camera::main(world());
    isHunting = false;
    hunterThrowAnimatorBool = false;
}

void ThrownWeapon::OnDisable() {
    if (gameObject().activeInHierarchy()) StartRetract();
}

// --- every frame ---------------------------------------------------------------------------------

void ThrownWeapon::Update() {
    if (IsMouseOverImage(Blocker.get())) return;
    if (!InMode() || ControlsOff(world())) return;
    switch (AskOfPointer(world(), isReady())) {
    case PointerAsk::Release: SetWebPosition_Web(); break;
    case PointerAsk::Hold:
        // Order matters: this turns the spawn point, and the launch inside ThrowHunter takes its
        // direction from there. Swapped, the projectile would leave along the previous aim.
        UpdateTargetPosition_Web();
        ThrowHunter();
        break;
    case PointerAsk::Nothing: break;
    }
    // A release handled above has just set isHunting, so it is resolved in the same call and the
    // flag is down again before the next frame.
    if (isHunting) {
        MoveSelectedObjTowardsTarget_Hunter();
        isHunting = false;
    }
}

// A hit stores the struck transform and point. A miss clears the target and takes the ray's end,
// so with maxRange 30 a touch on empty sky still aims 30 units out. Without a camera the previous
// target and point stay, and the callers go on with them.
void ThrownWeapon::Aim() {
    if (!mainCamera) {
        engine::Log::Warning("no camera to aim the throw with");
        return;
    }
    const engine::Ray ray = mainCamera->ScreenPointToRay(world().System<engine::InputSystem>().mousePosition());
    engine::RaycastHit hit;
    if (!grabbing && engine::Physics::Raycast(world(), ray, hit, maxRange, targetLayer)) {
        currentTarget = hit.transform;
        targetPosition = hit.point;
        return;
    }
    currentTarget = nullptr;
    targetPosition = ray.GetPoint(maxRange);
}

// Launches nothing, since that belongs to the held phase; this fresh aim decides whether
// HandleWebMovement sees a target or a miss.
void ThrownWeapon::SetWebPosition_Web() {
    Aim();
    if (currentTarget && _spawnPoint) _spawnPoint->LookAt(targetPosition);
    isHunting = true;
}

void ThrownWeapon::UpdateTargetPosition_Web() {
    Aim();
    if (selectedObject) selectedObject->LookAt(targetPosition);
    if (_spawnPoint) _spawnPoint->LookAt(targetPosition);
}

void ThrownWeapon::ThrowHunter() {
    // While the flag stays set, later held frames skip the launch and just stretch the line to the
    // new aim.
    if (!hunterThrowAnimatorBool) {
        hunterThrowAnimatorBool = true;
        if (hunterThrow) hunterThrow->SetBool(kHandThrowBool, true);
        if (hunterLoop) hunterLoop->SetActive(false);
        Launch();
        PlaySound("HunterThrow", 0.7f, false);
        if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayKnifeThrowSound();
    }
    engine::Transform* line = aimLine();
    if (!line || !selectedObject) return;
    StretchLine(*line, selectedObject->position(), targetPosition);
}

void ThrownWeapon::Launch() {
    // Counted before the check below, so thrown() includes throws that had no template or spawn
    // point.
    ++thrown_;
    if (!KnifePrefab || !_spawnPoint) {
        engine::Log::Warning(gameObject().name, ": nothing to throw (no projectile template or spawn point)");
        return;
    }
    engine::GameObject* copy = world().Instantiate(KnifePrefab->gameObject(), _spawnPoint->position(), _spawnPoint->rotation());
    // The forward vector has length 1, so a _knifeSpeed of 12 hands Init a vector of length 12.
    if (Bullet* blade = copy ? copy->GetComponent<Bullet>() : nullptr) blade->Init(_spawnPoint->forward() * _knifeSpeed);
}

// --- every physics step ----------------------------------------------------------------------------

void ThrownWeapon::FixedUpdate() {
    if (!InMode() || !isReady()) return;
    if (!world().System<engine::InputSystem>().GetMouseButton(0)) return;
    engine::Log::Info("Grabbing Object Condition met");
}

// --- release -------------------------------------------------------------------------------------------

void ThrownWeapon::MoveSelectedObjTowardsTarget_Hunter() { HandleWebMovement(); }

void ThrownWeapon::HandleWebMovement() {
    if (!currentTarget) PlaySound("SwishSound", 0.7f, false);
    StartRetract();
}

// --- the retract ---------------------------------------------------------------------------------------

void ThrownWeapon::StartRetract() {
    // A retract still running is stopped first, so that two routines never move the same line at
    // once.
    StopRoutine(retract_);
    retract_ = StartRoutine(RetractKickObject_Hunter());
}

engine::Routine ThrownWeapon::RetractKickObject_Hunter() {
    return RetractHandLine(*this, &ThrownWeapon::aimLine, restLineScale_);
}

// --- diagnostics ---------------------------------------------------------------------------------

void ThrownWeapon::PlaySound(const std::string& soundName, float volume, bool debugMode) {
    LogSoundCue(soundName, volume, debugMode);
}

// A missing image or rectangle counts as not over, so without a Blocker no touch is ignored. With
// x 100 and width 50, a pointer at 100 is inside and one at 150 is outside.
bool ThrownWeapon::IsMouseOverImage(engine::Image* image) const {
    if (!image) return false;
    auto* rect = image->gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::Rect r = rect->screenRect();
    const engine::Vec2 p = world().System<engine::InputSystem>().mousePosition();
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

} // namespace game
