/*
 * Runs the splash as a small phase machine. Start leads to DoProcess, directly or at the end of
 * WaitForFetch; DoProcess starts the scene load and leaves the ending to WaitForLoad, or settles
 * it at once when the load is already done. Finish is reached from those two or through
 * LoadedSignal. The shared phase_ keeps a second DoProcess from loading twice. PreemptANRs stands
 * apart and only drives the watchdog.
 */
#include "services/startup/SplashScreenManager.hpp"

#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/app/Application.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/sdk/ANRSupervisor.hpp"
#include "platform/tween/Tweens.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"

namespace game {

void SplashScreenManager::Reflect(engine::TypeBuilder<SplashScreenManager>& t) {
    t.Field("SplashCanvas", &SplashScreenManager::SplashCanvas);
    t.Field("loadingBar", &SplashScreenManager::loadingBar);
    t.Field("gameplayScene", &SplashScreenManager::gameplayScene);
    t.Field("loadingTime", &SplashScreenManager::loadingTime);
    t.Field("waitForSignal", &SplashScreenManager::waitForSignal);
    t.Field("isFetchWaiting", &SplashScreenManager::isFetchWaiting);
    t.Field("fetchWaitLimit", &SplashScreenManager::fetchWaitLimit);
    t.Method("DoProcess", &SplashScreenManager::DoProcess);
    t.Method("LoadedSignal", &SplashScreenManager::LoadedSignal);
}

void SplashScreenManager::Awake() {
    // Only a root is marked; a parented splash is left to its parent's lifetime.
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
}

void SplashScreenManager::Start() {
    if (!isFetchWaiting || Prefs::HasKey(keys::CachedModeConfig)) {
        DoProcess();
        return;
    }
    phase_ = Phase::WaitingForFetch;
    StartRoutine(WaitForFetch());
}

engine::Routine SplashScreenManager::WaitForFetch() {
    double waited = 0;
    for (;;) {
        FirebaseAnalytics* analytics = FirebaseAnalytics::Instance.get();
        // Checked before the limit, so a fetch that lands on the very frame the limit runs out
        // still counts and no expiry is recorded.
        if (analytics && analytics->isFetched) break;
        if (fetchWaitLimit > 0 && waited >= fetchWaitLimit) {
            fetchWaitExpired_ = true;
            engine::Log::Warning("Splash: no remote mode configuration after ", fetchWaitLimit,
                                 " s; starting with the built-in levels");
            break;
        }
        co_await engine::Wait::NextFrame();
        // Unscaled time, added after the resume, so a time scale of 0 cannot stretch the wait.
        waited += world().time().unscaledDeltaTime;
    }
    DoProcess();
}

void SplashScreenManager::DoProcess() {
    // Idle and WaitingForFetch pass. A DoProcess call from elsewhere during the fetch wait thus
    // starts the load, and the routine's own later call returns here.
    if (phase_ == Phase::Loading || phase_ == Phase::WaitingForSignal || phase_ == Phase::Finished) return;
    phase_ = Phase::Loading;
    engine::AudioSystem::SetListenerVolume(0);
    loading = world().LoadSceneAsync(gameplayScene);
    auto& app = world().System<engine::Application>();
    app.SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    app.SetTargetFrameRate(60);
    if (engine::Image* bar = loadingBar.get()) {
        bar->SetFillAmount(0);
        // The bar runs on time alone: it fills in loadingTime seconds however far the load has
        // come.
        engine::DOFillAmount(*bar, 1, loadingTime).SetEase(engine::Ease::Linear).SetUnscaledTime().OnComplete([] {});
    }
    if (!loading->isDone()) {
        StartRoutine(WaitForLoad());
        return;
    }
    if (waitForSignal) phase_ = Phase::WaitingForSignal;
    else Finish();
}

engine::Routine SplashScreenManager::WaitForLoad() {
    // The local copy keeps the operation alive across the frames, whatever happens to the public
    // member.
    std::shared_ptr<engine::AsyncOperation> op = loading;
    while (!op->isDone()) co_await engine::Wait::NextFrame();
    if (!op->succeeded()) {
        // Not handled: the splash stays, silent.
        engine::Log::Error("Splash: the scene ", gameplayScene, " did not load: ", op->error());
        co_return;
    }
    if (waitForSignal) phase_ = Phase::WaitingForSignal;
    else Finish();
}

void SplashScreenManager::LoadedSignal() { Finish(); }

void SplashScreenManager::Finish() {
    engine::AudioSystem::SetListenerVolume(1);
    if (engine::GameObject* canvas = SplashCanvas.get()) canvas->SetActive(false);
    phase_ = Phase::Finished;
    gameObject().SetActive(false);
}

void PreemptANRs::Reflect(engine::TypeBuilder<PreemptANRs>& t) {
    t.Method("OnTestButtonClicked", &PreemptANRs::OnTestButtonClicked);
}

void PreemptANRs::Start() {
    if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
    engine::sdk::ANRSupervisor::create();
    engine::sdk::ANRSupervisor::start();
}

void PreemptANRs::OnTestButtonClicked() {
    // Started first, so that the watchdog is already running when the stall comes.
    engine::sdk::ANRSupervisor::start();
    engine::sdk::ANRSupervisor::generateANROnMainThreadTEST();
}

} // namespace game
