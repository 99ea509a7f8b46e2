/*
 * Turns a single touch into aim and keeps one gun object equipped. Update moves the pointer to the
 * finger, casts a ray through it and turns Pivot to the hit. PrepareGun and NextGun pick an index
 * and pass it to CycleGun, which swaps the gun objects, stores the choice and sets the damage
 * bonus. The current index and GunPowerToHit are static, so they outlive the component. NextGun
 * raises IsGameOver and a delayed StartGame clears it, which pauses aiming while guns change.
 */
#include "game/modes/PlayerController.hpp"

#include "game/modes/GunTrigger.hpp"
#include "game/modes/ModesHost.hpp"
#include "game/progress/After.hpp"
#include "game/progress/GameTypes.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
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

#include <algorithm>

namespace game {

namespace {
constexpr float kCursorMoveThreshold = 25.0f; // pixels the pointer moves before the gun counts it as moved

template <class T>
void ShowObjectOf(const engine::Ref<T>& c, bool on) {
    if (c) c->gameObject().SetActive(on);
}
// Null for an index outside the list as well as for an empty slot, so a gun index can be tried on
// a shorter card list. The result points into the list itself and holds only until the list
// changes.
template <class T>
const engine::Ref<T>* At(const std::vector<engine::Ref<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) return nullptr;
    return &list[index];
}
} // namespace

// The quoted names are independent of the C++ identifiers; whatever refers to a member by name
// depends on these strings staying as they are.
void PlayerController::Reflect(engine::TypeBuilder<PlayerController>& t) {
    t.Field("CurrentGun", &PlayerController::CurrentGun);
    t.Field("Pivot", &PlayerController::Pivot);
    t.Field("gunSprint", &PlayerController::gunSprint);
    t.Field("pointer_2D", &PlayerController::pointer_2D);
    t.Field("PivotStartpos", &PlayerController::PivotStartpos);
    t.Field("PivotStartRot", &PlayerController::PivotStartRot);
    t.Field("layermask", &PlayerController::layermask);
    t.Field("gunAnimator", &PlayerController::gunAnimator);
    t.Field("IsGameOver", &PlayerController::IsGameOver);
    t.Field("InitialLookAt", &PlayerController::InitialLookAt);
    t.Field("Guns", &PlayerController::Guns);
    t.Field("StoreBuyCards", &PlayerController::StoreBuyCards);
    t.Field("AdGetButton", &PlayerController::AdGetButton);
    t.Field("shotGunMuzzle", &PlayerController::shotGunMuzzle);
    t.Field("machineGunMuzzle", &PlayerController::machineGunMuzzle);
    t.Field("AKMGunMuzzle", &PlayerController::AKMGunMuzzle);
    t.Field("BazukaMuzzle", &PlayerController::BazukaMuzzle);
    t.Method("PrepareGun", &PlayerController::PrepareGun);
    t.Method("CycleGun", &PlayerController::CycleGun);
    t.Method("NextGun", &PlayerController::NextGun);
    t.Method("StartGame", &PlayerController::StartGame);
    t.Method("EnableControls", &PlayerController::EnableControls);
}

// An absent key reads as 0, which is GunType::Pistol, so an empty store starts with the pistol.
int PlayerController::CurrentSelectedGun() { return Prefs::GetInt(keys::CurrentGun, 0); }
void PlayerController::SetCurrentSelectedGun(int gun) { Prefs::SetInt(keys::CurrentGun, gun); }
int PlayerController::UnlockedGuns() { return Prefs::GetInt(keys::UnlockedGuns, 0); }
void PlayerController::SetUnlockedGuns(int count) { Prefs::SetInt(keys::UnlockedGuns, count); }

// Despite its name MaxGunIndex serves as a count, one past the last regular gun. Without a linked
// session the regular five apply.
int PlayerController::GunCount() const {
    const ModesHost* session = ModesHost::Of(world());
    return session && session->SpecialGunsOn() ? static_cast<int>(Guns.size()) : MaxGunIndex;
}

