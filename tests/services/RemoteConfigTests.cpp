// The remote configuration: designer defaults, then the stored values of the last fetch, then
// the fetched ones; keys the service lacks; runs of the start routine; local overrides.

#include "services/ServicesFixture.hpp"

#include "platform/sdk/RemoteConfigService.hpp"

namespace servicestest {
namespace {

using P = AD_Placeholders;
using T = RemoteConfigVariableType;

class RemoteConfigTest : public ServicesTest {
protected:
    RemoteConfigManager* manager = nullptr;

    // The manager as content makes it: the designer entries are set before it wakes.
    RemoteConfigManager& AddManager() {
        auto& go = world->CreateObject("RemoteConfig");
        go.SetActive(false);
        manager = &go.AddComponent<RemoteConfigManager>();
        manager->Entry(P::HideAllAds, T::BoolType).boolValue = false;
        manager->Entry(P::CanShowInterstitial, T::BoolType).boolValue = true;
        manager->Entry(P::AdTimer, T::IntegerType).integerValue = 30;
        RemoteConfigVariable& ratio = manager->Entry(P::AdJump, T::FloatType);
        ratio.floatValue = 1.5f;
        go.SetActive(true);
        return *manager;
    }
    // Online: initialisation, sign-in and fetch take a little over a second.
    void UntilFetched() { Seconds(2); }
};

TEST_F(RemoteConfigTest, AFirstLaunchOfflineKeepsTheDesignerDefaults) {
    online = false;
    Launch();
    AddManager();
    Seconds(15); // past the fetch timeout
    EXPECT_FALSE(manager->isInitialized);
    EXPECT_FALSE(manager->GetRemoteConfigBoolValue(P::HideAllAds));
    EXPECT_TRUE(manager->GetRemoteConfigBoolValue(P::CanShowInterstitial));
    EXPECT_EQ(manager->GetRemoteConfigIntegerValue(P::AdTimer), 30);
    EXPECT_FLOAT_EQ(manager->GetRemoteConfigFloatValue(P::AdJump), 1.5f);
    EXPECT_FALSE(store->HasKey("AdTimer")) << "nothing fetched, nothing stored";
    EXPECT_EQ(Logged("RemoteConfigInIt"), 0u);
}

// Each value is read with the type its entry declares; a key the service lacks becomes false, 0,
// 0.0 or empty in memory and in the store, whatever the designer default was.
TEST_F(RemoteConfigTest, FetchedValuesReplaceTheDefaultsAndMissingKeysBecomeFalseOrZero) {
    struct Case {
        const char* name;
        nlohmann::json served;
        bool hideAllAds, interstitial;
        int adTimer;
        float adJump;
        bool storedInterstitial;
    };
    const Case cases[] = {
        {"every key served",
         {{"HideAllAds", true}, {"CanShowInterstitial", true}, {"AdTimer", 45}, {"AdJump", 2.5}},
         true,
         true,
         45,
         2.5f,
         true},
        {"nothing served", nlohmann::json::object(), false, false, 0, 0.0f, false},
        {"only the timer", {{"AdTimer", 12}}, false, false, 12, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->DeleteAll();
        served = c.served;
        Launch();
        AddManager();
        UntilFetched();
        EXPECT_TRUE(manager->isInitialized);
        EXPECT_EQ(manager->GetRemoteConfigBoolValue(P::HideAllAds), c.hideAllAds);
        EXPECT_EQ(manager->GetRemoteConfigBoolValue(P::CanShowInterstitial), c.interstitial);
        EXPECT_EQ(manager->GetRemoteConfigIntegerValue(P::AdTimer), c.adTimer);
        EXPECT_FLOAT_EQ(manager->GetRemoteConfigFloatValue(P::AdJump), c.adJump);
        // Stored as the entries' types: bools as 1 / 0.
        EXPECT_EQ(store->GetInt("CanShowInterstitial", -1), c.storedInterstitial ? 1 : 0);
        EXPECT_EQ(store->GetInt("AdTimer", -1), c.adTimer);
        EXPECT_FLOAT_EQ(store->GetFloat("AdJump", -1), c.adJump);
    }
}

// A fetch without CanShowInterstitial turns interstitials off, and they stay off on the next,
// offline, launch until a fetch delivers the key again.
TEST_F(RemoteConfigTest, TheLastFetchIsWhatTheNextOfflineLaunchStartsFrom) {
    served = {{"AdTimer", 20}};
    Launch();
    AddManager();
    UntilFetched();
    online = false;
    Launch();
    AddManager();
    Frames(2);
    EXPECT_FALSE(manager->GetRemoteConfigBoolValue(P::CanShowInterstitial));
    EXPECT_EQ(manager->GetRemoteConfigIntegerValue(P::AdTimer), 20);
    EXPECT_FALSE(manager->isInitialized);
    online = true;
    served = {{"CanShowInterstitial", true}};
    Launch();
    AddManager();
    UntilFetched();
    EXPECT_TRUE(manager->GetRemoteConfigBoolValue(P::CanShowInterstitial));
}

// Two runs of the start routine before the first fetch completes: every completion applies the
// values once per run (two handlers), and memory and store end as after a single run.
TEST_F(RemoteConfigTest, TwoRunsOfTheStartRoutineApplyTwiceWithTheSameResult) {
    served = {{"HideAllAds", true}, {"AdTimer", 7}};
    Launch();
    AddManager();
    UntilFetched();
    const auto single = store->Snapshot();
    const auto singleEntries = manager->remoteConfigVariables;
    EXPECT_EQ(Logged("RemoteConfigInIt"), 1u);

    store->DeleteAll();
    log->Clear();
    Launch();
    AddManager();
    Frames(1); // the first run is under way
    manager->InitializeAfterInternet();
    EXPECT_EQ(manager->startRuns(), 2);
    UntilFetched();
    // Two fetches complete, each calling both handlers.
    EXPECT_EQ(Logged("RemoteConfigInIt"), 4u);
    EXPECT_EQ(store->Snapshot(), single);
    ASSERT_EQ(manager->remoteConfigVariables.size(), singleEntries.size());
    for (size_t i = 0; i < singleEntries.size(); ++i) {
        EXPECT_EQ(manager->remoteConfigVariables[i].boolValue, singleEntries[i].boolValue);
        EXPECT_EQ(manager->remoteConfigVariables[i].integerValue, singleEntries[i].integerValue);
    }
    manager->InitializeAfterInternet(); // applied once: nothing runs again
    EXPECT_EQ(manager->startRuns(), 2);
}

// Offline at start the routine ends quietly; once online, the wrapper's call runs it again.
TEST_F(RemoteConfigTest, InitializeAfterInternetFetchesOnceTheDeviceIsOnline) {
    online = false;
    served = {{"AdTimer", 9}};
    Launch();
    AddManager();
    Seconds(12);
    EXPECT_FALSE(manager->isInitialized);
    world->System<engine::Application>().SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    manager->InitializeAfterInternet();
    UntilFetched();
    EXPECT_TRUE(manager->isInitialized);
    EXPECT_EQ(manager->GetRemoteConfigIntegerValue(P::AdTimer), 9);
}

TEST_F(RemoteConfigTest, ALocalOverrideHoldsUntilTheNextFetch) {
    served = {{"HideAllAds", false}};
    Launch();
    AddManager();
    manager->SetCustomBoolPlaceholder(P::HideAllAds, true);
    EXPECT_TRUE(manager->GetRemoteConfigBoolValue(P::HideAllAds));
    EXPECT_EQ(store->GetInt("HideAllAds", -1), 1);
    UntilFetched();
    EXPECT_FALSE(manager->GetRemoteConfigBoolValue(P::HideAllAds));
    EXPECT_EQ(store->GetInt("HideAllAds", -1), 0);
}

// A getter reads its own field of the entry, whatever the entry's declared type.
TEST_F(RemoteConfigTest, AGetterReadsItsOwnFieldOfAnEntryOfAnotherType) {
    online = false;
    Launch();
    AddManager();
    EXPECT_TRUE(manager->GetRemoteConfigBoolValue(P::AdTimer)) << "a new entry's bool field starts true";
    EXPECT_EQ(manager->GetRemoteConfigIntegerValue(P::HideAllAds), 0);
}

// A second manager (a scene that holds one too) destroys its own object; the first keeps going.
TEST_F(RemoteConfigTest, ASecondManagerRemovesItself) {
    online = false;
    Launch();
    AddManager();
    RemoteConfigManager* first = manager;
    AddManager();
    Frames(1);
    EXPECT_EQ(RemoteConfigManager::Instance.get(), first);
    EXPECT_EQ(world->FindObjectsOfType<RemoteConfigManager>().size(), 1u);
}

} // namespace
} // namespace servicestest
