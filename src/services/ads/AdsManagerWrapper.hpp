#pragma once
// The mediation ads manager: initialises the mediation SDK, loads and shows interstitials and
// rewarded videos, shows and hides the bottom banner and the rectangular banner, reports ad
// revenue, turns the app's return to the foreground into an app-open request, and runs the
// no-internet check with its panel. Persistent, one per run; reached only through
// Korv_AdsManager (the level flow also tells it when a level is on screen).
//
// The player's controls belong to the game: the panel's buttons ask for them through the events
// below.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/sdk/MediationSdk.hpp"

#include <functional>
#include <string>

namespace engine {
class Text;
}

namespace game {

enum class AdsType { TestAds = 0, LiveAds = 1 };

class AdsManagerWrapper final : public engine::Component {
public:
    static inline engine::Ref<AdsManagerWrapper> Instance;
    // The moment (real seconds of the app's clock) of the last app-open-on-resume request that
    // passed; the first resume always qualifies.
    static inline double Time1ForAds = -1e300;

    // The game enables or disables the player's controls when these are raised.
    static inline engine::Event EnableControlsRequested;
    static inline engine::Event DisableControlsRequested;
    // Raised when the level flow reports a level on screen (the splash ends on the first).
    static inline engine::Event LevelLoaded;

    // Networks whose impressions are not logged as "ad_impression".
    static constexpr const char* kAdMob = "AdMob";
    static constexpr const char* kGoogleAdManagerNative = "Google Ad Manager Native";
    static constexpr const char* kGoogleAdMob = "Google AdMob";
    static constexpr const char* kAdImpression = "ad_impression";

    // --- designer data (empty identifiers are filled from settings/ads.json) -----------------
    AdsType adType = AdsType::LiveAds;
    std::string SdkKey;
    std::string InterID;
    std::string RewardedID;
    std::string BannerID;
    std::string RectBannerID;
    engine::Ref<engine::Text> _log;
    bool useNoInternetPopup = false;
    engine::Ref<engine::GameObject> BannerBar;
    engine::Ref<engine::GameObject> NoInternetPanel;
    engine::Ref<engine::GameObject> NoInternetPanelCloseButton;
    // The splash of this run: told (bound to its LoadedSignal) each time a level is on screen.
    engine::CallbackList splashScreen;

    // --- runtime -------------------------------------------------------------------------------
    std::function<void()> RewardHandle;
    bool isRewarded = false;
    bool InitSucceded = false;
    bool AdShown = false;
    bool BannerShown = false;

    static void Reflect(engine::TypeBuilder<AdsManagerWrapper>& t);

    void InitializeMax();
    void InitializedMax() { InitializeMax(); }
    void InitializedAdmob();

    void LoadInterstitial();
    bool isInterStitialAvailable() const;
    void ShowInterstitial();

    void ShowRewardedVideo(std::function<void()> _Reward, const std::string& placement = {});
    bool IsRewardedVideoAvailable() const;
    void LoadRewardedAd();

    void ShowBanner(engine::MediationBannerPosition position = engine::MediationBannerPosition::BottomCenter);
    void HideBanner();
    void ShowRectBanner(engine::MediationBannerPosition position = engine::MediationBannerPosition::Centered);
    void HideRectBanner();

    void CheckNetworkConnection();
    void CheckNetwork();
    void InitializedRemoteConfig();
    void EnableDisableNoInternetPopup(bool status);

    bool isDelayCompleteForAds();
    void setTime1ForAds();

    void Log(const std::string& text);

    // --- for UI controls ------------------------------------------------------------------------
    void ShowPanel(engine::GameObject* panel);
    void HidePanel(engine::GameObject* panel);
    void EnableDisbaleControls(bool status);
    void EnableControllerOnClosingInternetPanel();

    // The level flow: a level is on screen.
    void LoadedSignal();
    int levelsSignalled() const { return levelsSignalled_; }
    // Network check routines started in this run (each CheckNetwork starts one).
    int networkChecksStarted() const { return networkChecks_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    engine::MediationSdk& Sdk() const;
    void OnSdkInitialized();
    void OnRevenuePaid(const std::string& adUnitId, const engine::MediationAdInfo& info);
    engine::Routine ClearAdShownLater();
    engine::Routine NetworkCheckRoutine();
    double Now() const;

    int levelsSignalled_ = 0;
    int networkChecks_ = 0;
    bool sdkHandlersRegistered_ = false;
};

} // namespace game

template <>
struct engine::EnumNames<game::AdsType> {
    static constexpr std::pair<game::AdsType, std::string_view> values[] = {{game::AdsType::TestAds, "TestAds"},
                                                                            {game::AdsType::LiveAds, "LiveAds"}};
};
