#pragma once
// The splash of the start-up scene: a loading bar over a canvas while the gameplay scene loads in
// the background, the game silent meanwhile.
//
// On start it loads at once (DoProcess) unless isFetchWaiting is set on a first launch (no
// "cached_mode_config" yet): then it waits, checking once a frame, for the analytics component's
// first processed remote fetch, so that the first scene already plays with the remote mode
// configuration. That wait is bounded: after fetchWaitLimit seconds of real time it loads
// without it (logged), and the mode catalogue starts on its built-in levels; a fetch that
// arrives later is cached for the next scene load.
//
// The splash ends (volume 1, canvas and its own object off) as soon as the scene is loaded, or,
// with waitForSignal, when LoadedSignal() comes: the level flow sends it each time a level is on
// screen. A scene that fails to load leaves the splash up and the game silent.
//
// The splash object survives the load of the gameplay scene (it is a root, kept across loads),
// so the level flow can end it from there; its canvas is its child.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/Image.hpp"

#include <memory>
#include <string>

namespace game {

class SplashScreenManager final : public engine::Component {
public:
    engine::Ref<engine::GameObject> SplashCanvas;
    engine::Ref<engine::Image> loadingBar;
    std::string gameplayScene = "Gameplay";
    float loadingTime = 2;
    bool waitForSignal = false;
    bool isFetchWaiting = false;
    // Seconds of real time a first launch waits for the first remote fetch; 0 or less: no bound.
    float fetchWaitLimit = 5;

    std::shared_ptr<engine::AsyncOperation> loading;

    static void Reflect(engine::TypeBuilder<SplashScreenManager>& t);

    void DoProcess();
    void LoadedSignal();

    // Where the splash is (tests).
    enum class Phase { Idle, WaitingForFetch, Loading, WaitingForSignal, Finished };
    Phase phase() const { return phase_; }
    bool fetchWaitExpired() const { return fetchWaitExpired_; }

    void Awake() override;
    void Start() override;

private:
    engine::Routine WaitForFetch();
    engine::Routine WaitForLoad();
    void Finish();

    Phase phase_ = Phase::Idle;
    bool fetchWaitExpired_ = false;
};

// Starts the platform's watchdog for the app not responding, and keeps its object across loads.
class PreemptANRs final : public engine::Component {
public:
    static void Reflect(engine::TypeBuilder<PreemptANRs>& t);
    // A test button: start the watchdog and stall the main thread past its limit.
    void OnTestButtonClicked();
    void Start() override;
};

} // namespace game
