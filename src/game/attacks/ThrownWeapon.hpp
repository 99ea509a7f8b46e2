#pragma once
// The thrown weapons, the knife and the shuriken, on the main camera: the same controller in two
// modes (KnifeController.hpp, ShurikenController.hpp). While the pointer is held the hand turns to the
// point under it and its aim line stretches there; at the first frame of a touch a projectile
// leaves the hand's spawn point toward that point, and the projectile's hit detector does the
// damage. Lifting the finger only takes the hand's aim line back.
//
//   Ready --held--> Aiming (one throw per touch) --release--> Resolving (isHunting, one frame)
//         --> Retracting (isHunterRetracting) --> Ready
//
// Touches inside the Blocker image (the HUD's buttons) are not the weapon's.

#include "game/progress/GameTypes.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <string>

namespace engine {
class Animator;
class Camera;
class GameObject;
class Image;
class Transform;
} // namespace engine

namespace game {

class Bullet;

class ThrownWeapon : public engine::Component {
public:
    // --- designer fields ------------------------------------------------------------------------
    float moveSpeed = 20;                       // the aim line returns at 5 x this
    float maxRange = 30;                        // the aim ray's length
    engine::Ref<engine::Transform> _spawnPoint; // where projectiles start and which way they fly
    float _knifeSpeed = 12;                     // the launch speed
    engine::LayerMask targetLayer;
    engine::Ref<engine::Transform> KnifeObject; // the hand; its first child is the aim line
    engine::Ref<engine::Animator> hunterThrow;  // bool "hunterThrowAnimatorBool"
    engine::Ref<engine::GameObject> hunterLoop; // the weapon in the hand while no throw is on
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Image> Blocker; // touches inside it are ignored
    engine::Ref<Bullet> KnifePrefab;    // the projectile template

    // --- runtime --------------------------------------------------------------------------------
    engine::Ref<engine::Transform> selectedObject; // the hand that aims
    engine::Ref<engine::Transform> currentTarget;
    engine::Vec3 originalPosition;    // rest local position of the aim line
    engine::Vec3 originalEulerAngles; // rest world rotation of the hand
    engine::Vec3 targetPosition;
    bool isHunting = false;
    bool isHunterRetracting = false;
    bool hunterThrowAnimatorBool = false;
    bool grabbing = false;          // never set: a thrown weapon holds nothing
    engine::Vec3 originalHunterPos; // the aim line's local position when the controller woke

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    void SetWebPosition_Web();                  // release: the aim; the spawn point turns to a hit
    void UpdateTargetPosition_Web();            // held: the aim; the hand and the spawn point turn to it
    void ThrowHunter();                         // held: the throw once per touch, the aim line stretched
    void MoveSelectedObjTowardsTarget_Hunter(); // release: the resolution
    void HandleWebMovement();
    engine::Routine RetractKickObject_Hunter();
    // A sound cue's name, for diagnostics only: it plays nothing.
    void PlaySound(const std::string& soundName, float volume, bool debugMode);
    // The pointer lies inside the image's screen rectangle (left and bottom edges in, right and
    // top out).
    bool IsMouseOverImage(engine::Image* image) const;

    engine::Transform* aimLine() const;
    bool isReady() const { return !isHunting && !isHunterRetracting; }
    int thrown() const { return thrown_; }

protected:
    explicit ThrownWeapon(GameMode mode) : mode_(mode) {}

    template <class T>
    static void ReflectThrown(engine::TypeBuilder<T>& t);

private:
    bool InMode() const;
    void Aim();
    void Launch();
    void StartRetract();

    GameMode mode_;
    int thrown_ = 0;
    engine::Vec3 restLineScale_{1, 1, 1};
    engine::RoutineHandle retract_;
};

} // namespace game
