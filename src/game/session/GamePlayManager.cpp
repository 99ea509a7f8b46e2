/*
 * Runs a play session from level registration to the step into the next level. AssignRagdollsData
 * points the registry at the level's own list, LateUpdate waits for that list to run empty, and
 * two timed steps then complete the level and move on. Attacks, modes and ragdolls call in through
 * the three host interfaces that Awake publishes and OnDestroy withdraws. ChangeController swaps
 * the weapon rigs, and Update advances the leg-hit ramp.
 */
#include "game/session/GamePlayManager.hpp"

#include "game/attacks/GunSprint.hpp"
#include "game/attacks/HitFeedback.hpp"
#include "game/attacks/HunterController.hpp"
#include "game/attacks/KickController.hpp"
#include "game/attacks/KnifeController.hpp"
#include "game/attacks/ShootingController.hpp"
#include "game/attacks/ShurikenController.hpp"
#include "game/effects/DeathHaptic.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/After.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/ragdoll/RagDollData.hpp"
#include "game/ragdoll/animatorIl.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/LevelData.hpp"
#include "game/session/SessionTuning.hpp"
#include "game/session/TutorialManager.hpp"
#include "game/session/UIManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/app/Application.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/World.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

#include <algorithm>

namespace game {

namespace {
void Show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
// A missing object or component is skipped, so a scene without one of the controllers can still
// switch modes.
template <class T>
void EnableOn(const engine::Ref<engine::GameObject>& o, bool on) {
    if (!o) return;
    if (T* c = o->GetComponent<T>()) c->SetEnabled(on);
}
} // namespace

void GamePlayManager::Reflect(engine::TypeBuilder<GamePlayManager>& t) {
    t.Field("_uiManager", &GamePlayManager::_uiManager);
    t.Field("_playerController", &GamePlayManager::_playerController);
    t.Field("_gunSprint", &GamePlayManager::_gunSprint);
    t.Field("Pointer", &GamePlayManager::Pointer);
    t.Field("RagDollLookatList", &GamePlayManager::RagDollLookatList);
    t.Field("HitPartilcesBullet", &GamePlayManager::HitPartilcesBullet);
    t.Field("CameraAnim", &GamePlayManager::CameraAnim);
    t.Field("GamePlayButtons", &GamePlayManager::GamePlayButtons);
    t.Field("increaseValue", &GamePlayManager::increaseValue);
    t.Field("targetValue", &GamePlayManager::targetValue);
    t.Field("currentValue", &GamePlayManager::currentValue);
    t.Field("duration", &GamePlayManager::duration);
    t.Field("elapsedTime", &GamePlayManager::elapsedTime);
    t.Field("ragdollDie", &GamePlayManager::ragdollDie);
    t.Field("sfxAudio", &GamePlayManager::sfxAudio);
    t.Field("currentVersion", &GamePlayManager::currentVersion);
    t.Field("UpdatePanel", &GamePlayManager::UpdatePanel);
    t.Field("BodyMats", &GamePlayManager::BodyMats);
    t.Field("HeadMats", &GamePlayManager::HeadMats);
    t.Field("ElectricShock", &GamePlayManager::ElectricShock);
    t.Field("GunsObject", &GamePlayManager::GunsObject);
    t.Field("KickObject", &GamePlayManager::KickObject);
    t.Field("WebObject", &GamePlayManager::WebObject);
    t.Field("HunterObject", &GamePlayManager::HunterObject);
    t.Field("KnifeObject", &GamePlayManager::KnifeObject);
    t.Field("shurikenObject", &GamePlayManager::shurikenObject);
    t.Field("punchModel", &GamePlayManager::punchModel);
    t.Field("shoeModel", &GamePlayManager::shoeModel);
    t.Field("mainCamera", &GamePlayManager::mainCamera);
    t.Field("SpecialGuns", &GamePlayManager::SpecialGuns);
    t.Field("CurrentGameMode", &GamePlayManager::CurrentGameMode);
    t.Field("StopGame", &GamePlayManager::StopGame);
    t.Method("AssignRagdollsData", &GamePlayManager::AssignRagdollsData);
    t.Method("ChangeController", &GamePlayManager::ChangeController);
    t.Method("dieRagdoll", &GamePlayManager::dieRagdoll);
    t.Method("EnableControls", &GamePlayManager::EnableControls);
    t.Method("ResetLook", &GamePlayManager::ResetLook);
    t.Method("Restart", &GamePlayManager::Restart);
    t.Method("AcceptRateUs", &GamePlayManager::AcceptRateUs);
    t.Method("RefreshGame", &GamePlayManager::RefreshGame);
    t.Method("CheckForUpdate", &GamePlayManager::CheckForUpdate);
    t.Method("AddDelaytoCompletetheLevel", &GamePlayManager::AddDelaytoCompletetheLevel);
    t.Method("Delay", &GamePlayManager::Delay);
}

void GamePlayManager::Awake() {
    Instance = this;
    SessionLink<RagdollHost>::Set(world(), *this, *this);
    SessionLink<ModesHost>::Set(world(), *this, *this);
    SessionLink<AttackHost>::Set(world(), *this, *this);
    // A tuned value replaces the one set in the scene; without it the scene's value stays for
    // CheckForUpdate to compare.
    if (auto version = SessionTuning::GetInt(world(), "currentVersion")) currentVersion = *version;
}

void GamePlayManager::OnDestroy() {
    SessionLink<RagdollHost>::Clear(world(), *this);
    SessionLink<ModesHost>::Clear(world(), *this);
    SessionLink<AttackHost>::Clear(world(), *this);
}

// --- the hosts -----------------------------------------------------------------------------------

void GamePlayManager::AddLookingRagdoll(engine::Transform& ragdoll) { RagDollLookatList.emplace_back(&ragdoll); }

GunTrigger* GamePlayManager::Gun() { return _gunSprint.get(); }

void GamePlayManager::HideGamePlayButtons() { Show(GamePlayButtons, false); }

bool GamePlayManager::ControlsOn() const {
    // Without a player controller there is no game-over flag to consult, so the controls count as
    // on.
    const PlayerController* player = _playerController.get();
    return !player || !player->IsGameOver;
}

void GamePlayManager::Start() {
    // A different time scale set earlier must not carry over into play.
    world().SetTimeScale(1);
    if (!GlobalThread::UpdatePanelShown) StartRoutine(After(2.0f, *this, &GamePlayManager::CheckForUpdate));
}

// --- level registry and completion -------------------------------------------------------------

void GamePlayManager::AssignRagdollsData() {
    LevelData* level = _uiManager ? _uiManager->_leveldata.get() : nullptr;
    // Without level data the registry becomes null rather than empty. LateUpdate completes a level
    // only for a non-null empty list, so nothing is completed in this state.
    if (!level) {
        engine::Log::Error("AssignRagdollsData: the level flow has no current level data");
        RagDollsData = nullptr;
        return;
    }
    // The pointer reaches into the LevelData component, so it must be assigned anew whenever
    // another level becomes current.
    RagDollsData = &level->Ragdolls;
    for (const auto& ragdoll : level->Ragdolls)
        if (ragdoll) PrepareHitFeedback(ragdoll->gameObject());
    // The ramp starts over from 0. With the target also 0, the first ramp after this stays at 0
    // and ends by raising the target to 0.3, which the second ramp then climbs to.
    targetValue = 0;
    currentValue = 0;
    elapsedTime = 0;
    // Delay and RefreshGameRoutine set this flag; clearing it makes ControlsOn true again for the
    // new level.
    if (_playerController) _playerController->IsGameOver = false;
    // Arms the completion check in LateUpdate for one firing. A level registered with no ragdolls
    // therefore completes by itself after the 0.7 s wait.
    once_ = true;
    if (_playerController) _playerController->PrepareGun();
    if (CurrentGameMode == GameMode::Guns) {
        Show(GunsObject, true);
        if (_gunSprint) _gunSprint->ResetData();
    }
}

void GamePlayManager::LateUpdate() {
    if (once_ && RagDollsData && RagDollsData->empty()) {
        // Disarming before the wait keeps the following frames, which still see an empty list,
        // from scheduling the completion again.
        once_ = false;
        StartRoutine(After(0.7f, *this, &GamePlayManager::AddDelaytoCompletetheLevel));
    }
}

// CompleteLevel runs before the StopGame test, so a hold raised during that call already counts.
// With no hold, Delay follows 0.2 s later, about 0.9 s after the list ran empty.
void GamePlayManager::AddDelaytoCompletetheLevel() {
    if (_uiManager) _uiManager->CompleteLevel();
    // Ends a leg ramp still under way, leaving currentValue where it stands until the next
    // registration or ramp.
    increaseValue = false;
    if (!StopGame) StartRoutine(After(0.2f, *this, &GamePlayManager::Delay));
}

void GamePlayManager::Delay() {
    // The flag goes up before ActiveLevel. If that call registers a level, AssignRagdollsData
    // clears it again; in the reverse order the new level would be left with its controls off.
    if (_playerController) _playerController->IsGameOver = true;
    if (_uiManager) _uiManager->ActiveLevel();
}

// --- mode switch -------------------------------------------------------------------------------

void GamePlayManager::ChangeController(int index) {
    // Everything goes off first, so whichever mode was up before, ApplyController only has to
    // switch on its own rig and controller.
    if (_uiManager) Show(_uiManager->NextGunBtn, false);
    for (auto* rig : {&GunsObject, &WebObject, &KickObject, &HunterObject, &KnifeObject, &shurikenObject}) Show(*rig, false);
    EnableOn<KickController>(mainCamera, false);
    EnableOn<ShootingController>(mainCamera, false);
    EnableOn<HunterController>(mainCamera, false);
    EnableOn<KnifeController>(mainCamera, false);
    EnableOn<ShurikenController>(mainCamera, false);
    // The crosshair is the guns' alone: their mode shows it again below.
    if (_playerController) _playerController->HidePointer();

    // Indexes 3 and 5 to 7 call ChangeController again from inside here, so the button steps below
    // run twice for them, the last time with the outer index.
    ApplyController(index);

    if (_uiManager) {
        // ChangeController(6) shows the store button in its inner call for index 1, then hides it
        // here because 6 is not 1.
        Show(_uiManager->storeButton, index == 1);
        // With fewer than 2 unlocked guns the button keeps the hidden state set at the top;
        // otherwise it follows the index as the store button does.
        if (Prefs::GetInt(keys::UnlockedGuns, 0) >= 2) Show(_uiManager->NextGunBtn, index == 1);
    }
}

void GamePlayManager::ApplyController(int index) {
    switch (index) {
    case 1:
        CurrentGameMode = GameMode::Guns;
        Show(GunsObject, true);
        SpecialGuns = false;
        if (_playerController) _playerController->PrepareGun();
        if (_gunSprint) _gunSprint->ResetData();
        break;
    case 2:
        CurrentGameMode = GameMode::Webing;
        Show(WebObject, true);
        EnableOn<ShootingController>(mainCamera, true);
        break;
    case 3:
        // Case 4 sets up the kicking mode and shows the shoe, so the swap to the punch model must
        // come after this call.
        ChangeController(4);
        Show(shoeModel, false);
        Show(punchModel, true);
        break;
    case 4:
        CurrentGameMode = GameMode::Kicking;
        Show(KickObject, true);
        Show(shoeModel, true);
        Show(punchModel, false);
        EnableOn<KickController>(mainCamera, true);
        break;
    case 5:
    case 6:
    case 7:
        // Case 1 clears SpecialGuns, so the flag has to be set after this call. PrepareGun then
        // runs a second time, because its first run came with the flag off and before the new
        // CurrentGun was stored.
        ChangeController(1);
        SpecialGuns = true;
        Prefs::SetInt(keys::CurrentGun, index); // Cannon 5, Electric 6, Fire 7
        if (_playerController) _playerController->PrepareGun();
        break;
    case 8:
        CurrentGameMode = GameMode::Hunter;
        Show(HunterObject, true);
        EnableOn<HunterController>(mainCamera, true);
        break;
    case 9:
        CurrentGameMode = GameMode::Knife;
        Show(KnifeObject, true);
        EnableOn<KnifeController>(mainCamera, true);
        break;
    case 10:
        CurrentGameMode = GameMode::shuriken;
        Show(shurikenObject, true);
        EnableOn<ShurikenController>(mainCamera, true);
        break;
    // An unknown index leaves the rigs and controllers off, while CurrentGameMode keeps its former
    // value.
    default: engine::Log::Info("WTF you are up to?"); break;
    }
}

// --- feedback ------------------------------------------------------------------------------------

void GamePlayManager::dieRagdoll(bool isDead) {
    if (isDead) return;
    // The haptic comes before the sound checks, so a scene without death clips still vibrates.
    if (GlobalThread::IsVibrationOn() == 1) PlayDeathHaptic();
    if (ragdollDie.empty()) {
        engine::Log::Warning("GamePlayManager: no death sounds set");
        return;
    }
    // The list is known to be non-empty here. The size is the upper bound, so with 4 clips the
    // index has to come out as 0 to 3.
    const auto& clip = ragdollDie[engine::Random::Global().Range(0, static_cast<int>(ragdollDie.size()))];
    if (sfxAudio) sfxAudio->PlayOneShot(clip);
}

void GamePlayManager::Update() {
    // StartLegRamp only raises this flag, so a leg hit during a running ramp does not restart it.
    if (increaseValue) {
        if (elapsedTime < duration) {
            elapsedTime += world().time().deltaTime;
            float t = duration > 0 ? std::clamp(elapsedTime / duration, 0.0f, 1.0f) : 1.0f;
            // Each step starts from the current value rather than a fixed start, so the rise is
            // not a straight line. With target 0.3, duration 1 and frames of 0.5 s the value goes
            // 0, 0.15, 0.3.
            currentValue = currentValue + (targetValue - currentValue) * t;
        } else {
            // The frame after the time is used up closes the ramp and raises the target, so
            // successive ramps aim at 0.3, 0.6, 0.9. A duration of 0 lands here at once and jumps
            // to the target.
            elapsedTime = 0;
            increaseValue = false;
            currentValue = targetValue;
            targetValue += 0.3f;
        }
    }
    // Runs whether or not a ramp is active, so FlashHit needs to set no position of its own.
    if (HitPartilcesBullet && Pointer) HitPartilcesBullet->SetPosition(Pointer->position());
}

// --- forwarding and small services ---------------------------------------------------------------

void GamePlayManager::EnableControls(bool status) {
    if (_playerController) _playerController->EnableControls(status);
}

void GamePlayManager::ResetLook() { StartRoutine(DelayLookForward()); }

void GamePlayManager::FlashHit() {
    if (!HitPartilcesBullet) return;
    engine::GameObject& flash = HitPartilcesBullet->gameObject();
    // Activating an object that is already active changes nothing, so it goes off first; a quick
    // second hit then counts as a fresh activation.
    flash.SetActive(false);
    flash.SetActive(true);
}

void GamePlayManager::ShakeCamera() {
    if (CameraAnim) CameraAnim->SetTrigger("shake");
}

void GamePlayManager::AdvanceTutorial() {
    if (TutorialManager* tutorial = TutorialManager::Instance.get()) tutorial->UpdateTutorial();
}

engine::Vec3 GamePlayManager::PlayerPosition() const { return transform().position(); }

engine::Routine GamePlayManager::DelayLookForward() {
    co_await engine::Wait::RealSeconds(lookDelay);
    // The list is read after the wait, so ragdolls added during that half second are reset as
    // well. Entries stay in the list afterwards, and those whose object is gone are skipped.
    for (auto& ragdoll : RagDollLookatList) {
        if (!ragdoll) continue;
        engine::GameObject& go = ragdoll->gameObject();
        auto* animator = go.GetComponent<engine::Animator>();
        // Without an animator and a controller on it the whole ragdoll is skipped, its look flags
        // included.
        if (!animator || !animator->runtimeAnimatorController) continue;
        animator->SetLookAtWeight(0);
        if (auto* ik = go.GetComponent<animatorIl>()) {
            ik->isActiveIk = false;
            ik->LookPosition = nullptr;
        }
        // This component carries an isActiveIk of its own; clearing just the one above would leave
        // this one set.
        if (auto* data = go.GetComponent<RagDollData>()) data->isActiveIk = false;
        animator->speed = 1;
    }
}

void GamePlayManager::Restart() {
    if (_uiManager) _uiManager->Restart();
}

void GamePlayManager::AcceptRateUs() {
    auto& app = world().System<engine::Application>();
    // The prefix is joined directly to the application identifier, so it must end with any
    // separator the address needs. With no prefix configured, nothing opens.
    auto prefix = SessionTuning::GetString(world(), "storePagePrefix");
    if (!prefix) return;
    app.OpenURL(*prefix + app.identifier());
}

void GamePlayManager::CheckForUpdate() {
    auto* config = RemoteConfigManager::Instance.get();
    // The shown flag is tested here as well as in Start, since this can also be called by name or
    // run after the 2 s wait.
    if (!config || !config->GetRemoteConfigBoolValue(AD_Placeholders::CanShowUpdatePanel) || GlobalThread::UpdatePanelShown)
        return;
    // Only an older build gets the panel: 12 against a remote 13 shows it, 13 against 13 does not
    // and leaves the flag unset for a later check.
    if (currentVersion < config->GetRemoteConfigIntegerValue(AD_Placeholders::CurrentVersion)) {
        Show(UpdatePanel, true);
        GlobalThread::UpdatePanelShown = true;
    }
}

void GamePlayManager::RefreshGame() { StartRoutine(RefreshGameRoutine()); }

engine::Routine GamePlayManager::RefreshGameRoutine() {
    engine::Log::Info("gameRefreshed");
    // Controls go off before the two waits, 0.8 s of real time in all, whereas Restart hands over
    // to the level flow immediately.
    if (_playerController) _playerController->IsGameOver = true;
    // Loaded assets that nothing uses and garbage are the engine's own business here: objects go
    // when they are destroyed, so the two pauses are all that remains of the clean-up.
    co_await engine::Wait::RealSeconds(0.4f);
    co_await engine::Wait::RealSeconds(0.4f);
    if (_uiManager) _uiManager->Restart();
}

} // namespace game
