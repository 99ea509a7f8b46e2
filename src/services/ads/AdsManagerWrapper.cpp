#include "services/ads/AdsManagerWrapper.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"

namespace game {

void AdsManagerWrapper::Reflect(engine::TypeBuilder<AdsManagerWrapper>& t) {
    t.Field("interstitialReady", &AdsManagerWrapper::interstitialReady);
    t.Field("rewardedReady", &AdsManagerWrapper::rewardedReady);
    t.Method("LoadedSignal", &AdsManagerWrapper::LoadedSignal);
}

void AdsManagerWrapper::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
}

void AdsManagerWrapper::LoadInterstitial() {}
void AdsManagerWrapper::LoadRewardedAd() {}

void AdsManagerWrapper::ShowInterstitial() {
    if (!interstitialReady) return;
    interstitialReady = false;
    ++interstitialsShown_;
    engine::Log::Info("Interstitial shown");
}

void AdsManagerWrapper::ShowRewardedVideo(std::function<void()> onReward) {
    if (!rewardedReady) return;
    rewardedReady = false;
    engine::Log::Info("Rewarded video watched");
    if (onReward) onReward();
}

void AdsManagerWrapper::ShowBanner() { bannerShown_ = true; }
void AdsManagerWrapper::HideBanner() { bannerShown_ = false; }
void AdsManagerWrapper::CheckNetworkConnection() {}
void AdsManagerWrapper::LoadedSignal() { ++levelsSignalled_; }

} // namespace game