// Undoes the rotation that LookAt leaves behind. The pose is local, so it holds wherever the
// pivot's parent stands.
void PlayerController::PivotToRest() {
    if (!Pivot) return;
    Pivot->SetLocalPosition(PivotStartpos);
    Pivot->SetLocalRotation(PivotStartRot);
}

void PlayerController::PointerToOrigin() {
    if (pointer_2D) pointer_2D->transform().SetLocalPosition({});
}

// --- aim ---------------------------------------------------------------------------------------

void PlayerController::Start() { PrepareGun(); }

void PlayerController::Update() {
    // Cleared ahead of the early returns, so the flag drops each frame even with the controls off
    // or no finger down.
    if (gunSprint) gunSprint->signal = false;
    // Must be read before the pointer moves, because the distance test at the end compares against
    // it. Without a pointer both positions are equal and the distance is 0.
    const engine::Vec3 pointerBefore = pointer_2D ? pointer_2D->transform().position() : engine::Vec3{};

    auto& input = world().System<engine::InputSystem>();
    if (IsGameOver || input.touchCount() != 1) return;

    if (ModesHost* session = ModesHost::Of(world())) session->HideGamePlayButtons();

    const engine::Touch& touch = input.GetTouch(0);
    // Touch pixels are used directly as the pointer's position, which is why the movement
    // threshold can be given in pixels.
    if (pointer_2D) pointer_2D->transform().SetPosition({touch.position.x, touch.position.y, 0});

    engine::Camera* camera = engine::Camera::main(world());
    if (!camera) return;
    engine::RaycastHit hit;
    // A ray that hits nothing keeps the previous aim point and pivot rotation.
    if (!engine::Physics::Raycast(world(), camera->ScreenPointToRay(touch.position), hit, engine::Physics::kInfinity, layermask))
        return;
    mousePositionInWorld = hit.point;
    if (Pivot) Pivot->LookAt(hit.point);
    const engine::Vec3 pointerNow = pointer_2D ? pointer_2D->transform().position() : pointerBefore;
    // A move from (100, 200) to (115, 220) is exactly 25 pixels and counts. The flag is only
    // raised here, never lowered.
    if (gunSprint && engine::Vec3::Distance(pointerNow, pointerBefore) >= kCursorMoveThreshold) gunSprint->IsCurserMoved = true;
}

// --- the arsenal -------------------------------------------------------------------------------

void PlayerController::PrepareGun() {
    // Start calls this whatever the mode, so outside the guns mode, or with no session, the stored
    // and equipped gun stay untouched.
    const ModesHost* session = ModesHost::Of(world());
    if (!session || session->CurrentMode() != GameMode::Guns) return;
    ShowObjectOf(pointer_2D, true);
    currentGunIndex = CurrentSelectedGun();
    PivotToRest();
    if (Pivot && InitialLookAt) Pivot->LookAt(*InitialLookAt);
    CycleGun(currentGunIndex);
    // HidePointer switches off both the object and its image, so activating the object alone would
    // leave the crosshair invisible.
    if (pointer_2D)
        if (auto* image = pointer_2D->gameObject().GetComponent<engine::Image>()) image->SetEnabled(true);
    PointerToOrigin();
}

