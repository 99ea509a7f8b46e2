/*
 * Reads and writes a few stored settings through Prefs and resets the statics that survive a scene
 * reload. The getters keep no copy, so each call sees the store's current value.
 */
#include "game/progress/GlobalThread.hpp"

#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"

namespace game {

int GlobalThread::KilledRagDolls() { return Prefs::GetInt(keys::KilledRagdolls, 0); }

void GlobalThread::SetKilledRagDolls(int value) {
    Prefs::SetInt(keys::KilledRagdolls, value);
    // The write comes first because listeners get no argument and have to read the total
    // themselves.
    if (UpdateRagdolls.size() > 0) UpdateRagdolls.Invoke();
}

// Sound and vibration default to 1, so both are on until a player's choice is stored; the
// remaining flags default to off.
int GlobalThread::IsSoundOn() { return Prefs::GetInt(keys::IsSoundOn, 1); }
void GlobalThread::SetIsSoundOn(int value) { Prefs::SetInt(keys::IsSoundOn, value); }
int GlobalThread::IsVibrationOn() { return Prefs::GetInt(keys::IsVibrationOn, 1); }
void GlobalThread::SetIsVibrationOn(int value) { Prefs::SetInt(keys::IsVibrationOn, value); }
int GlobalThread::AdOnWin() { return Prefs::GetInt(keys::AdOnWin, 0); }
void GlobalThread::SetAdOnWin(int value) { Prefs::SetInt(keys::AdOnWin, value); }
bool GlobalThread::RateUsShown() { return Prefs::GetBool(keys::RateUsShown, false); }
void GlobalThread::SetRateUsShown(bool value) { Prefs::SetBool(keys::RateUsShown, value); }
bool GlobalThread::FiveStarRated() { return Prefs::GetBool(keys::FiveStarRated, false); }
void GlobalThread::SetFiveStarRated(bool value) { Prefs::SetBool(keys::FiveStarRated, value); }

// Stored keys are left alone. Clearing the event also drops its listeners, which must subscribe
// again afterwards.
void GlobalThread::ResetStatics() {
    UpdateRagdolls.Clear();
    oneTimeCheckOnly = false;
    UpdatePanelShown = false;
    RandomAssigned = 0;
    RestartClicked = false;
    ColorIndex.clear();
}

} // namespace game
