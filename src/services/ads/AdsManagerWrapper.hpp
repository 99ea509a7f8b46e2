#pragma once
// The mediation ads network manager, reached only through Korv_AdsManager. Here: its presence,
// the readiness it reports and the signals the level flow sends it; the mediation SDK behind it
// (loading, showing, revenue, the no-internet panel) comes with the ads work.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <functional>

namespace game {

class AdsManagerWrapper final : public engine::Component {
public:
    static inline engine::Ref<AdsManagerWrapper> Instance;

    // What the network reports as ready to show.
    bool interstitialReady = false;
    bool rewardedReady = false;

    static void Reflect(engine::TypeBuilder<AdsManagerWrapper>& t);

    bool isInterStitialAvailable() const { return interstitialReady; }
    bool isRewardedVideoAvailable() const { return rewardedReady; }

    void LoadInterstitial();
    void LoadRewardedAd();
    void ShowInterstitial();
    // Runs `onReward` once the video was watched; with no video ready it never runs.
    void ShowRewardedVideo(std::function<void()> onReward);
    void ShowBanner();
    void HideBanner();
    void CheckNetworkConnection();
    // The level flow reports that a level is on screen (the splash ends on the first).
    void LoadedSignal();

    int interstitialsShown() const { return interstitialsShown_; }
    int levelsSignalled() const { return levelsSignalled_; }
    bool bannerShown() const { return bannerShown_; }

    void Awake() override;

private:
    int interstitialsShown_ = 0;
    int levelsSignalled_ = 0;
    bool bannerShown_ = false;
};

} // namespace game
