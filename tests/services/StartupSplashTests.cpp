// The splash: when it waits for the first remote fetch (and for how long), when it ends (the
// scene loaded, or the level flow's signal), and what a load that fails leaves on screen.

#include "services/ServicesFixture.hpp"

#include "platform/audio/AudioSystem.hpp"
#include "platform/sdk/ANRSupervisor.hpp"
#include "platform/ui/Image.hpp"
#include "services/startup/RegisterStartupTypes.hpp"
#include "services/startup/SplashScreenManager.hpp"

namespace servicestest {
namespace {

using Phase = SplashScreenManager::Phase;

class SplashTest : public ServicesTest {
protected:
    SplashScreenManager* splash = nullptr;
    engine::GameObject* canvas = nullptr;
    engine::Image* bar = nullptr;
    bool sceneLoads = true; // what the gameplay scene's loader does
    int gameplayLoads = 0;

    void SetUp() override {
        ServicesTest::SetUp();
        RegisterStartupTypes();
        engine::AudioSystem::SetListenerVolume(1);
        online = false; // no analytics: the tests say when a fetch counts as processed
        Launch();
        world->SetSceneLoader([this](engine::World& w, const std::string& name, std::string& error) {
            if (name != "Gameplay" || !sceneLoads) {
                error = "scenes/" + name + ".json: file not found";
                return false;
            }
            ++gameplayLoads;
            w.CreateObject("LevelFlow");
            return true;
        });
    }

