#pragma once
// The real game in the test's process, played by the --autoplay bot: the shipped content, a
// fresh data folder, headless on the virtual clock. A failed test prints the run's log.

#include "app/TestFolder.hpp"
#include "frontends/app/GameApp.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/core/Log.hpp"
#include "services/ads/InGameAd.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace teststage {

template <class Base = ::testing::Test>
class BotGame : public Base {
protected:
    apptest::TestFolder folder;
    engine::ScopedLogCapture log;
    std::unique_ptr<ragdoll::GameApp> app;

    void SetUp() override {
        game::GlobalThread::ResetStatics();
        game::InGameAd::ModeShown = false;
    }
    void TearDown() override {
        if (this->HasFailure())
            for (const auto& r : log->Records()) std::cerr << "  [" << r.time << "] " << r.text << "\n";
    }
    void Start(std::vector<ragdoll::PrefPreset> prefs, uint64_t seed) {
        ragdoll::LaunchOptions o;
        o.headless = true;
        o.autoplay = true;
        o.contentDir = RAGDOLL_CONTENT_DIR;
        o.dataDir = folder / "data";
        o.seed = seed;
        o.prefs = std::move(prefs);
        std::string error;
        app = ragdoll::GameApp::Create(o, error);
        ASSERT_TRUE(app) << error;
    }
    // Virtual seconds at 60 frames a second; level loads run on a worker thread in real time,
    // so a frame without a level gives it a moment.
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            auto* session = game::GamePlayManager::Instance.get();
            if (!session || !session->RagDollsData) std::this_thread::sleep_for(std::chrono::microseconds(200));
            app->Frame(1.0 / 60);
        }
    }
};

} // namespace teststage
