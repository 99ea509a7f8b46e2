/*
 * Runs the second network's app-open ad and banner as two separate state machines on one
 * persistent component. Start picks the ad unit ids and initializes the SDK, and requests then
 * load, show or do nothing depending on the current AdViewState. SDK answers are posted to the
 * main thread, where they move the state on, switch the simpleBanner object and report full-screen
 * ads to Korv_AdsManager. Paid events become revenue reports for attribution.
 */
#include "services/ads/MyAdsManagernew.hpp"

#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "services/ads/AdRevenue.hpp"
#include "services/ads/AdsManagerWrapper.hpp"
#include "services/ads/AdsSettings.hpp"
#include "services/ads/Korv_AdsManager.hpp"

namespace game {

void MyAdsManagernew::Reflect(engine::TypeBuilder<MyAdsManagernew>& t) {
    t.Field("adType", &MyAdsManagernew::adType);
    t.Field("appOpenId_Three_Gb", &MyAdsManagernew::appOpenId_Three_Gb);
    t.Field("admobBannerId_Three_Gb", &MyAdsManagernew::admobBannerId_Three_Gb);
    t.Field("bannerPosition", &MyAdsManagernew::bannerPosition);
    t.Field("simpleBanner", &MyAdsManagernew::simpleBanner);
    // The close handler schedules this method through Invoke with the same text, so a rename has
    // to change both places.
    t.Method("LoadAppOpenOnly", &MyAdsManagernew::LoadAppOpenOnly);
    t.Method("RequestAndShowOpenAppAd", &MyAdsManagernew::RequestAndShowOpenAppAd);
    t.Method("RequestAndShowAdmobBanner", &MyAdsManagernew::RequestAndShowAdmobBanner);
    t.Method("HideAdmobBanner", &MyAdsManagernew::HideAdmobBanner);
}

// Works before Awake has registered the manager: it searches the current world, stores what it
// finds and makes it persistent if it has no parent. Returns null when there is no world or no
// manager in it, so callers must test the result.
MyAdsManagernew* MyAdsManagernew::Instance() {
    if (MyAdsManagernew* m = instance.get()) return m;
    engine::World* world = engine::World::Current();
    if (!world) return nullptr;
    MyAdsManagernew* found = world->FindObjectOfType<MyAdsManagernew>();
    if (!found) return nullptr;
    instance = found;
    if (!found->transform().parent()) world->DontDestroyOnLoad(found->gameObject());
    return found;
}

void MyAdsManagernew::Awake() {
    // Instance() may have registered this very object already, so only a different live instance
    // makes this one a duplicate.
    if (instance && instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    instance = this;
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
    AdsSettings settings(world());
    // Identifiers set by the designer win; the settings file fills only the empty ones. SetAdIds
    // copies these fields later, so they must be filled before Start.
    if (appOpenId_Three_Gb.empty()) appOpenId_Three_Gb = settings.String("secondNetwork.appOpenId");
    if (admobBannerId_Three_Gb.empty()) admobBannerId_Three_Gb = settings.String("secondNetwork.bannerId");
    SetSimpleBanner(false);
}

void MyAdsManagernew::Start() {
    // A duplicate that Awake has marked for destruction must not initialize the SDK a second time.
    if (instance.get() != this) return;
    // The ids come first because the initialization callback may go straight on to load an
    // app-open ad with them.
    SetAdIds();
    InitializeAds();
}

// Destroy() is called on each ad explicitly before the pointer is dropped, since the pointers are
// shared and letting go of one need not end the ad. SDK work still queued finds the Ref empty and
// does nothing.
void MyAdsManagernew::OnDestroy() {
    if (admobOpenAppView) admobOpenAppView->Destroy();
    if (admobBannerView) admobBannerView->Destroy();
    admobOpenAppView.reset();
    admobBannerView.reset();
}

void MyAdsManagernew::SetAdIds() {
    if (adType == AdType::LiveAds) {
        admobBannerId = admobBannerId_Three_Gb;
        admobOpenAppAdsId = appOpenId_Three_Gb;
        return;
    }
    // Test ids are read from the settings on each call, and the designer fields keep the live ids
    // untouched.
    AdsSettings settings(world());
    admobBannerId = settings.String("secondNetwork.testBannerId");
    admobOpenAppAdsId = settings.String("secondNetwork.testAppOpenId");
}

engine::AppOpenNetworkSdk& MyAdsManagernew::Network() const {
    return engine::sdk::SdkRuntime::Of(world()).Get<engine::AppOpenNetworkSdk>();
}

bool MyAdsManagernew::IsInternetAvailable() { return Korv_AdsManager::IsInternetAvailable(); }

std::function<void(std::function<void(MyAdsManagernew&)>)> MyAdsManagernew::MainThread() {
    // The Ref and the queue pointer are taken now, so the returned function does not touch the
    // component on an SDK thread.
    engine::Ref<MyAdsManagernew> self(this);
    engine::MainThreadQueue* queue = &world().mainThread();
    return [self, queue](std::function<void(MyAdsManagernew&)> work) {
        queue->Post([self, work = std::move(work)] {
            // Tested when the job runs and not when it is posted, because the manager can be
            // destroyed between the two.
            if (MyAdsManagernew* m = self.get()) work(*m);
        });
    };
}

void MyAdsManagernew::InitializeAds() {
    if (initialCall) return;
    // Set before the connection test, so this component makes a single attempt: a first call made
    // offline uses it up, and later calls return at once.
    initialCall = true;
    if (!IsInternetAvailable() || isAdmobInitialized) return;
    auto post = MainThread();
    Network().Initialize([post] {
        post([](MyAdsManagernew& m) {
            m.isAdmobInitialized = true;
            // The stored flag is written by Korv_AdsManager::ShowInterstitial, so a fresh install
            // starts without an app-open ad.
            if (Prefs::GetInt(keys::StartShowAppOpen, 0) == 1) m.ShowAppOpenOnStart();
        });
    });
}

// --- app-open ------------------------------------------------------------------------------------

void MyAdsManagernew::ShowAppOpenOnStart() {
    engine::Log::Info("............ShowAppOpen (canShowAppOpenOnStart) called");
    // The return to the foreground after this ad must not ask for another one.
    if (AdsManagerWrapper* wrapper = AdsManagerWrapper::Instance.get()) wrapper->AdShown = true;
    // Goes out through Korv_AdsManager, although it ends in this class again, so that the remote
    // gates and the removal flag apply to the start ad too.
    Korv_AdsManager::ShowAppOpen(AD_Placeholders::CanShowAppOpenOnStart);
}

void MyAdsManagernew::RequestAndShowOpenAppAd() {
    if (!IsInternetAvailable() && !isAdmobInitialized) return;
    // Idle starts a load that shows itself when done, and a preloaded ad is shown at once. A
    // request during a load is dropped, not remembered: if LoadAppOpenOnly began that load, the ad
    // stops at IsLoaded and waits for the next request.
    switch (admobOpenAppViewState) {
    case AdViewState::Idle: LoadAppOpenAd(); break;
    case AdViewState::IsLoaded: ShowOpenAppAdIfAvailable(); break;
    case AdViewState::IsLoading:
    case AdViewState::IsShowing: break;
    }
}

void MyAdsManagernew::ShowOpenAppAdIfAvailable() {
    if (admobOpenAppViewState != AdViewState::IsLoaded || !admobOpenAppView) return;
    // Changed before Show(), so another request arriving ahead of the SDK's opened event finds
    // IsShowing and is ignored.
    admobOpenAppViewState = AdViewState::IsShowing;
    admobOpenAppView->Show();
}

void MyAdsManagernew::LoadAppOpenAd() { LoadAppOpen(true); }
void MyAdsManagernew::LoadAppOpenOnly() { LoadAppOpen(false); }

// Starts a fresh load and gives up the previous ad first. showWhenLoaded travels with the
// callbacks to OnAppOpenLoaded, which is how a preload and a load-and-show share this path.
void MyAdsManagernew::LoadAppOpen(bool showWhenLoaded) {
    if (admobOpenAppView) admobOpenAppView->Destroy();
    admobOpenAppView.reset();
    admobOpenAppViewState = AdViewState::IsLoading;
    auto post = MainThread();
    Network().LoadAppOpenAd(admobOpenAppAdsId, engine::AdRequest{},
                            [post, showWhenLoaded](std::shared_ptr<engine::AppOpenAd> ad, const engine::AdError* error) {
                                // Only the fact of an error is kept. The posted work runs after
                                // this callback has returned, when the SDK's error pointer may no
                                // longer be valid.
                                const bool hasError = error != nullptr;
                                // The lambda is mutable so that the captured ad can be moved on;
                                // in a const lambda std::move would only copy the shared pointer.
                                post([ad = std::move(ad), hasError, showWhenLoaded](MyAdsManagernew& m) mutable {
                                    m.OnAppOpenLoaded(std::move(ad), hasError, showWhenLoaded);
                                });
                            });
}

void MyAdsManagernew::OnAppOpenLoaded(std::shared_ptr<engine::AppOpenAd> ad, bool hasError, bool showWhenLoaded) {
    if (admobOpenAppViewState != AdViewState::IsLoading) {
        // A load that finished after the manager moved on (the SDK answered twice): let it go.
        if (ad) ad->Destroy();
        return;
    }
    if (hasError || !ad) {
        // Back to Idle without a retry; the next request starts a new load.
        admobOpenAppViewState = AdViewState::Idle;
        return;
    }
    admobOpenAppView = std::move(ad);
    // ShowOpenAppAdIfAvailable tests both the view and this state, so both are set before it is
    // called. The handlers are attached before showing so that the opened event is not missed.
    admobOpenAppViewState = AdViewState::IsLoaded;
    RegisterAppOpenEventHandlers(admobOpenAppView);
    if (showWhenLoaded) ShowOpenAppAdIfAvailable();
}

void MyAdsManagernew::RegisterAppOpenEventHandlers(const std::shared_ptr<engine::AppOpenAd>& ad) {
    if (!ad) return;
    auto post = MainThread();
    ad->OnAdPaid += [post](const engine::AdValue& value) {
        post([value](MyAdsManagernew& m) { m.OnAdRevenuePaidEvent(m.appOpenId_Three_Gb, value); });
    };
    ad->OnAdFullScreenContentOpened += [post] {
        post([](MyAdsManagernew& m) {
            m.admobOpenAppViewState = AdViewState::IsShowing;
            Korv_AdsManager::SetFullScreenAdShown(true);
        });
    };
    ad->OnAdFullScreenContentClosed += [post] {
        post([](MyAdsManagernew& m) {
            Korv_AdsManager::SetFullScreenAdShown(false);
            m.admobOpenAppViewState = AdViewState::Idle;
            // Preloads the next ad two seconds after this one closed, without showing it. A later
            // request then finds IsLoaded and shows it without a wait.
            m.Invoke("LoadAppOpenOnly", 2.0f);
        });
    };
    // Nothing is scheduled after a failed show. The used ad stays in admobOpenAppView until the
    // next load destroys it.
    ad->OnAdFullScreenContentFailed +=
        [post](const engine::AdError&) { post([](MyAdsManagernew& m) { m.admobOpenAppViewState = AdViewState::Idle; }); };
}

// --- banner --------------------------------------------------------------------------------------

void MyAdsManagernew::RequestAndShowAdmobBanner() {
    if (!IsInternetAvailable()) return;
    // IsLoaded means a banner that HideAdmobBanner has hidden, since a finished load goes straight
    // to IsShowing. Such a banner is brought back without a new load.
    switch (admobBannerViewState) {
    case AdViewState::Idle: LoadBannerAd(); break;
    case AdViewState::IsLoaded: ShowAdmobBanner(); break;
    case AdViewState::IsLoading:
    case AdViewState::IsShowing: break;
    }
}

void MyAdsManagernew::LoadBannerAd() {
    // The view is made once per run; after a failed load this manager does not ask again.
    if (admobBannerView) return;
    CreateBannerView();
    // Subscribed before LoadAd, so an answer that comes quickly still finds its handlers.
    ListenToBannerAdEvents();
    admobBannerViewState = AdViewState::IsLoading;
    if (admobBannerView) admobBannerView->LoadAd(engine::AdRequest{});
}

void MyAdsManagernew::CreateBannerView() {
    admobBannerView = Network().CreateBannerView(admobBannerId, engine::AdSize::Banner(), bannerPosition);
}

void MyAdsManagernew::ListenToBannerAdEvents() {
    if (!admobBannerView) return;
    auto post = MainThread();
    admobBannerView->OnBannerAdLoaded += [post] {
        post([](MyAdsManagernew& m) {
            // No Show() call is made here: a finished load counts as showing, and simpleBanner is
            // switched on with it.
            m.admobBannerViewState = AdViewState::IsShowing;
            m.SetSimpleBanner(true);
        });
    };
    admobBannerView->OnBannerAdLoadFailed += [post](const engine::AdError&) {
        post([](MyAdsManagernew& m) {
            m.admobBannerViewState = AdViewState::Idle;
            m.SetSimpleBanner(false);
        });
    };
    admobBannerView->OnAdFullScreenContentOpened +=
        [post] { post([](MyAdsManagernew& m) { m.admobBannerViewState = AdViewState::IsShowing; }); };
    admobBannerView->OnAdFullScreenContentClosed += [post] {
        post([](MyAdsManagernew& m) {
            m.admobBannerViewState = AdViewState::Idle;
            m.SetSimpleBanner(false);
        });
    };
    admobBannerView->OnAdPaid += [post](const engine::AdValue& value) {
        post([value](MyAdsManagernew& m) { m.OnAdRevenuePaidEvent(m.admobBannerId_Three_Gb, value); });
    };
}

void MyAdsManagernew::ShowAdmobBanner() {
    admobBannerViewState = AdViewState::IsShowing;
    if (admobBannerView) admobBannerView->Show();
    SetSimpleBanner(true);
}

// Keeps the view and marks it IsLoaded, so the next request only has to show it again. In Idle
// there is no banner to hide, and just simpleBanner is switched off.
void MyAdsManagernew::HideAdmobBanner() {
    SetSimpleBanner(false);
    if (admobBannerViewState == AdViewState::Idle) return;
    admobBannerViewState = AdViewState::IsLoaded;
    if (admobBannerView) admobBannerView->Hide();
}

void MyAdsManagernew::SetSimpleBanner(bool on) {
    // The object is optional; without one the banner works the same.
    if (simpleBanner) simpleBanner->SetActive(on);
}

// --- revenue -------------------------------------------------------------------------------------

void MyAdsManagernew::OnAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdValue& value) {
    // The SDK's amount is in millionths of the currency unit: a Value of 12500 becomes 0.0125. The
    // ecpm_payload parameter below carries the undivided number.
    const float revenue = static_cast<float>(value.Value) / 1000000.0f;
    AdRevenue::ReportToAttribution(
        world(), engine::sdk::MediationNetwork::GoogleAdMob, static_cast<double>(revenue),
        {{"ad_unit", adUnitId}, {"ad_type", engine::AdValue::kTypeName}, {"ecpm_payload", std::to_string(value.Value)}});
}

} // namespace game
