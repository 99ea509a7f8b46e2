#pragma once
// The one entry point through which the game asks for ads. Each call applies its gates (online,
// ads not removed, the remote switches) and forwards to the network manager that serves the
// kind (the mediation wrapper, or the second network for app-open ads and its banner); with no
// manager behind it, a call does nothing.

#include "platform/core/Event.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

#include <functional>

namespace game {

class Korv_AdsManager {
public:
    // Seconds of play counted by the in-game ad timing.
    static inline float AdLapsedTime = 0;

    // A full-screen ad of either network covers the game (the game takes no touches meanwhile),
    // and it is gone again.
    static inline engine::Event FullScreenAdOpened;
    static inline engine::Event FullScreenAdClosed;
    static bool IsFullScreenAdShown() { return fullScreenAdShown_; }
    // The network managers report their full-screen ads here.
    static void SetFullScreenAdShown(bool shown);

    static bool RemoveAds();
    static void SetRemoveAds(bool value);
    static bool IsRemoveAds() { return RemoveAds(); }
    static bool IsInternetAvailable();

    static void LoadInterstaitial();
    static void ShowInterstitial(AD_Placeholders sequenceID, bool showAdaptive);
    static bool IsInterstitialLoaded();
    static void RequestRewardVideo();
    static bool IsRewardedVideoAvailable();
    static void ShowRewardedVideo(std::function<void()> rewardedFuction);
    static void ShowBanner();
    static void HideBanner();
    static void RemoveAdvertisements() { HideBanner(); }
    static void ShowAdaptiveBanner() {}
    static void HideAdaptiveBanner() {}
    static void ShowAppOpen(AD_Placeholders sequenceID);
    static bool IsAppOpenReady() { return false; }
    static void RequestRewardedInterstitial() {}
    static bool IsRewardedInterstitialAvailable() { return false; }
    static void ShowRewardedInterstitial(std::function<void()>, std::function<void()>, std::function<void()>) {}
    static void CheckNetworkConnection();

private:
    static inline bool fullScreenAdShown_ = false;
};

} // namespace game
