#pragma once
// The simulated mediation SDK: initialises after the scenario's start-up time when online, loads
// each ad kind with its fill rate and latency on its own worker thread, shows full-screen ads and
// banners on the ads overlay, and pays the scenario's revenue for each impression, naming the
// networks of the scenario in turn. Every handler runs on the main thread, on a frame the game's
// clock fixes.
//
// A full-screen ad covers the app: the app is paused while it is up (the game's pause callbacks
// run), and resumed when the player closes it.

#include "platform/sdk/AdsScenario.hpp"
#include "platform/sdk/MediationSdk.hpp"

#include <map>
#include <memory>
#include <string>

namespace engine::sdk {

class ServiceThread;
class SdkRuntime;

class MediationSimulated final : public MediationSdk {
public:
    MediationSimulated(SdkRuntime& runtime, AdsScenario scenario);
    ~MediationSimulated() override;

    void SetHasUserConsent(bool consent) override { consent_ = consent; }
    void SetSdkKey(const std::string& key) override { key_ = key; }
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    void ShowMediationDebugger() override;

    void LoadInterstitial(const std::string& adUnitId) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement, const std::string& customData) override;

    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) override;

    void CreateBanner(const std::string& adUnitId, MediationBannerPosition position) override;
    void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    void CreateMRec(const std::string& adUnitId, MediationBannerPosition position) override;
    void ShowMRec(const std::string& adUnitId) override;
    void HideMRec(const std::string& adUnitId) override;

    const std::string& sdkKey() const { return key_; }
    const std::map<std::string, std::string>& bannerExtras() const { return bannerExtras_; }

private:
    enum class Kind { Interstitial, Rewarded, Banner, MRec };
    struct Slot {
        bool loading = false;
        bool ready = false;
        int generation = 0; // a load answered after a newer one started is dropped
        std::string network;
    };
    struct View {
        bool created = false;
        bool loaded = false;
        bool visible = false;
        bool paid = false; // the loaded creative's impression has been paid
        int generation = 0;
        std::string network;
        MediationBannerPosition position = MediationBannerPosition::BottomCenter;
    };

    const AdKindScenario& Scenario(Kind kind) const;
    std::string NextNetwork(Kind kind);
    MediationAdInfo Info(Kind kind, const std::string& unit, const std::string& network) const;
    void Load(Kind kind, const std::string& unit);
    void ShowFullScreen(Kind kind, const std::string& unit, const std::string& placement);
    void CreateView(Kind kind, const std::string& unit, MediationBannerPosition position);
    void UpdateView(Kind kind, const std::string& unit);

    SdkRuntime& runtime_;
    AdsScenario scenario_;
    std::shared_ptr<ServiceThread> thread_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool consent_ = false;
    bool initializing_ = false;
    bool initialized_ = false;
    std::string key_;
    std::map<std::string, Slot> interstitials_, rewarded_;
    std::map<std::string, View> banners_, mrecs_;
    std::map<std::string, std::string> bannerExtras_;
    std::map<Kind, size_t> nextNetwork_;
};

} // namespace engine::sdk
