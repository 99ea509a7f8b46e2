// The level flow's gun unlocks and the gun store: the guns a level unlocks with their popup, the
// rewarded gun, the store panel.

#include "game/progress/Counters.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/After.hpp"
#include "game/progress/Prefs.hpp"
#include "game/session/UIManager.hpp"
#include "game/session/UIManagerParts.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/Image.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/ads/Korv_AdsManager.hpp"

namespace game {

using namespace ui_parts;

// One pass tests every row, so reaching several thresholds at once unlocks each of those guns; the
// last one decides the picture and, outside a special-gun mode, CurrentGun. With a threshold of 5
// and g of 2, zero-based level 6 gives n = 7, which is not below 7, so the gun unlocks.
void UIManager::UnlockGunstatus() {
    const int n = NextCount(AllLevelCompleted() ? AfterGameCompleteLevelNum() : LevelNum());
    const int g = ModesManager::gunModeUnlockLevel;
    engine::Log::Info("first Gun :: ", secondGunUnlockAfterLevels + g);

    struct Row {
        int gun;
        int threshold;
        const std::string* picture;
        bool nativeSize;
    };
    const Row rows[] = {{1, secondGunUnlockAfterLevels, &GunOneSprit, false},
                        {2, thirdGunUnlockAfterLevels, &GunTwoSprite, true},
                        {3, forthGunUnlockAfterLevels, &AkmSprite, true},
                        {4, fifthGunUnlockAfterLevels, &BazukaSprite, true}};
    for (const Row& row : rows) {
        // Testing for at-or-past rather than equal lets a threshold that was jumped over still
        // count, and the stored flag keeps a gun from unlocking twice.
        if (n < row.threshold + g || Prefs::GetInt(keys::UnclockGun(row.gun), 0) != 0) continue;
        Prefs::SetInt(keys::UnclockGun(row.gun), 1);
        if (GunImage) {
            GunImage->sprite = *row.picture;
            if (row.nativeSize) GunImage->SetNativeSize();
        }
        // Stays set while the popup is up; DisableGunUnlock clears it through EnableControls.
        if (playerController) playerController->IsGameOver = true;
        Show(gunPanel, true);
        // A special-gun mode keeps its gun: the new one waits in the store for the guns mode.
        if (!(Session() && Session()->SpecialGuns)) Prefs::SetInt(keys::CurrentGun, row.gun);
        // CheckModesAndGunButton shows the next-gun button only when this count is above zero.
        Prefs::SetInt(keys::UnlockedGuns, NextCount(Prefs::GetInt(keys::UnlockedGuns, 0)));
        if (auto* sounds = SoundsManager::Instance.get()) sounds->PlayRewardSound();
    }
    Korv_AdsManager::CheckNetworkConnection();
}

// Closes the popup and equips whatever CurrentGun holds, which in a special-gun mode is still the
// earlier gun. IsGameOver is cleared by a routine after a 0.2 delay, not in this call.
void UIManager::DisableGunUnlock() {
    if (playerController) playerController->NextGun(Prefs::GetInt(keys::CurrentGun, 0));
    // InGunsMode is false without a session, so Session() can be dereferenced after it.
    if (InGunsMode() && !Session()->SpecialGuns) Show(NextGunBtn, true);
    Show(gunPanel, false);
    StartRoutine(After(0.2f, *this, &UIManager::EnableControls));
}

void UIManager::EnableControls() {
    if (playerController) playerController->IsGameOver = false;
}

// Shows the same sums that UnlockGunstatus compares with, so a change to the unlock rule has to be
// made in both.
void UIManager::OpenStorePanel() {
    const int g = ModesManager::gunModeUnlockLevel;
    SetText(secGunText, std::to_string(secondGunUnlockAfterLevels + g));
    SetText(ThirdGunText, std::to_string(thirdGunUnlockAfterLevels + g));
    SetText(ForthGunText, std::to_string(forthGunUnlockAfterLevels + g));
    SetText(FifthGunText, std::to_string(fifthGunUnlockAfterLevels + g));
    Show(StorePanel, true);
    engine::AudioSystem::SetListenerVolume(0);
}

// A gun already unlocked, or gun 0, which needs no unlock flag, is equipped at once; the others
// are equipped from the rewarded video's callback.
void UIManager::GetRewardedGun(int idx) {
    if (idx < 0 || idx >= kGunTypeCount) {
        engine::Log::Error("GetRewardedGun: ", idx, " is not a gun");
        return;
    }
    if (Prefs::GetInt(keys::UnclockGun(idx), 0) != 1 && idx != 0) {
        if (Korv_AdsManager::IsRewardedVideoAvailable()) {
            // The callback may run after this manager is gone, so it holds a Ref and checks it
            // rather than capturing a bare this.
            engine::Ref<UIManager> self(this);
            Korv_AdsManager::ShowRewardedVideo([self, idx] {
                if (UIManager* flow = self.get()) flow->EquipGun(idx, true);
            });
        } else {
            engine::Log::Info("Rewarded Video is Not Available");
        }
        Korv_AdsManager::RequestRewardVideo();
        return;
    }
    EquipGun(idx, false);
}

void UIManager::EquipGun(int idx, bool rewarded) {
    if (rewarded) {
        if (auto* ads = InGameAd::Instance.get()) ads->ResetTimer();
        Prefs::SetInt(keys::UnclockGun(idx), 1);
    }
    if (GunImage) GunImage->sprite = GunTwoSprite;
    if (playerController) {
        playerController->IsGameOver = true;
        playerController->NextGun(idx);
    }
    Show(NextGunBtn, true);
    StartRoutine(After(0.2f, *this, &UIManager::EnableControls));
    Prefs::SetInt(keys::CurrentGun, idx);
    // Only a gun just earned adds to the count; equipping an owned one again leaves it unchanged.
    if (rewarded) {
        Prefs::SetInt(keys::UnlockedGuns, NextCount(Prefs::GetInt(keys::UnlockedGuns, 0)));
        if (auto* sounds = SoundsManager::Instance.get()) sounds->PlayRewardSound();
    }
    StoreCloseClicked();
}

void UIManager::StoreOpenClicked() {
    world().SetTimeScale(0);
    engine::AudioSystem::SetListenerVolume(0);
    Show(StorePanel, true);
}

// Sets time scale and volume to 1 rather than to their earlier values, so it undoes both
// OpenStorePanel and StoreOpenClicked.
void UIManager::StoreCloseClicked() {
    Show(StorePanel, false);
    world().SetTimeScale(1);
    engine::AudioSystem::SetListenerVolume(1);
}

} // namespace game