void PlayerController::CycleGun(int index) {
    const int count = GunCount();
    // Covers the whole list rather than the first `count` entries, so a special gun is switched
    // off even when only the regular ones are counted.
    for (const auto& gun : Guns)
        if (gun) gun->SetActive(false);
    for (const auto& marker : StoreBuyCards) ShowObjectOf(marker, false);
    // A gun that is already unlocked no longer needs its rewarded-video button.
    for (int j = 0; j < count; ++j)
        if (Prefs::GetInt(keys::UnclockGun(j), 0) == 1)
            if (auto* button = At(AdGetButton, j)) ShowObjectOf(*button, false);
    if (auto* marker = At(StoreBuyCards, index)) ShowObjectOf(*marker, true);

    // Has to come before the clamp: a count of 0 would give it the range 0 to -1, which std::clamp
    // does not allow.
    if (count <= 0) {
        engine::Log::Error("PlayerController: no gun objects to equip");
        return;
    }
    // A stored index of 6 with a count of 5 becomes 4, the bazooka, and that corrected value is
    // what gets stored below.
    index = std::clamp(index, 0, count - 1);

    const auto* gun = At(Guns, index);
    CurrentGun = gun ? &(*gun)->transform() : nullptr;
    SetCurrentSelectedGun(index);
    if (gun) (*gun)->SetActive(true);
    PivotToRest();
    PointerToOrigin();

    // Guns not named here add no extra damage; the value is overwritten on each change, so no
    // bonus carries over from the previous gun.
    switch (static_cast<GunType>(index)) {
    case GunType::Pump: GunPowerToHit = 2; break;
    case GunType::MachineGun: GunPowerToHit = 3; break;
    case GunType::AKm: GunPowerToHit = 2; break;
    default: GunPowerToHit = 0; break;
    }

    // Emptied first so that a gun without an animator cannot keep the previous gun's. The cannon's
    // animator is looked up on its first child and enabled; other guns are expected to carry
    // theirs on the gun object itself.
    gunAnimator = nullptr;
    if (gun && static_cast<GunType>(index) == GunType::Cannon) {
        engine::Transform& cannon = (*gun)->transform();
        if (cannon.childCount() > 0)
            if (auto* animator = cannon.GetChild(0)->gameObject().GetComponent<engine::Animator>()) {
                animator->SetEnabled(true);
                gunAnimator = animator;
                engine::Log::Info("Got Gun Animator");
            }
    } else if (gun) {
        gunAnimator = (*gun)->GetComponent<engine::Animator>();
    }
    if (!gunAnimator) engine::Log::Info("Animator Not Found");
}

void PlayerController::NextGun(int rewardIndex) {
    IsGameOver = true;
    if (gunSprint) gunSprint->ResetData();
    if (rewardIndex != -1) {
        currentGunIndex = rewardIndex;
    } else {
        const ModesHost* session = ModesHost::Of(world());
        if (session && session->SpecialGunsOn()) engine::Log::Info("Special Guns");
        const int count = GunCount();
        if (currentGunIndex == count) {
            currentGunIndex = 0;
        } else {
            // Takes the first unlocked gun above the current one, or 0 if there is none. With only
            // gun 3 unlocked, index 1 leads to 3 and the next call leads back to 0, which needs no
            // unlock key.
            int next = 0;
            for (int j = currentGunIndex + 1; j < count; ++j)
                if (Prefs::GetInt(keys::UnclockGun(j), 0) == 1) {
                    next = j;
                    break;
                }
            currentGunIndex = next;
        }
    }
    CycleGun(currentGunIndex);
    // The wait runs in game time, so a time scale of 0 keeps the controls off until time moves
    // again.
    StartRoutine(After(0.5f, *this, &PlayerController::StartGame));
}

// Switching off takes effect at once, while switching on waits 0.15 game seconds. In the guns mode
// the pressed state is dropped before that wait.
void PlayerController::EnableControls(bool status) {
    if (!status) {
        IsGameOver = true;
        return;
    }
    const ModesHost* session = ModesHost::Of(world());
    if (gunSprint && session && session->CurrentMode() == GameMode::Guns) gunSprint->isPressed = false;
    StartRoutine(After(0.15f, *this, &PlayerController::StartGame));
}

// The pointer is reached through a reference, so it is hidden explicitly when this component is
// disabled.
void PlayerController::OnDisable() { HidePointer(); }

void PlayerController::HidePointer() {
    if (!pointer_2D) return;
    pointer_2D->gameObject().SetActive(false);
    if (auto* image = pointer_2D->gameObject().GetComponent<engine::Image>()) image->SetEnabled(false);
}

} // namespace game
