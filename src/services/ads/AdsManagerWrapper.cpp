/*
 * Runs the mediation SDK from one persistent component. Awake claims Instance and fills the
 * identifiers, Start asks the SDK to initialise, and the SDK's answer sets InitSucceded, before
 * which requests to show an ad do nothing. From then on SDK events drive the work: a closed
 * interstitial loads the next, paid revenue is reported, and an earned reward raises a flag that
 * Update turns into the caller's callback. AdShown ties the full-screen ads to OnApplicationPause,
 * so that returning from an ad does not ask for another. The network check ends in the same
 * InitializeMax as Start.
 */
#include "services/ads/AdsManagerWrapper.hpp"

#include "game/progress/Counters.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "platform/ui/Text.hpp"
#include "services/ads/AdRevenue.hpp"
#include "services/ads/AdsSettings.hpp"
#include "services/ads/Korv_AdsManager.hpp"
#include "services/ads/MyAdsManagernew.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

namespace game {

namespace {

// Seconds between two app-open requests on resume, counted from the last one that passed.
constexpr double kResumeAdSpacing = 30;
// The no-internet check: first run and repeat of the strict check (game seconds, by name), and
// the routine's real-time waits.
constexpr float kStrictCheckFirst = 2;
constexpr float kStrictCheckEvery = 3;
constexpr float kShortWait = 0.2f;
constexpr float kLongWait = 0.6f;
// After an interstitial closes, the next return to the foreground may ask for an app-open ad.
constexpr float kAdShownClearDelay = 2;

// Without a RemoteConfigManager instance every key reads as false. CheckNetworkConnection then
// does nothing, and a check started through CheckNetwork takes the strict form.
bool RemoteBool(AD_Placeholders key) {
    auto* config = RemoteConfigManager::Instance.get();
    return config && config->GetRemoteConfigBoolValue(key);
}
} // namespace

void AdsManagerWrapper::Reflect(engine::TypeBuilder<AdsManagerWrapper>& t) {
    t.Field("adType", &AdsManagerWrapper::adType);
    t.Field("SdkKey", &AdsManagerWrapper::SdkKey);
    t.Field("InterID", &AdsManagerWrapper::InterID);
    t.Field("RewardedID", &AdsManagerWrapper::RewardedID);
    t.Field("BannerID", &AdsManagerWrapper::BannerID);
    t.Field("RectBannerID", &AdsManagerWrapper::RectBannerID);
    t.Field("_log", &AdsManagerWrapper::_log);
    t.Field("useNoInternetPopup", &AdsManagerWrapper::useNoInternetPopup);
    t.Field("BannerBar", &AdsManagerWrapper::BannerBar);
    t.Field("NoInternetPanel", &AdsManagerWrapper::NoInternetPanel);
    t.Field("NoInternetPanelCloseButton", &AdsManagerWrapper::NoInternetPanelCloseButton);
    t.Field("splashScreen", &AdsManagerWrapper::splashScreen);
    t.Method("InitializeMax", &AdsManagerWrapper::InitializeMax);
    t.Method("InitializedMax", &AdsManagerWrapper::InitializedMax);
    t.Method("InitializedAdmob", &AdsManagerWrapper::InitializedAdmob);
    t.Method("LoadInterstitial", &AdsManagerWrapper::LoadInterstitial);
    t.Method("ShowInterstitial", &AdsManagerWrapper::ShowInterstitial);
    t.Method("LoadRewardedAd", &AdsManagerWrapper::LoadRewardedAd);
    t.Method("HideBanner", &AdsManagerWrapper::HideBanner);
    t.Method("HideRectBanner", &AdsManagerWrapper::HideRectBanner);
    t.Method("CheckNetworkConnection", &AdsManagerWrapper::CheckNetworkConnection);
    // CheckNetworkConnection passes this same string to IsInvoking and InvokeRepeating, so the
    // names have to change together.
    t.Method("CheckNetwork", &AdsManagerWrapper::CheckNetwork);
    t.Method("InitializedRemoteConfig", &AdsManagerWrapper::InitializedRemoteConfig);
    t.Method("EnableDisableNoInternetPopup", &AdsManagerWrapper::EnableDisableNoInternetPopup);
    t.Method("EnableDisbaleControls", &AdsManagerWrapper::EnableDisbaleControls);
    t.Method("EnableControllerOnClosingInternetPanel", &AdsManagerWrapper::EnableControllerOnClosingInternetPanel);
    t.Method("LoadedSignal", &AdsManagerWrapper::LoadedSignal);
}

void AdsManagerWrapper::Awake() {
    // A later copy destroys its own object and leaves before touching Instance, the identifiers or
    // the panels.
    if (Instance && Instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    // Only a root object is marked persistent here; one that has a parent is left as it is.
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
    AdsSettings settings(world());
    // A value set by the designer wins; the settings are read just for fields that are still
    // empty.
    auto fill = [&](std::string& field, std::string_view key) {
        if (field.empty()) field = settings.String(key);
    };
    fill(SdkKey, "mediation.sdkKey");
    fill(InterID, "mediation.interstitialId");
    fill(RewardedID, "mediation.rewardedId");
    fill(BannerID, "mediation.bannerId");
    fill(RectBannerID, "mediation.rectBannerId");
    if (BannerBar) BannerBar->SetActive(false);
    if (NoInternetPanel) NoInternetPanel->SetActive(false);
}

void AdsManagerWrapper::Start() {
    // A duplicate rejected in Awake must not initialise the SDK, should its Start still run.
    if (Instance.get() == this) InitializeMax();
}

engine::MediationSdk& AdsManagerWrapper::Sdk() const { return engine::sdk::SdkRuntime::Of(world()).Get<engine::MediationSdk>(); }

// Unscaled time keeps the spacing of resume ads independent of the game's time scale, so a paused
// or slowed game does not stretch it.
double AdsManagerWrapper::Now() const { return world().time().unscaledTime; }

// --- initialisation ------------------------------------------------------------------------------

void AdsManagerWrapper::InitializeMax() {
    // Start and the network check both arrive here. Once the SDK has answered, a further call does
    // nothing; before that, each call asks the SDK again, which lets the network check repeat a
    // start that got no answer.
    if (InitSucceded) return;
    Sdk().SetHasUserConsent(true);
    Log("InitCalled");
    engine::Ref<AdsManagerWrapper> self(this);
    // Subscribed before InitializeSdk, so an answer that comes during that call is not missed. The
    // handler holds a Ref and tests it, because the SDK's event can outlive this component.
    Sdk().OnSdkInitialized += [self] {
        if (AdsManagerWrapper* w = self.get()) w->OnSdkInitialized();
    };
    Sdk().SetSdkKey(SdkKey);
    Sdk().InitializeSdk();
}

void AdsManagerWrapper::OnSdkInitialized() {
    // Several InitializeMax calls before the SDK answered registered the handler several times.
    if (InitSucceded) return;
    // Must be set before the loads below: LoadInterstitial returns at once while it is false.
    InitSucceded = true;
    Log("InitSuccess");
    // The test identifiers replace whatever Awake or the designer put in the fields, and do so
    // before the first load, so no request in this mode goes out with a live identifier. The
    // rectangular banner shares the test banner's identifier.
    if (adType == AdsType::TestAds) {
        AdsSettings settings(world());
        InterID = settings.String("mediation.testInterstitialId");
        RewardedID = settings.String("mediation.testRewardedId");
        BannerID = settings.String("mediation.testBannerId");
        RectBannerID = BannerID;
        Sdk().ShowMediationDebugger();
    }
    Sdk().LoadRewardedAd(RewardedID);
    LoadInterstitial();
    // Kept apart from InitSucceded, which is a public field. If that were cleared and
    // initialisation ran again, a second set of handlers would report each payment and log each
    // event twice.
    if (sdkHandlersRegistered_) return;
    sdkHandlersRegistered_ = true;
    engine::Ref<AdsManagerWrapper> self(this);
    // While a full-screen ad is up the game underneath takes no touches.
    auto covered = [self](const std::string&, const engine::MediationAdInfo&) {
        if (self) Korv_AdsManager::SetFullScreenAdShown(true);
    };
    auto uncovered = [self](const std::string&, const engine::MediationAdInfo&) {
        if (self) Korv_AdsManager::SetFullScreenAdShown(false);
    };
    Sdk().OnInterstitialDisplayed += covered;
    Sdk().OnRewardedAdDisplayed += covered;
    Sdk().OnInterstitialHidden += uncovered;
    Sdk().OnRewardedAdHidden += uncovered;
    // The next interstitial is requested as soon as one closes, so that it has time to load before
    // it is wanted. AdShown is cleared later rather than here, because the app's return to the
    // foreground may arrive after this event and still has to find it set.
    Sdk().OnInterstitialHidden += [self](const std::string&, const engine::MediationAdInfo&) {
        if (AdsManagerWrapper* w = self.get()) {
            w->LoadInterstitial();
            w->StartRoutine(w->ClearAdShownLater());
        }
    };
    Sdk().OnInterstitialLoadFailed += [self](const std::string&, const engine::MediationErrorInfo&) {
        if (self)
            FirebaseAnalytics::Event("interstitial_failed_to_load", "interstitial_failed_to_load", "interstitial_failed_to_load");
    };
    Sdk().OnInterstitialDisplayed += [self](const std::string&, const engine::MediationAdInfo&) {
        if (self) FirebaseAnalytics::Event("interstitial_shown", "interstitial_shown", "interstitial_shown");
    };
    Sdk().OnInterstitialDisplayFailed += [self](const std::string&, const engine::MediationErrorInfo&,
                                                const engine::MediationAdInfo&) {
        if (self)
            FirebaseAnalytics::Event("interstitial_failed_to_show", "interstitial_failed_to_show", "interstitial_failed_to_show");
    };
    // One handler serves rewarded videos, interstitials and banners; the format reaches the
    // reports through info.adFormat.
    auto revenue = [self](const std::string& unit, const engine::MediationAdInfo& info) {
        if (AdsManagerWrapper* w = self.get()) w->OnRevenuePaid(unit, info);
    };
    Sdk().OnRewardedAdRevenuePaid += revenue;
    Sdk().OnInterstitialRevenuePaid += revenue;
    Sdk().OnBannerRevenuePaid += revenue;
}

void AdsManagerWrapper::InitializedAdmob() {
    if (MyAdsManagernew* second = MyAdsManagernew::Instance()) second->InitializeAds();
}

// --- interstitials -------------------------------------------------------------------------------

void AdsManagerWrapper::LoadInterstitial() {
    if (!InitSucceded) return;
    FirebaseAnalytics::Event("interstitial_rqt_to_load", "interstitial_rqt_to_load", "interstitial_rqt_to_load");
    Sdk().LoadInterstitial(InterID);
}

bool AdsManagerWrapper::isInterStitialAvailable() const { return InitSucceded && Sdk().IsInterstitialReady(InterID); }

void AdsManagerWrapper::ShowInterstitial() {
    // Readiness is tested before AdShown is set; otherwise a request that shows nothing would make
    // the next return to the foreground pass for the end of an ad.
    if (!InitSucceded || !Sdk().IsInterstitialReady(InterID)) return;
    // Set before the SDK call, since the ad may pause the app as soon as it is shown.
    AdShown = true;
    Sdk().ShowInterstitial(InterID, "", "");
}

engine::Routine AdsManagerWrapper::ClearAdShownLater() {
    // Waits in real time, so a stopped game clock does not hold the flag up. If OnApplicationPause
    // has already cleared it, the assignment below changes nothing.
    co_await engine::Wait::RealSeconds(kAdShownClearDelay);
    AdShown = false;
}

// --- rewarded videos -----------------------------------------------------------------------------

void AdsManagerWrapper::ShowRewardedVideo(std::function<void()> _Reward, const std::string& placement) {
    if (!InitSucceded) return;
    engine::Ref<AdsManagerWrapper> self(this);
    Sdk().OnRewardedAdReceivedReward +=
        [self](const std::string&, const engine::MediationReward&, const engine::MediationAdInfo&) {
            if (AdsManagerWrapper* w = self.get()) w->isRewarded = true;
        };
    // With no video ready the call only requests a load. The callback is not kept for that video,
    // so the caller has to ask again once IsRewardedVideoAvailable returns true.
    if (!Sdk().IsRewardedAdReady(RewardedID)) {
        LoadRewardedAd();
        return;
    }
    // The callback waits here until Update sees isRewarded. A later call that gets this far
    // replaces it.
    RewardHandle = std::move(_Reward);
    AdShown = true;
    Sdk().ShowRewardedAd(RewardedID, placement);
}

bool AdsManagerWrapper::IsRewardedVideoAvailable() const { return InitSucceded && Sdk().IsRewardedAdReady(RewardedID); }

void AdsManagerWrapper::LoadRewardedAd() { Sdk().LoadRewardedAd(RewardedID); }

void AdsManagerWrapper::Update() {
    // The reward runs here, in a frame update, never inside the SDK's event.
    if (!isRewarded) return;
    // The flag is lowered before the callback runs, so one reward is paid once even if several
    // handlers raised it for the same event.
    isRewarded = false;
    if (RewardHandle) {
        // The callback is moved out and the field emptied before the call. A reward that itself
        // calls ShowRewardedVideo can then store a new callback without it being wiped on return.
        auto reward = std::move(RewardHandle);
        RewardHandle = nullptr;
        reward();
    }
}

// --- banners -------------------------------------------------------------------------------------

void AdsManagerWrapper::ShowBanner(engine::MediationBannerPosition position) {
    // While the banner is up a further call is ignored, including its position; to move the
    // banner, call HideBanner first.
    if (!InitSucceded || BannerShown) return;
    Sdk().CreateBanner(BannerID, position);
    Sdk().SetBannerExtraParameter(BannerID, "adaptive_banner", "true");
    Sdk().ShowBanner(BannerID);
    Log("Banner Show");
    if (BannerBar) BannerBar->SetActive(true);
    BannerShown = true;
}

void AdsManagerWrapper::HideBanner() {
    if (!InitSucceded || !BannerShown) return;
    Sdk().HideBanner(BannerID);
    if (BannerBar) BannerBar->SetActive(false);
    BannerShown = false;
}

void AdsManagerWrapper::ShowRectBanner(engine::MediationBannerPosition position) {
    // Unlike the bottom banner, no shown state is kept for this one, so each call after
    // initialisation reaches the SDK.
    if (!InitSucceded) return;
    Sdk().CreateMRec(RectBannerID, position);
    Sdk().ShowMRec(RectBannerID);
}

void AdsManagerWrapper::HideRectBanner() {
    if (InitSucceded) Sdk().HideMRec(RectBannerID);
}

// --- revenue -------------------------------------------------------------------------------------

void AdsManagerWrapper::OnRevenuePaid(const std::string& adUnitId, const engine::MediationAdInfo& info) {
    // Only the analytics events wait for Firebase. The attribution report below is sent either
    // way.
    if (FirebaseAnalytics::isInitialized) {
        const std::string& network = info.networkName;
        // These are comparisons of text, so the names must match exactly. A payment from "AdMob"
        // skips the ad_impression event but still logs the level event and goes to attribution;
        // one from another network does all three.
        if (network != kAdMob && network != kGoogleAdManagerNative && network != kGoogleAdMob)
            AdRevenue::LogAnalyticsEvent(world(), kAdImpression,
                                         {{"ad_platform", std::string("AppLovin")},
                                          {"ad_source", info.networkName},
                                          {"ad_unit_name", info.adUnitIdentifier},
                                          {"ad_format", info.adFormat},
                                          {"value", info.revenue},
                                          {"currency", std::string("USD")}});
        AdRevenue::LogAnalyticsEvent(world(), "ad_levelnum_" + OneBased(Prefs::GetInt(keys::LevelNum, 0)));
    }
    AdRevenue::ReportToAttribution(world(), engine::sdk::MediationNetwork::ApplovinMax, info.revenue,
                                   {{"ad_unit", adUnitId}, {"ad_type", info.adFormat}});
}

// --- the return to the foreground ------------------------------------------------------------------

void AdsManagerWrapper::OnApplicationPause(bool paused) {
    // Only the return to the foreground matters; going to the background changes nothing.
    if (paused) return;
    // The flag is used up by one return and Time1ForAds stays untouched. The next return without
    // an ad of ours can therefore ask for an app-open ad at once if the spacing has already
    // passed.
    if (AdShown) {
        // The pause came from our own full-screen ad.
        AdShown = false;
        return;
    }
    if (isDelayCompleteForAds()) {
        engine::Log::Info("............ShowAppOpen (canShowAppOpenOnResume) called");
        Korv_AdsManager::ShowAppOpen(AD_Placeholders::CanShowAppOpenOnResume);
    }
}

bool AdsManagerWrapper::isDelayCompleteForAds() {
    // Not a plain query: passing also restarts the spacing, whatever then becomes of the ad
    // request. After a pass at 100 s, a call at 130 s fails because 30 is not greater than 30,
    // while one at 131 s passes and becomes the new starting point. The initial -1e300 lets the
    // first call through.
    if (Now() - Time1ForAds > kResumeAdSpacing) {
        setTime1ForAds();
        return true;
    }
    return false;
}

void AdsManagerWrapper::setTime1ForAds() { Time1ForAds = Now(); }

// --- the no-internet check -----------------------------------------------------------------------

void AdsManagerWrapper::CheckNetworkConnection() {
    // oneTimeCheckOnly is set when the player closes the panel in flexible mode, and from then on
    // no check starts from here.
    if (GlobalThread::oneTimeCheckOnly || !RemoteBool(AD_Placeholders::UseNoInternetPopup)) return;
    if (useNoInternetPopup) {
        ++networkChecks_;
        StartRoutine(NetworkCheckRoutine());
    }
    // Flexible mode ends here with at most the one routine above: the close button stays as it was
    // and nothing repeats.
    if (RemoteBool(AD_Placeholders::FlexibleNetworkCheck)) return;
    // In strict mode the close button is hidden, so the panel goes away when the connection
    // returns and not by that button.
    if (NoInternetPanelCloseButton) NoInternetPanelCloseButton->SetActive(false);
    // Calling this method again must not add a second repeating check. Counted from the first
    // call, the checks start at 2, 5, 8 seconds and so on in game time.
    if (!IsInvoking("CheckNetwork")) InvokeRepeating("CheckNetwork", kStrictCheckFirst, kStrictCheckEvery);
}

void AdsManagerWrapper::CheckNetwork() {
    ++networkChecks_;
    StartRoutine(NetworkCheckRoutine());
}

engine::Routine AdsManagerWrapper::NetworkCheckRoutine() {
    co_await engine::Wait::RealSeconds(kShortWait);
    // The mode is read once, after the first wait, so a routine keeps it to the end. The flexible
    // form tests the connection a single time and initialises either way: offline it shows the
    // panel and reaches InitializeMax after about 0.2 + 0.6 + 0.6 = 1.4 s, online after about 0.8
    // s. It does not hide the panel itself.
    if (RemoteBool(AD_Placeholders::FlexibleNetworkCheck)) {
        if (!Korv_AdsManager::IsInternetAvailable()) {
            EnableDisableNoInternetPopup(true);
            co_await engine::Wait::RealSeconds(kLongWait);
        }
        InitializedRemoteConfig();
        co_await engine::Wait::RealSeconds(kLongWait);
        InitializeMax();
        co_return;
    }
    // The strict form stays in this loop for as long as the device is offline. If the third test
    // is the first to succeed, the tests fall at about 0.2, 0.8 and 1.4 s, the panel closes at 1.6
    // s and InitializeMax follows at 2.2 s.
    while (!Korv_AdsManager::IsInternetAvailable()) {
        EnableDisableNoInternetPopup(true);
        co_await engine::Wait::RealSeconds(kLongWait);
    }
    co_await engine::Wait::RealSeconds(kShortWait);
    EnableDisableNoInternetPopup(false);
    // Remote configuration goes first and gets a head start of kLongWait over the ads SDK.
    InitializedRemoteConfig();
    co_await engine::Wait::RealSeconds(kLongWait);
    InitializeMax();
}

void AdsManagerWrapper::InitializedRemoteConfig() {
    if (auto* config = RemoteConfigManager::Instance.get()) config->InitializeAfterInternet();
}

void AdsManagerWrapper::EnableDisableNoInternetPopup(bool status) {
    if (NoInternetPanel) NoInternetPanel->SetActive(status);
}

void AdsManagerWrapper::EnableControllerOnClosingInternetPanel() {
    EnableControlsRequested.Invoke();
    // Closing the panel in flexible mode stops later calls of CheckNetworkConnection. In strict
    // mode the flag stays as it was and the checks go on.
    if (RemoteBool(AD_Placeholders::FlexibleNetworkCheck)) GlobalThread::oneTimeCheckOnly = true;
}

// --- small helpers -------------------------------------------------------------------------------

void AdsManagerWrapper::ShowPanel(engine::GameObject* panel) {
    if (panel) panel->SetActive(true);
}

void AdsManagerWrapper::HidePanel(engine::GameObject* panel) {
    if (panel) panel->SetActive(false);
}

void AdsManagerWrapper::EnableDisbaleControls(bool status) {
    (status ? EnableControlsRequested : DisableControlsRequested).Invoke();
}

void AdsManagerWrapper::Log(const std::string& text) {
    engine::Log::Info(text);
    // The on-screen text is optional and holds just the latest message, as each call replaces the
    // one before.
    if (_log) _log->SetText(text);
}

void AdsManagerWrapper::LoadedSignal() {
    // Counted before the listeners run, so one that reads levelsSignalled() already sees this
    // level. The callbacks bound by the designer come before the LevelLoaded subscribers.
    ++levelsSignalled_;
    splashScreen.Invoke();
    LevelLoaded.Invoke();
}

} // namespace game
