#include "services/ads/InGameAd.hpp"

#include "game/progress/GlobalThread.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "services/ads/Korv_AdsManager.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

namespace game {

namespace {
// The overlay goes up this long before the request and comes down this long after it.
constexpr float kBeforeRequest = 0.2f;
constexpr float kAfterRequest = 0.5f;
} // namespace

void InGameAd::Reflect(engine::TypeBuilder<InGameAd>& t) {
    t.Field("AdLoading", &InGameAd::AdLoading);
    t.Field("timerStarted", &InGameAd::timerStarted);
    t.Method("ShowAd", &InGameAd::ShowAd);
    t.Method("ShowAdOnComplete", &InGameAd::ShowAdOnComplete);
    t.Method("ResetTimer", &InGameAd::ResetTimer);
    t.Method("ProcessTimerAdOnWin", &InGameAd::ProcessTimerAdOnWin);
}

void InGameAd::Awake() {
    // One per run. A second copy (a scene that holds one, loaded again) would run a second
    // periodic routine beside the first and double the ads, so it removes itself.
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
    if (AdLoading) AdLoading->SetActive(false);
}

void InGameAd::OnDestroy() {
    if (inBreak_) EndBreak();
}

void InGameAd::Update() {
    if (timerStarted) Korv_AdsManager::AdLapsedTime += world().time().deltaTime;
}

int InGameAd::AdTimerSeconds() {
    auto* config = RemoteConfigManager::Instance.get();
    return config ? config->GetRemoteConfigIntegerValue(AD_Placeholders::AdTimer) : 0;
}

bool InGameAd::CanShowNow() {
    return Korv_AdsManager::IsInterstitialLoaded() && Korv_AdsManager::IsInternetAvailable() && !Korv_AdsManager::RemoveAds();
}

// --- periodic scheme ---------------------------------------------------------------------------

void InGameAd::ShowAd() {
    if (adCoroutine) return;
    adCoroutine = StartRoutine(PeriodicRoutine());
}

engine::Routine InGameAd::PeriodicRoutine() {
    isShowingAd = true;
    const int seconds = AdTimerSeconds();
    // A period of 0 (or less) still waits a frame, so the cycle cannot spin inside one frame.
    if (seconds > 0) co_await engine::Wait::Seconds(static_cast<float>(seconds));
    else co_await engine::Wait::NextFrame();
    if (CanShowNow()) {
        BeginBreak(false);
        co_await engine::Wait::RealSeconds(kBeforeRequest);
        Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
        co_await engine::Wait::RealSeconds(kAfterRequest);
        EndBreak();
    }
    adCoroutine = {};
    isShowingAd = false;
    ShowAd();
}

// --- win-screen scheme ---------------------------------------------------------------------------

void InGameAd::ShowAdOnComplete() {
    if (isShowingAd) return;
    StartRoutine(WinScreenAdRoutine());
}

void InGameAd::ProcessTimerAdOnWin() {
    if (Korv_AdsManager::AdLapsedTime < static_cast<float>(AdTimerSeconds()) || isShowingAd) return;
    StartRoutine(WinScreenAdRoutine());
    Korv_AdsManager::AdLapsedTime = 0;
}

engine::Routine InGameAd::WinScreenAdRoutine() {
    isShowingAd = true;
    if (CanShowNow()) {
        BeginBreak(true);
        co_await engine::Wait::RealSeconds(kBeforeRequest);
        Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
        co_await engine::Wait::RealSeconds(kAfterRequest);
        EndBreak();
    }
    isShowingAd = false;
}

engine::Routine InGameAd::TimerRoutine() {
    isTimerRunning = true;
    co_await engine::Wait::Seconds(static_cast<float>(AdTimerSeconds()));
    IsAdReady = true;
    isTimerRunning = false;
}

void InGameAd::ResetTimer() {
    engine::Log::Info("Time Reset");
    IsAdReady = false;
    StopRoutine(timerCoroutine);
    isTimerRunning = false;
    if (adCoroutine) {
        // The periodic routine holds isShowingAd for its whole cycle; stopped here, it would
        // otherwise keep the win-screen routine from ever starting once the scheme changes.
        StopRoutine(adCoroutine);
        isShowingAd = false;
    }
    // A break cut short by the reset still gives the controls back and takes the overlay down.
    if (inBreak_) EndBreak();
    if (GlobalThread::AdOnWin() != 1) {
        adCoroutine = {};
        isShowingAd = false;
        ShowAd();
        return;
    }
    timerCoroutine = StartRoutine(TimerRoutine());
}

// --- the break -----------------------------------------------------------------------------------

void InGameAd::BeginBreak(bool winScreen) {
    inBreak_ = true;
    (winScreen ? WinScreenAdBreakStarted : PeriodicAdBreakStarted).Invoke();
    if (AdLoading) AdLoading->SetActive(true);
}

void InGameAd::EndBreak() {
    inBreak_ = false;
    if (AdLoading) AdLoading->SetActive(false);
    AdBreakEnded.Invoke();
}

} // namespace game
