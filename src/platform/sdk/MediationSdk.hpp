#pragma once
// The ad-mediation SDK: one key, one initialisation, then interstitials, rewarded videos, a
// banner and a rectangular banner by ad unit id. Every handler is called on the main thread (the
// SDK hands its own threads' work over before calling back). The ad info passed to handlers
// names the network that served the ad, the unit, the format and the revenue in US dollars.
//
// The game reaches it through the world's SDK runtime: SdkRuntime::Of(world).Get<MediationSdk>()
// makes the simulated one (platform/sdk/MediationSimulated.hpp) unless a test installed another.

#include "platform/sdk/AdsSdkEvent.hpp"

#include <memory>
#include <string>

namespace engine {

namespace sdk {
class SdkRuntime;
}

struct MediationAdInfo {
    std::string networkName;
    std::string adUnitIdentifier;
    std::string adFormat; // "INTER", "REWARDED", "BANNER", "MREC"
    double revenue = 0;   // US dollars
};

struct MediationErrorInfo {
    int code = 0;
    std::string message;
};

struct MediationReward {
    std::string label;
    int amount = 0;
};

// Screen anchors of a banner and of the rectangular banner.
enum class MediationBannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};

class MediationSdk {
public:
    using AdEvent = AdsSdkEvent<const std::string& /*adUnitId*/, const MediationAdInfo&>;
    using LoadFailedEvent = AdsSdkEvent<const std::string& /*adUnitId*/, const MediationErrorInfo&>;
    using DisplayFailedEvent = AdsSdkEvent<const std::string& /*adUnitId*/, const MediationErrorInfo&, const MediationAdInfo&>;
    using RewardEvent = AdsSdkEvent<const std::string& /*adUnitId*/, const MediationReward&, const MediationAdInfo&>;

    virtual ~MediationSdk() = default;

    // --- set-up --------------------------------------------------------------------------------
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    // Starts initialisation; OnSdkInitialized runs once it is done (every registered handler).
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ShowMediationDebugger() = 0;

    // --- interstitials -------------------------------------------------------------------------
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement, const std::string& customData) = 0;

    // --- rewarded videos -----------------------------------------------------------------------
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) = 0;

    // --- banner and rectangular banner -----------------------------------------------------------
    virtual void CreateBanner(const std::string& adUnitId, MediationBannerPosition position) = 0;
    virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual void CreateMRec(const std::string& adUnitId, MediationBannerPosition position) = 0;
    virtual void ShowMRec(const std::string& adUnitId) = 0;
    virtual void HideMRec(const std::string& adUnitId) = 0;

    // --- events --------------------------------------------------------------------------------
    AdsSdkEvent<> OnSdkInitialized;
    AdEvent OnInterstitialLoaded;
    LoadFailedEvent OnInterstitialLoadFailed;
    AdEvent OnInterstitialDisplayed;
    DisplayFailedEvent OnInterstitialDisplayFailed;
    AdEvent OnInterstitialHidden;
    AdEvent OnInterstitialRevenuePaid;
    AdEvent OnRewardedAdLoaded;
    LoadFailedEvent OnRewardedAdLoadFailed;
    AdEvent OnRewardedAdDisplayed;
    DisplayFailedEvent OnRewardedAdDisplayFailed;
    AdEvent OnRewardedAdHidden;
    RewardEvent OnRewardedAdReceivedReward;
    AdEvent OnRewardedAdRevenuePaid;
    AdEvent OnBannerLoaded;
    LoadFailedEvent OnBannerLoadFailed;
    AdEvent OnBannerRevenuePaid;
    AdEvent OnMRecRevenuePaid;

    static std::shared_ptr<MediationSdk> MakeSimulated(sdk::SdkRuntime& runtime);
};

} // namespace engine