    SplashScreenManager& AddSplash(bool isFetchWaiting, bool waitForSignal, float fetchWaitLimit = 5) {
        auto& go = world->CreateObject("Splash");
        go.SetActive(false);
        splash = &go.AddComponent<SplashScreenManager>();
        canvas = &world->CreateObject("SplashCanvas", &go.transform());
        bar = &world->CreateObject("LoadingBar", &canvas->transform()).AddComponent<engine::Image>();
        splash->SplashCanvas = canvas;
        splash->loadingBar = bar;
        splash->loadingTime = 10; // far longer than the load: the bar never reaches its end here
        splash->isFetchWaiting = isFetchWaiting;
        splash->waitForSignal = waitForSignal;
        splash->fetchWaitLimit = fetchWaitLimit;
        go.SetActive(true);
        return *splash;
    }
    FirebaseAnalytics& AddAnalytics() { return world->CreateObject("FirebaseAnalytics").AddComponent<FirebaseAnalytics>(); }
    float volume() const { return engine::AudioSystem::ListenerVolume(); }
};

// Whether the splash loads at once or waits for the analytics component's first fetch.
TEST_F(SplashTest, OnlyAFirstLaunchWaitsForTheFetch) {
    struct Case {
        const char* name;
        bool isFetchWaiting;
        bool cached; // a second launch: the mode configuration is on the device
        bool waits;
    };
    const Case cases[] = {
        {"not waiting", false, false, false},
        {"waiting, second launch", true, true, false},
        {"waiting, first launch", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->DeleteAll();
        if (c.cached) store->Set(std::string(keys::CachedModeConfig), std::string("[]"));
        SetUp();
        gameplayLoads = 0;
        FirebaseAnalytics& analytics = AddAnalytics();
        AddSplash(c.isFetchWaiting, false);
        Frames(30);
        EXPECT_EQ(gameplayLoads, c.waits ? 0 : 1);
        EXPECT_EQ(splash->phase(), c.waits ? Phase::WaitingForFetch : Phase::Finished);
        analytics.isFetched = true; // ShowData has run
        Frames(3);
        EXPECT_EQ(gameplayLoads, 1);
        EXPECT_EQ(splash->phase(), Phase::Finished);
        EXPECT_FALSE(splash->fetchWaitExpired());
    }
}

// The wait for a fetch that never comes (offline, or a failed fetch) ends after the bound, and
// the game starts on the built-in levels.
TEST_F(SplashTest, TheWaitForTheFirstFetchIsBounded) {
    AddAnalytics();
    AddSplash(true, false, 2);
    Seconds(1.9);
    EXPECT_EQ(splash->phase(), Phase::WaitingForFetch);
    EXPECT_EQ(gameplayLoads, 0);
    Seconds(0.3);
    EXPECT_TRUE(splash->fetchWaitExpired());
    EXPECT_EQ(gameplayLoads, 1);
    EXPECT_EQ(Logged("Splash: no remote mode configuration after 2 s; starting with the built-in levels"), 1u);
}

// Without waitForSignal the splash goes on the frame the load is done, the bar not yet full,
// with the sound back on; meanwhile the game is silent and the screen never sleeps.
TEST_F(SplashTest, WithoutTheSignalTheSplashEndsWhenTheSceneIsIn) {
    AddSplash(false, false);
    Frames(1); // Start: the load begins, the sound goes off
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_EQ(world->System<engine::Application>().sleepTimeout(), engine::SleepTimeout::NeverSleep);
    EXPECT_EQ(world->System<engine::Application>().targetFrameRate(), 60);
    while (!splash->loading->isDone()) Frames(1);
    const int64_t loadedOn = world->time().frameCount;
    Frames(1); // the splash's routine sees it
    EXPECT_EQ(world->time().frameCount, loadedOn + 1);
    EXPECT_EQ(splash->phase(), Phase::Finished);
    EXPECT_FALSE(splash->gameObject().activeSelf());
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_LT(bar->fillAmount(), 0.1f);
    EXPECT_EQ(volume(), 1.0f);
    EXPECT_EQ(gameplayLoads, 1);
    EXPECT_TRUE(splash->gameObject().persistent()) << "the splash outlives the start-up scene";
}

// With waitForSignal the splash stays, silent, until the level flow says a level is on screen:
// a level that fails to load never says so.
TEST_F(SplashTest, WaitingForTheSignalTheSplashStaysMutedUntilALevelIsOnScreen) {
    AddSplash(false, true);
    Seconds(5);
    EXPECT_EQ(gameplayLoads, 1);
    EXPECT_EQ(splash->phase(), Phase::WaitingForSignal);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_EQ(volume(), 0.0f);
    splash->LoadedSignal();
    EXPECT_EQ(splash->phase(), Phase::Finished);
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_EQ(volume(), 1.0f);
    engine::AudioSystem::SetListenerVolume(0.5f); // a later level: the signal only sets the volume again
    splash->LoadedSignal();
    EXPECT_EQ(volume(), 1.0f);
}

TEST_F(SplashTest, AFailedSceneLoadLeavesTheSplashUpAndTheGameSilent) {
    sceneLoads = false;
    AddSplash(false, false);
    Seconds(3);
    EXPECT_TRUE(splash->loading->isDone());
    EXPECT_FALSE(splash->loading->succeeded());
    EXPECT_EQ(splash->phase(), Phase::Loading);
    EXPECT_TRUE(splash->gameObject().activeSelf());
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_EQ(volume(), 0.0f);
}

// The watchdog starter: on a virtual clock nothing is watched (a stall there would depend on the
// machine), and its object is kept across scene loads.
TEST_F(SplashTest, TheWatchdogStartsWithoutWatchingAVirtualClock) {
    engine::sdk::ANRSupervisor::SetWatchEnabled(false);
    auto& go = world->CreateObject("PreemptANRs");
    go.AddComponent<PreemptANRs>();
    Frames(1);
    EXPECT_TRUE(engine::sdk::ANRSupervisor::created());
    EXPECT_FALSE(engine::sdk::ANRSupervisor::watching());
    EXPECT_TRUE(go.persistent());
    go.GetComponent<PreemptANRs>()->OnTestButtonClicked(); // skipped, logged: no stall headless
    EXPECT_EQ(Logged("ANRSupervisor: no watch running; the test stall is skipped"), 1u);
}

} // namespace
} // namespace servicestest
