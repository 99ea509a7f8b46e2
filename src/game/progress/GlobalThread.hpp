#pragma once
// What outlives a reload of the gameplay scene besides the store: a handful of statics that
// live as long as the process, and typed properties over a few stored keys.
//
// The statics start at the values below when the app starts; a restart (a scene reload) keeps
// them. Everything else the game remembers is a key of the store (game/progress/StoreKeys.hpp).

#include "platform/core/Event.hpp"

#include <vector>

namespace game {

class GlobalThread {
public:
    // Raised after the killed-ragdoll total was written, so a listener reads the new total.
    static inline engine::Event UpdateRagdolls;
    // The no-internet check was dismissed for this app run.
    static inline bool oneTimeCheckOnly = false;
    // The update prompt has been shown in this app run.
    static inline bool UpdatePanelShown = false;
    // The level index picked at random, kept for a restart of the same level.
    static inline int RandomAssigned = 0;
    // This scene load is a restart of the same level.
    static inline bool RestartClicked = false;
    // The material set of each ragdoll of the current level, kept through a restart.
    static inline std::vector<int> ColorIndex;

    // --- over the store ----------------------------------------------------------------------
    static int KilledRagDolls();
    static void SetKilledRagDolls(int value); // writes, then raises UpdateRagdolls
    static int IsSoundOn();
    static void SetIsSoundOn(int value);
    static int IsVibrationOn();
    static void SetIsVibrationOn(int value);
    static int AdOnWin();
    static void SetAdOnWin(int value);
    static bool RateUsShown();
    static void SetRateUsShown(bool value);
    static bool FiveStarRated();
    static void SetFiveStarRated(bool value);

    // Back to the values of a fresh app start (tests, and the app when it starts).
    static void ResetStatics();
};

} // namespace game
