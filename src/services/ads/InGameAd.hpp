#pragma once
// When interstitials interrupt play. Two schemes, chosen by the stored "AdOnWin":
//   - periodic (anything but 1): once started, an interstitial is tried every AdTimer seconds of
//     game time, during play, for the rest of the run;
//   - win screen (1): a timer of AdTimer seconds runs from each reset; a level won after it ran
//     out gets an interstitial on the win screen.
// Persistent, one per run. The level flow starts and resets it; Korv_AdsManager shows the ad.
//
// An ad break (the loading overlay, 0.2 s before to 0.5 s after the request) is told to the game
// through the events below: the game blocks the player's attacks while it lasts and stops any
// firing first.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class InGameAd final : public engine::Component {
public:
    static inline engine::Ref<InGameAd> Instance;
    // Win-screen scheme: the timer has run out since the last reset.
    static inline bool IsAdReady = true;
    // The mode screen has opened by itself in this run.
    static inline bool ModeShown = false;

    // A periodic ad break starts: attacks off, and in the Guns mode any firing stopped.
    static inline engine::Event PeriodicAdBreakStarted;
    // A win-screen ad break starts: attacks off and the gun's firing stopped in every mode.
    static inline engine::Event WinScreenAdBreakStarted;
    // The break is over: attacks back on.
    static inline engine::Event AdBreakEnded;

    engine::Ref<engine::GameObject> AdLoading;
    // The level flow has started the periodic scheme in this run.
    bool AdShowStarted = false;
    // While true, every frame adds its game time to Korv_AdsManager::AdLapsedTime.
    bool timerStarted = false;

    static void Reflect(engine::TypeBuilder<InGameAd>& t);

    // Starts the periodic routine unless one is already running.
    void ShowAd();
    // Starts the win-screen ad routine unless an ad routine runs.
    void ShowAdOnComplete();
    // Starts the current scheme over: a full AdTimer wait from now.
    void ResetTimer();
    // The win-screen routine, when AdLapsedTime has reached AdTimer (for UI controls).
    void ProcessTimerAdOnWin();
    bool isTimerStarted() const { return isTimerRunning; }
    bool isAdBreak() const { return inBreak_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine PeriodicRoutine();
    engine::Routine TimerRoutine();
    engine::Routine WinScreenAdRoutine();
    // The overlay, the player's controls and the request, common to both schemes.
    void BeginBreak(bool winScreen);
    void EndBreak();
    static int AdTimerSeconds();
    static bool CanShowNow();

    engine::RoutineHandle adCoroutine;
    engine::RoutineHandle timerCoroutine;
    bool isShowingAd = false;
    bool isTimerRunning = false;
    bool inBreak_ = false;
};

} // namespace game
