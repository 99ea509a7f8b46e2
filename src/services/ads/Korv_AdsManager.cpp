/*
 * Decides whether an ad request may go out and which network serves it. A request passes the
 * connection test, the stored removal flag where it applies, and the remote switches, and then
 * goes to the mediation wrapper or, for app-open ads and one kind of banner, to the second
 * network's manager. Both managers are looked up again on every call, so either may be absent. The
 * networks report back through one shared flag that drives the opened and closed events.
 */
#include "services/ads/Korv_AdsManager.hpp"

#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "services/ads/AdsManagerWrapper.hpp"
#include "services/ads/MyAdsManagernew.hpp"

namespace game {

namespace {
RemoteConfigManager* Config() { return RemoteConfigManager::Instance.get(); }
AdsManagerWrapper* Wrapper() { return AdsManagerWrapper::Instance.get(); }
// Dereferences Config() without a test, so callers must check Config() first. The && and || chains
// below rely on their left-to-right order for this.
bool Key(AD_Placeholders key) { return Config()->GetRemoteConfigBoolValue(key); }
} // namespace

bool Korv_AdsManager::RemoveAds() { return Prefs::GetInt(keys::RemoveAds, 0) != 0; }
void Korv_AdsManager::SetRemoveAds(bool value) { Prefs::SetBool(keys::RemoveAds, value); }

bool Korv_AdsManager::IsInternetAvailable() {
    // With no current world the answer is false, which closes each gate that asks for a
    // connection.
    engine::World* world = engine::World::Current();
    return world && world->System<engine::Application>().isOnline();
}

void Korv_AdsManager::LoadInterstaitial() {
    if (auto* w = Wrapper()) w->LoadInterstitial();
}

void Korv_AdsManager::ShowInterstitial(AD_Placeholders sequenceID, bool showAdaptive) {
    if (!IsInternetAvailable() || RemoveAds() || !Config() || Key(AD_Placeholders::HideAllAds) ||
        !Key(AD_Placeholders::CanShowInterstitial))
        return;
    // The placement's own switch is off: the player gets a banner instead of the interstitial, and
    // ShowBanner applies its own gates again.
    if (!Key(sequenceID)) {
        ShowBanner();
        return;
    }
    if (!IsInterstitialLoaded()) {
        if (showAdaptive) ShowAdaptiveBanner();
        engine::Log::Info("Ads Instance Not Found! Interstitial Not Available");
        return;
    }
    // Stored across runs. MyAdsManagernew reads it once its SDK has initialized and asks for an
    // app-open ad at start only when it is 1, so that ad waits until an interstitial has got this
    // far.
    Prefs::SetInt(keys::StartShowAppOpen, 1);
    // Wrapper() needs no test here, because IsInterstitialLoaded() is false without one.
    Wrapper()->ShowInterstitial();
}

bool Korv_AdsManager::IsInterstitialLoaded() { return Wrapper() && Wrapper()->isInterStitialAvailable(); }

void Korv_AdsManager::RequestRewardVideo() {
    if (auto* w = Wrapper()) w->LoadRewardedAd();
}

bool Korv_AdsManager::IsRewardedVideoAvailable() {
    return IsInternetAvailable() && Config() && !Key(AD_Placeholders::HideAllAds) && Key(AD_Placeholders::CanShowRewarded) &&
           Wrapper() && Wrapper()->IsRewardedVideoAvailable();
}

// RemoveAds() is not asked, here or in IsRewardedVideoAvailable, so a player who removed the ads
// can still earn rewards. When a gate is closed or no wrapper exists, the callback is dropped
// without being run.
void Korv_AdsManager::ShowRewardedVideo(std::function<void()> rewardedFuction) {
    if (!IsInternetAvailable() || !Config() || Key(AD_Placeholders::HideAllAds) || !Key(AD_Placeholders::CanShowRewarded)) return;
    if (auto* w = Wrapper()) w->ShowRewardedVideo(std::move(rewardedFuction), {});
    else engine::Log::Info("Ads Instance Not Found!");
}

void Korv_AdsManager::ShowBanner() {
    if (!IsInternetAvailable() || RemoveAds() || !Config() || Key(AD_Placeholders::HideAllAds) ||
        !Key(AD_Placeholders::CanShowBanner))
        return;
    // This switch picks one network for good: when it is on, the wrapper is not tried, even if the
    // second manager is absent.
    if (Key(AD_Placeholders::ShowAdmobBanner)) {
        if (auto* second = MyAdsManagernew::Instance()) second->RequestAndShowAdmobBanner();
        return;
    }
    if (auto* w = Wrapper()) w->ShowBanner(engine::MediationBannerPosition::BottomCenter);
}

// Skips the connection and RemoveAds() gates, so a banner that is already up can still be taken
// down offline or just after the ads were removed.
void Korv_AdsManager::HideBanner() {
    if (!Config()) return;
    if (!Key(AD_Placeholders::CanShowBanner)) {
        engine::Log::Info("No Banner Ads to Hide");
        return;
    }
    if (auto* w = Wrapper()) w->HideBanner();
    else engine::Log::Info("NO Banner Ads to Hide Or Instance Found");
}

void Korv_AdsManager::ShowAppOpen(AD_Placeholders sequenceID) {
    if (!IsInternetAvailable() || RemoveAds() || !Config() || Key(AD_Placeholders::HideAllAds) ||
        !Key(AD_Placeholders::CanShowAppOpen) || !Key(sequenceID))
        return;
    if (auto* second = MyAdsManagernew::Instance()) second->RequestAndShowOpenAppAd();
}

void Korv_AdsManager::SetFullScreenAdShown(bool shown) {
    // Repeated reports of the same state raise no event, so listeners see opened and closed
    // strictly in turn. The flag changes before the event, so a listener that reads
    // IsFullScreenAdShown() gets the new value.
    if (shown == fullScreenAdShown_) return;
    fullScreenAdShown_ = shown;
    (shown ? FullScreenAdOpened : FullScreenAdClosed).Invoke();
}

void Korv_AdsManager::CheckNetworkConnection() {
    if (auto* w = Wrapper()) w->CheckNetworkConnection();
}

} // namespace game
