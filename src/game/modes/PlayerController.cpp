#include "game/modes/PlayerController.hpp"

#include "game/attacks/GunSprint.hpp"
#include "game/session/Prefs.hpp"
#include "game/session/StoreKeys.hpp"

#include <algorithm>

namespace game {

void PlayerController::Reflect(engine::TypeBuilder<PlayerController>& t) {
    t.Field("gunSprint", &PlayerController::gunSprint);
    t.Field("IsGameOver", &PlayerController::IsGameOver);
    t.Method("PrepareGun", &PlayerController::PrepareGun);
    t.Method("CycleGun", &PlayerController::CycleGun);
    t.Method("NextGun", &PlayerController::NextGun);
    t.Method("StartGame", &PlayerController::StartGame);
    t.Method("EnableControls", &PlayerController::EnableControls);
}

int PlayerController::CurrentSelectedGun() { return Prefs::GetInt(keys::CurrentGun, 0); }
void PlayerController::SetCurrentSelectedGun(int gun) { Prefs::SetInt(keys::CurrentGun, gun); }
int PlayerController::UnlockedGuns() { return Prefs::GetInt(keys::UnlockedGuns, 0); }
void PlayerController::SetUnlockedGuns(int count) { Prefs::SetInt(keys::UnlockedGuns, count); }

void PlayerController::PrepareGun() {
    ++prepareCount_;
    currentGunIndex_ = CurrentSelectedGun();
}

void PlayerController::CycleGun(int index) {
    currentGunIndex_ = std::clamp(index, 0, kMaxGunIndex - 1);
    SetCurrentSelectedGun(currentGunIndex_);
}

void PlayerController::NextGun(int rewardIndex) {
    IsGameOver = true;
    if (gunSprint) gunSprint->ResetData();
    if (rewardIndex != -1) {
        currentGunIndex_ = rewardIndex;
    } else if (currentGunIndex_ >= kMaxGunIndex) {
        currentGunIndex_ = 0;
    } else {
        int next = 0;
        for (int j = currentGunIndex_ + 1; j < kMaxGunIndex; ++j)
            if (Prefs::GetInt(keys::UnclockGun(j), 0) == 1) {
                next = j;
                break;
            }
        currentGunIndex_ = next;
    }
    CycleGun(currentGunIndex_);
    Invoke("StartGame", 0.5f);
}

void PlayerController::EnableControls(bool status) {
    if (!status) {
        IsGameOver = true;
        return;
    }
    if (gunSprint) gunSprint->isPressed = false;
    Invoke("StartGame", 0.15f);
}

} // namespace game
