#pragma once
// The player's controls and the gun arsenal of the guns mode.
//
// Every frame with exactly one finger on the screen it moves the on-screen pointer to the
// finger, casts a ray from the main camera through it and turns the gun pivot toward the hit.
// It equips one gun object at a time (its animator, its extra damage), cycles to the next
// unlocked gun, and marks the equipped and the unlocked guns on the store cards. IsGameOver
// switches the controls off for every attack controller.

#include "game/modes/IGameBehaviour.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <vector>

namespace engine {
class Animator;
class GameObject;
class Image;
class RectTransform;
class Transform;
} // namespace engine

namespace game {

class GunTrigger;

class PlayerController final : public engine::Component, public IGameBehaviour {
public:
    // --- designer fields, in content order -----------------------------------------------------
    engine::Ref<engine::Transform> CurrentGun;     // the equipped gun object
    engine::Ref<engine::Transform> Pivot;          // parent of the guns, turned to the aim point
    engine::Ref<GunTrigger> gunSprint;             // the gun controller
    engine::Ref<engine::RectTransform> pointer_2D; // the on-screen aim pointer
    engine::Vec3 PivotStartpos;                    // the pivot's rest pose (local)
    engine::Quat PivotStartRot;
    engine::LayerMask layermask = engine::LayerMask::Everything(); // what the aim ray can hit
    engine::Ref<engine::Animator> gunAnimator;                     // the equipped gun's, or none
    bool IsGameOver = false;                                       // controls off: no controller reacts to touches
    engine::Ref<engine::Transform> InitialLookAt;                  // what the pivot faces when a gun is prepared
    std::vector<engine::Ref<engine::GameObject>> Guns;             // one per GunType value, indexed by it
    std::vector<engine::Ref<engine::Image>> StoreBuyCards;         // per GunType: "equipped" marker, may be empty
    std::vector<engine::Ref<engine::Image>> AdGetButton;           // per GunType: rewarded-video button, may be empty
    engine::Ref<engine::GameObject> shotGunMuzzle, machineGunMuzzle, AKMGunMuzzle, BazukaMuzzle;

    // Extra damage of the equipped gun, read by hit detection.
    static inline int GunPowerToHit = 0;
    static constexpr int MaxGunIndex = 5; // the regular guns

    static void Reflect(engine::TypeBuilder<PlayerController>& t);

    // Over "CurrentGun" and "UnlockedGuns".
    static int CurrentSelectedGun();
    static void SetCurrentSelectedGun(int gun);
    static int UnlockedGuns();
    static void SetUnlockedGuns(int count);

    void PrepareGun();
    // Hides the crosshair (object and image); the guns mode's PrepareGun shows it again.
    void HidePointer();
    void CycleGun(int index);
    // -1: the next unlocked gun after the current one (the pistol ends every cycle); any other
    // value: that gun. Controls come back 0.5 s later.
    void NextGun(int rewardIndex);
    void StartGame() override { IsGameOver = false; }
    void EnableControls(bool status) override;

    engine::Vec3 mouseWorldPosition() const { return mousePositionInWorld; }
    static int currentGunIndexValue() { return currentGunIndex; }
    static void ResetStatics() {
        currentGunIndex = 0;
        GunPowerToHit = 0;
    }

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    int GunCount() const; // Guns' length in the special-gun modes, else MaxGunIndex
    void PivotToRest();
    void PointerToOrigin();

    engine::Vec3 mousePositionInWorld;
    bool onceforGamePlaybtns = true;
    static inline int currentGunIndex = 0;
};

} // namespace game
