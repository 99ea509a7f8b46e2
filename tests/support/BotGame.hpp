#pragma once
// The real game in the test's process (GameRun.hpp), played by the --autoplay bot.

#include "game/session/GamePlayManager.hpp"
#include "support/GameRun.hpp"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace teststage {

template <class Base = ::testing::Test>
class BotGame : public GameRun<Base> {
protected:
    void Start(std::vector<ragdoll::PrefPreset> prefs, uint64_t seed) {
        ragdoll::LaunchOptions o;
        o.autoplay = true;
        o.seed = seed;
        o.prefs = std::move(prefs);
        this->Launch(std::move(o));
    }
    // Virtual seconds at 60 frames a second; level loads run on a worker thread in real time,
    // so a frame without a level gives it a moment.
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            auto* session = game::GamePlayManager::Instance.get();
            if (!session || !session->RagDollsData) std::this_thread::sleep_for(std::chrono::microseconds(200));
            this->app->Frame(1.0 / 60);
        }
    }
};

} // namespace teststage
