#pragma once
// The one entry point through which the game asks for ads. Each call applies its gates (online,
// ads not removed, the remote switches) and forwards to the network manager that serves the
// kind; with no manager behind it, a call does nothing.

#include "services/remoteconfig/RemoteConfigManager.hpp"

#include <functional>

namespace game {

class Korv_AdsManager {
public:
    // Seconds of play counted by the in-game ad timing.
    static inline float AdLapsedTime = 0;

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
    static void CheckNetworkConnection();
};

} // namespace game
