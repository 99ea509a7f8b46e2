#pragma once
// When interstitials interrupt play: every so many seconds of play (periodic scheme), or on the
// win screen once a timer has run out ("AdOnWin" = 1). Persistent, one per run.
//
// Here: the flags the level flow reads and the timer it resets; the periodic routine with its
// overlay comes with the ads work.

#include "platform/core/Component.hpp"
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

    engine::Ref<engine::GameObject> AdLoading;
    bool timerStarted = false;
    bool AdShowStarted = false;

    static void Reflect(engine::TypeBuilder<InGameAd>& t);

    void ShowAd();
    void ShowAdOnComplete();
    void ResetTimer();
    bool isTimerStarted() const { return isTimerRunning_; }

    int adsRequested() const { return adsRequested_; }
    int winScreenAds() const { return winScreenAds_; }

    void Awake() override;
    void Update() override;

private:
    engine::Routine TimerRoutine(float seconds);
    engine::RoutineHandle timerRoutine_;
    bool isTimerRunning_ = false;
    int adsRequested_ = 0;
    int winScreenAds_ = 0;
};

} // namespace game
