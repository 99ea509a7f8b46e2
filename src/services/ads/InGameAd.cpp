#include "services/ads/InGameAd.hpp"

#include "game/progress/GlobalThread.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "services/ads/Korv_AdsManager.hpp"

namespace game {

void InGameAd::Reflect(engine::TypeBuilder<InGameAd>& t) {
    t.Field("AdLoading", &InGameAd::AdLoading);
    t.Field("timerStarted", &InGameAd::timerStarted);
    t.Method("ShowAd", &InGameAd::ShowAd);
    t.Method("ShowAdOnComplete", &InGameAd::ShowAdOnComplete);
    t.Method("ResetTimer", &InGameAd::ResetTimer);
}

void InGameAd::Awake() {
    Instance = this;
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
}

void InGameAd::Update() {
    if (timerStarted) Korv_AdsManager::AdLapsedTime += world().time().deltaTime;
}

void InGameAd::ShowAd() { ++adsRequested_; }

void InGameAd::ShowAdOnComplete() {
    ++winScreenAds_;
    if (Korv_AdsManager::IsInterstitialLoaded() && Korv_AdsManager::IsInternetAvailable() && !Korv_AdsManager::RemoveAds())
        Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
}

void InGameAd::ResetTimer() {
    engine::Log::Info("Time Reset");
    IsAdReady = false;
    StopRoutine(timerRoutine_);
    isTimerRunning_ = false;
    if (GlobalThread::AdOnWin() != 1) {
        ShowAd();
        return;
    }
    float seconds = 0;
    if (auto* config = RemoteConfigManager::Instance.get())
        seconds = static_cast<float>(config->GetRemoteConfigIntegerValue(AD_Placeholders::AdTimer));
    timerRoutine_ = StartRoutine(TimerRoutine(seconds));
}

engine::Routine InGameAd::TimerRoutine(float seconds) {
    isTimerRunning_ = true;
    co_await engine::Wait::Seconds(seconds);
    IsAdReady = true;
    isTimerRunning_ = false;
}

} // namespace game
