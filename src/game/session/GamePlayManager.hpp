#pragma once
// The session of the gameplay scene: the registry of the ragdolls still alive in the current
// level, the level completion when it runs empty, the mode switch that puts up one weapon rig
// and its controller, the feedback of every death, the leg-hit ramp, and the scene references
// the attacks and ragdolls share. One per gameplay scene, in GamePlayManager::Instance.

#include "game/attacks/AttackHost.hpp"
#include "game/modes/ModesHost.hpp"
#include "game/progress/GameTypes.hpp"
#include "game/ragdoll/RagdollHost.hpp"
#include "platform/animation/AnimationAssets.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/render/Material.hpp"

#include <memory>
#include <vector>

namespace engine {
class Animator;
class AudioSource;
} // namespace engine

namespace game {

class characterscript;
class GunSprint;
class PlayerController;
class UIManager;

// The rooms below reach the session only through the hosts it implements (see SessionLink).
class GamePlayManager final : public engine::Component, public RagdollHost, public ModesHost, public AttackHost {
public:
    static inline engine::Ref<GamePlayManager> Instance;

    // The registry of living ragdolls: the current level's own LevelData.Ragdolls list, not a
    // copy, so deaths that leave it shorten the level's list too. None before a level is in.
    RagdollList* RagDollsData = nullptr;

    engine::Ref<UIManager> _uiManager;
    engine::Ref<PlayerController> _playerController;
    engine::Ref<GunSprint> _gunSprint;
    engine::Ref<engine::Transform> Pointer; // the aim marker in the scene
    static constexpr float lookDelay = 0.5f;
    std::vector<engine::Ref<engine::Transform>> RagDollLookatList;
    engine::Ref<engine::Transform> HitPartilcesBullet; // follows Pointer
    engine::Ref<engine::Animator> CameraAnim;
    engine::Ref<engine::GameObject> GamePlayButtons;

    // The leg-hit ramp.
    bool increaseValue = false;
    float targetValue = 0.3f;
    float currentValue = 0;
    float duration = 1;
    float elapsedTime = 0;

    std::vector<engine::AudioClipRef> ragdollDie;
    engine::Ref<engine::AudioSource> sfxAudio;
    int currentVersion = 0; // this build's version, compared with the remote CurrentVersion
    engine::Ref<engine::GameObject> UpdatePanel;
    std::vector<std::shared_ptr<engine::Material>> BodyMats;
    std::vector<std::shared_ptr<engine::Material>> HeadMats;
    engine::AnimatorControllerRef ElectricShock;

    engine::Ref<engine::GameObject> GunsObject, KickObject, WebObject, HunterObject, KnifeObject, shurikenObject;
    engine::Ref<engine::GameObject> punchModel, shoeModel;
    engine::Ref<engine::GameObject> mainCamera; // carries the attack controllers

    bool SpecialGuns = false;
    GameMode CurrentGameMode = GameMode::Kicking;
    bool StopGame = false; // the rate-us prompt holds the next level

    static void Reflect(engine::TypeBuilder<GamePlayManager>& t);

    // The level flow made a level current: its ragdolls become the registry.
    void AssignRagdollsData();
    // `index`: the one-based position of the chosen mode card.
    void ChangeController(int index) override;
    // Death feedback; nothing for a ragdoll that was dead already.
    void dieRagdoll(bool isDead);
    void EnableControls(bool status);
    void ResetLook() override;
    void Restart();
    void AcceptRateUs();
    void RefreshGame();
    void CheckForUpdate();
    void AddDelaytoCompletetheLevel();
    void Delay();
    engine::Routine DelayLookForward();

    // Armed after a registration, cleared once its completion is scheduled.
    bool completionArmed() const { return once_; }

    // --- the hosts ---------------------------------------------------------------------------
    RagdollList* LivingRagdolls() override { return RagDollsData; }
    void OnRagdollDied(bool quiet) override { dieRagdoll(quiet); }
    void AddLookingRagdoll(engine::Transform& ragdoll) override;
    engine::Transform* AimMarker() override { return Pointer.get(); }
    GameMode CurrentMode() const override { return CurrentGameMode; }
    bool SpecialGunsOn() const override { return SpecialGuns; }
    PlayerController* Player() override { return _playerController.get(); }
    GunTrigger* Gun() override;
    void HideGamePlayButtons() override;
    bool ControlsOn() const override;
    void FlashHit() override;
    void ShakeCamera() override;
    void StartLegRamp() override { increaseValue = true; }
    float LegRampValue() const override { return currentValue; }
    void AdvanceTutorial() override;
    engine::Vec3 PlayerPosition() const override;
    engine::Animator* CameraAnimator() override { return CameraAnim.get(); }
    engine::AnimatorControllerRef ElectricShockSet() const override { return ElectricShock; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void ApplyController(int index);
    engine::Routine RefreshGameRoutine();

    bool once_ = true;
};

} // namespace game
