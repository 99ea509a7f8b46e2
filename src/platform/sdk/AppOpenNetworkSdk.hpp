#pragma once
// The second ad network's SDK: app-open ads and a banner view. Its completions and ad events may
// arrive on the SDK's own threads; whoever handles them hands the work to the main thread before
// touching game state. Paid events carry the amount in micros.
//
// The game reaches it through the world's SDK runtime: SdkRuntime::Of(world).Get<AppOpenNetworkSdk>()
// makes the simulated one (platform/sdk/AppOpenNetworkSimulated.hpp) unless a test installed another.

#include "platform/sdk/AdsSdkEvent.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

namespace sdk {
class SdkRuntime;
}

// What a paid event reports. Its type name, "AdValue", is part of the revenue report.
struct AdValue {
    static constexpr const char* kTypeName = "AdValue";
    enum class PrecisionType { Unknown, Estimated, PublisherProvided, Precise };
    int64_t Value = 0; // micros of the currency
    std::string CurrencyCode = "USD";
    PrecisionType Precision = PrecisionType::Unknown;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdRequest {
    std::string keywords;
};

// Where the banner view sits.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {}; }
};

// A loaded app-open ad: shown once, then destroyed.
class AppOpenAd {
public:
    virtual ~AppOpenAd() = default;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual bool CanShowAd() const = 0;

    AdsSdkEvent<const AdValue&> OnAdPaid;
    AdsSdkEvent<> OnAdImpressionRecorded;
    AdsSdkEvent<> OnAdClicked;
    AdsSdkEvent<> OnAdFullScreenContentOpened;
    AdsSdkEvent<> OnAdFullScreenContentClosed;
    AdsSdkEvent<const AdError&> OnAdFullScreenContentFailed;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;

    AdsSdkEvent<> OnBannerAdLoaded;
    AdsSdkEvent<const AdError&> OnBannerAdLoadFailed;
    AdsSdkEvent<> OnAdFullScreenContentOpened;
    AdsSdkEvent<> OnAdFullScreenContentClosed;
    AdsSdkEvent<const AdValue&> OnAdPaid;
};

class AppOpenNetworkSdk {
public:
    // The loaded ad, or null with the error.
    using AppOpenLoaded = std::function<void(std::shared_ptr<AppOpenAd> ad, const AdError* error)>;

    virtual ~AppOpenNetworkSdk() = default;
    // Starts the SDK; `done` runs once it has (possibly on an SDK thread).
    virtual void Initialize(std::function<void()> done) = 0;
    virtual void LoadAppOpenAd(const std::string& adUnitId, const AdRequest& request, AppOpenLoaded done) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) = 0;

    static std::shared_ptr<AppOpenNetworkSdk> MakeSimulated(sdk::SdkRuntime& runtime);
};

} // namespace engine
