#pragma once
// The second ad network: the app-open ad (at start and on the return to the foreground) and a
// banner that stands in for the mediation banner when the remote ShowAdmobBanner is on. Each kind
// runs a small state machine over AdViewState. Requests come only through Korv_AdsManager, which
// applies the remote gates first; paid events go to the attribution service.
//
// The network's SDK may call back on its own threads: every handler here hands its work to the
// main thread first, so the state machines only ever change there.

#include "platform/core/Component.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/sdk/AppOpenNetworkSdk.hpp"

#include <functional>
#include <memory>
#include <string>

namespace game {

enum class AdType { TestAds = 0, LiveAds = 1 };
enum class AdViewState { Idle = 0, IsLoading = 1, IsLoaded = 2, IsShowing = 3 };

class MyAdsManagernew final : public engine::Component {
public:
    // The live manager; Instance() finds one in the loaded scenes when none has registered.
    static inline engine::Ref<MyAdsManagernew> instance;
    static MyAdsManagernew* Instance();

    // --- designer data (empty identifiers are filled from settings/ads.json) -----------------
    AdType adType = AdType::LiveAds;
    std::string appOpenId_Three_Gb;
    std::string admobBannerId_Three_Gb;
    engine::AdPosition bannerPosition = engine::AdPosition::Bottom;
    engine::Ref<engine::GameObject> simpleBanner;

    // --- runtime -------------------------------------------------------------------------------
    std::string admobOpenAppAdsId;
    std::string admobBannerId;
    std::shared_ptr<engine::BannerView> admobBannerView;
    std::shared_ptr<engine::AppOpenAd> admobOpenAppView;
    AdViewState admobBannerViewState = AdViewState::Idle;
    AdViewState admobOpenAppViewState = AdViewState::Idle;
    bool isAdmobInitialized = false;
    bool initialCall = false;

    static void Reflect(engine::TypeBuilder<MyAdsManagernew>& t);

    void SetAdIds();
    void InitializeAds();
    static bool IsInternetAvailable();

    // --- app-open ------------------------------------------------------------------------------
    void RequestAndShowOpenAppAd();
    void ShowOpenAppAdIfAvailable();
    void LoadAppOpenAd();
    void LoadAppOpenOnly();
    void ShowAppOpenOnStart();
    void RegisterAppOpenEventHandlers(const std::shared_ptr<engine::AppOpenAd>& ad);

    // --- banner --------------------------------------------------------------------------------
    void RequestAndShowAdmobBanner();
    void LoadBannerAd();
    void CreateBannerView();
    void ListenToBannerAdEvents();
    void ShowAdmobBanner();
    void HideAdmobBanner();

    void OnAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdValue& value);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::AppOpenNetworkSdk& Network() const;
    void LoadAppOpen(bool showWhenLoaded);
    void OnAppOpenLoaded(std::shared_ptr<engine::AppOpenAd> ad, bool hasError, bool showWhenLoaded);
    // Runs `work` on this manager on the main thread, whatever thread the SDK called from; nothing
    // runs once the manager is gone.
    std::function<void(std::function<void(MyAdsManagernew&)>)> MainThread();
    void SetSimpleBanner(bool on);
};

} // namespace game

template <>
struct engine::EnumNames<game::AdType> {
    static constexpr std::pair<game::AdType, std::string_view> values[] = {{game::AdType::TestAds, "TestAds"},
                                                                           {game::AdType::LiveAds, "LiveAds"}};
};

template <>
struct engine::EnumNames<game::AdViewState> {
    using S = game::AdViewState;
    static constexpr std::pair<S, std::string_view> values[] = {
        {S::Idle, "Idle"}, {S::IsLoading, "IsLoading"}, {S::IsLoaded, "IsLoaded"}, {S::IsShowing, "IsShowing"}};
};

template <>
struct engine::EnumNames<engine::AdPosition> {
    using P = engine::AdPosition;
    static constexpr std::pair<P, std::string_view> values[] = {
        {P::Top, "Top"},           {P::Bottom, "Bottom"},         {P::TopLeft, "TopLeft"},
        {P::TopRight, "TopRight"}, {P::BottomLeft, "BottomLeft"}, {P::BottomRight, "BottomRight"},
        {P::Center, "Center"}};
};
