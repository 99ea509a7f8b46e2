// The analytics component: the dependency check and the ready gate, messaging once per install,
// the SDK's remote fetch that caches the mode configuration once and switches on the win-screen
// ads, its failure paths, and the continuations that come back on the SDK's thread.

#include "services/ServicesFixture.hpp"

#include "platform/sdk/AnalyticsSdk.hpp"
#include "platform/sdk/AttributionSdk.hpp"
#include "platform/sdk/ProgressionSdk.hpp"

#include <thread>

namespace servicestest {
namespace {

using engine::sdk::EventLog;

class AnalyticsTest : public ServicesTest {
protected:
    FirebaseAnalytics* analytics = nullptr;
    int dataShown = 0;

    FirebaseAnalytics& AddAnalytics() {
        auto& go = world->CreateObject("FirebaseAnalytics");
        analytics = &go.AddComponent<FirebaseAnalytics>();
        analytics->onDataShown.AddListener([this] { ++dataShown; });
        return *analytics;
    }
    engine::sdk::SimulatedAnalyticsControls& Sdk() {
        return dynamic_cast<engine::sdk::SimulatedAnalyticsControls&>(runtime().Get<engine::sdk::AnalyticsSdk>());
    }
    void UntilFetched() { Seconds(1.5); }
};

const char* kModes = R"([{"modeName":"KickMode","unlockLevel":4},{"modeName":"GunsMode","unlockLevel":0}])";

// First install online: the remote text is cached, "AdOnWin" becomes 1, the fetch counts as
// processed; on the next launch the cached text stays although the remote one changed.
TEST_F(AnalyticsTest, TheFirstFetchCachesTheModeConfigurationForGood) {
    served = {{"mode_config_json", kModes}};
    Launch();
    AddAnalytics();
    UntilFetched();
    EXPECT_TRUE(FirebaseAnalytics::isReady);
    EXPECT_TRUE(FirebaseAnalytics::isInitialized);
    EXPECT_TRUE(analytics->isFetched);
    EXPECT_EQ(dataShown, 1);
    EXPECT_EQ(store->GetString(keys::CachedModeConfig), kModes);
    EXPECT_EQ(store->GetInt(keys::AdOnWin, -1), 1);
    for (const char* line : {"Firebase is initialized", "Fetching data called...", "LastFetchStatus.Success & ShowData() called",
                             "REMOTE CONFIG INITIALIZED SUCCESSFULLY...", "Mode Config Fetch Complete and Saved........",
                             "Ad On Win Screen Activated............... : 1"})
        EXPECT_EQ(Logged(line), 1u) << line;
    EXPECT_EQ(Logged("Remote data loaded and ready (last fetch time "), 1u);

    served = {{"mode_config_json", R"([{"modeName":"KickMode","unlockLevel":9}])"}};
    log->Clear();
    Launch();
    AddAnalytics();
    UntilFetched();
    EXPECT_EQ(store->GetString(keys::CachedModeConfig), kModes);
    EXPECT_EQ(Logged(std::string("User Already Have Mode Config Fetched :: ") + kModes), 1u);
    EXPECT_EQ(Logged("Working Activity...............GlobalThread.AdOnWin : 1"), 1u);
}

// Only an absent "AdOnWin" becomes 1; no remote text leaves the cache absent.
TEST_F(AnalyticsTest, AStoredAdOnWinOfZeroStaysAndNoRemoteTextCachesNothing) {
    store->Set(std::string(keys::AdOnWin), 0);
    Launch();
    AddAnalytics();
    UntilFetched();
    EXPECT_EQ(store->GetInt(keys::AdOnWin, -1), 0);
    EXPECT_FALSE(store->HasKey(keys::CachedModeConfig));
    EXPECT_EQ(Logged("Remote config Recived is Null....."), 1u);
    EXPECT_TRUE(analytics->isFetched);
}

// A remote text that is not a JSON array is logged and not cached; the next fetch's good text is.
TEST_F(AnalyticsTest, ARemoteTextThatIsNoArrayIsNotCached) {
    served = {{"mode_config_json", "{\"modeName\": \"KickMode\""}};
    Launch();
    AddAnalytics();
    UntilFetched();
    EXPECT_FALSE(store->HasKey(keys::CachedModeConfig));
    EXPECT_EQ(Logged("Mode config received is not a JSON array, not cached"), 1u);
    served = {{"mode_config_json", kModes}};
    Launch();
    AddAnalytics();
    UntilFetched();
    EXPECT_EQ(store->GetString(keys::CachedModeConfig), kModes);
}

// Offline at start: no initialisation, no events, no fetch for the whole run.
TEST_F(AnalyticsTest, OfflineAtStartAnalyticsStaysOffForTheRun) {
    online = false;
    served = {{"mode_config_json", kModes}};
    Launch();
    AddAnalytics();
    Seconds(1);
    world->System<engine::Application>().SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    Seconds(15);
    FirebaseAnalytics::Event("rs_levelstart_1", "rs_levelstart_1", "started");
    EXPECT_FALSE(FirebaseAnalytics::isReady);
    EXPECT_FALSE(analytics->isFetched);
    EXPECT_EQ(EventLog::Count("analytics"), 0u);
    EXPECT_FALSE(store->HasKey(keys::CachedModeConfig));
    EXPECT_FALSE(store->HasKey(keys::AdOnWin));
    EXPECT_FALSE(store->HasKey(keys::FirebaseNotifications));
}

// Events before the dependency check has finished are lost; after it they are sent with their
// one string parameter; without an analytics component they are dropped.
TEST_F(AnalyticsTest, EventsCountOnlyOnceTheSdkIsReady) {
    Launch();
    FirebaseAnalytics::Event("early", "p", "v");
    AddAnalytics();
    FirebaseAnalytics::Event("before_the_check", "p", "v");
    Frames(1);
    FirebaseAnalytics::Event("while_checking", "p", "v");
    Seconds(0.2);
    FirebaseAnalytics::Event("rs_levelstart_1", "rs_levelstart_1", "started");
    ASSERT_EQ(EventLog::Count("analytics"), 1u);
    const auto& e = EventLog::Recorded().back();
    EXPECT_EQ(e.name, "rs_levelstart_1");
    EXPECT_EQ(e.params, nlohmann::json({{"rs_levelstart_1", "started"}}));
}

TEST_F(AnalyticsTest, AnEventTheSdkRefusesIsLoggedAndTheGameGoesOn) {
    Launch();
    AddAnalytics();
    Seconds(0.2);
    Sdk().SetThrowOnLogEvent(true);
    FirebaseAnalytics::Event("rs_levelstart_1", "rs_levelstart_1", "started");
    EXPECT_EQ(Logged("Failed to log event"), 1u);
    EXPECT_EQ(EventLog::Count("analytics"), 0u);
}

// The dependency check failing, or failing to start: nothing else happens.
TEST_F(AnalyticsTest, UnavailableDependenciesLeaveAnalyticsOff) {
    struct Case {
        const char* name;
        bool throws;
        engine::sdk::DependencyStatus status;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", false, engine::sdk::DependencyStatus::UnavailableMissing, "UnavailableMissing"},
        {"updating", false, engine::sdk::DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
        {"the check throws", true, engine::sdk::DependencyStatus::Available, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch();
        Sdk().SetDependencyStatus(c.status);
        Sdk().SetThrowOnDependencyCheck(c.throws);
        AddAnalytics();
        Seconds(2);
        EXPECT_TRUE(FirebaseAnalytics::resolutionFailed);
        EXPECT_FALSE(FirebaseAnalytics::isReady);
        EXPECT_FALSE(analytics->isFetched);
        if (c.logged) {
            EXPECT_EQ(Logged(std::string("Could not resolve all Firebase dependencies: ") + c.logged), 1u);
        }
    }
}

// A fetch that ends otherwise than in success: one log line, nothing cached, not fetched.
TEST_F(AnalyticsTest, AFailedFetchOnlyLogs) {
    using S = engine::sdk::LastFetchStatus;
    using R = engine::sdk::FetchFailureReason;
    struct Case {
        S status;
        R reason;
        const char* logged;
    };
    const Case cases[] = {
        {S::Failure, R::Throttled, "Fetch throttled until "},
        {S::Failure, R::Error, "Fetch failed for unknown reason"},
        {S::Pending, R::Invalid, "Latest Fetch call still pending."},
    };
    served = {{"mode_config_json", kModes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        log->Clear();
        Launch();
        Sdk().SetNextFetch(c.status, c.reason);
        AddAnalytics();
        UntilFetched();
        EXPECT_EQ(Logged(c.logged), 1u);
        EXPECT_FALSE(analytics->isFetched);
        EXPECT_EQ(dataShown, 0);
        EXPECT_FALSE(store->HasKey(keys::CachedModeConfig));
        EXPECT_FALSE(store->HasKey(keys::AdOnWin));
    }
}

// The messaging handlers are registered on the first initialisation of an install only.
TEST_F(AnalyticsTest, MessagingHandlersAreRegisteredOncePerInstall) {
    Launch();
    AddAnalytics();
    Seconds(0.2);
    EXPECT_EQ(store->GetInt(keys::FirebaseNotifications, 0), 1);
    EXPECT_EQ(Sdk().tokenHandlers(), 1);
    EXPECT_EQ(Sdk().messageHandlers(), 1);
    Launch();
    AddAnalytics();
    Seconds(0.2);
    EXPECT_TRUE(FirebaseAnalytics::isReady);
    EXPECT_EQ(Sdk().tokenHandlers(), 0);
}

// The SDK calls its continuations on its own thread; the component takes them to the main thread
// before any flag or key changes, on the frame the clock fixes whatever the thread's speed.
TEST_F(AnalyticsTest, TheSdksContinuationsReachTheGameOnAFixedFrame) {
    const std::thread::id main = std::this_thread::get_id();
    std::vector<int64_t> readyFrames;
    for (int run = 0; run < 3; ++run) {
        Launch();
        AddAnalytics();
        int64_t readyAt = -1;
        for (int i = 0; i < 120 && readyAt < 0; ++i) {
            Frames(1);
            EXPECT_EQ(std::this_thread::get_id(), main);
            if (FirebaseAnalytics::isReady) readyAt = world->time().frameCount;
        }
        readyFrames.push_back(readyAt);
    }
    EXPECT_GT(readyFrames[0], 1);
    EXPECT_EQ(readyFrames[1], readyFrames[0]);
    EXPECT_EQ(readyFrames[2], readyFrames[0]);
}

// The second analytics component (a later scene's) does not become the instance.
TEST_F(AnalyticsTest, TheFirstComponentStaysTheInstance) {
    Launch();
    FirebaseAnalytics& first = AddAnalytics();
    Frames(1);
    AddAnalytics();
    Frames(1);
    EXPECT_EQ(FirebaseAnalytics::Instance.get(), &first);
}

// Revenue reaches the attribution SDK once it has its key; each payment is one "attribution"
// event with the networks, the revenue and the extra parameters. Progression events go out ungated.
TEST_F(AnalyticsTest, AttributionAndProgressionEventsAsTheFileHasThem) {
    Launch();
    auto& attribution = runtime().Get<engine::sdk::AttributionSdk>();
    engine::sdk::AdRevenueData revenue{"af_ad_revenue", engine::sdk::MediationNetwork::ApplovinMax, "USD", 0.0125};
    attribution.LogAdRevenue(revenue, {{"ad_unit", "unit-1"}, {"ad_type", "INTER"}});
    EXPECT_EQ(EventLog::Count("attribution"), 0u) << "not started";
    attribution.Start("", "com.studio.ragdoll");
    attribution.LogAdRevenue(revenue, {});
    EXPECT_EQ(EventLog::Count("attribution"), 0u) << "no key in the settings";
    EXPECT_EQ(Logged("Attribution: no SDK key in the settings; ad revenue is not sent"), 1u);
    attribution.Start("dev-key", "com.studio.ragdoll");
    attribution.LogAdRevenue(revenue, {{"ad_unit", "unit-1"}, {"ad_type", "INTER"}});
    ASSERT_EQ(EventLog::Count("attribution"), 1u);
    const auto& e = EventLog::Recorded().back();
    EXPECT_EQ(e.name, "af_ad_revenue");
    EXPECT_EQ(e.params, nlohmann::json({{"monetizationNetwork", "af_ad_revenue"},
                                        {"mediationNetwork", "applovin_max"},
                                        {"revenue", 0.0125},
                                        {"currency", "USD"},
                                        {"ad_unit", "unit-1"},
                                        {"ad_type", "INTER"}}));

    runtime().Get<engine::sdk::ProgressionSdk>().NewProgressionEvent(engine::sdk::ProgressionStatus::Complete, "rs_level_3");
    EXPECT_EQ(EventLog::Recorded().back().kind, "progression");
    EXPECT_EQ(EventLog::Recorded().back().params, nlohmann::json({{"status", "complete"}}));
    EXPECT_EQ(Logged("Progression complete: rs_level_3"), 1u);
}

} // namespace
} // namespace servicestest
