#pragma once
// The real game in the test's process: the shipped content, a fresh data folder, headless on the
// virtual clock, the process-wide state of an earlier run reset. A failed test prints the run's
// log.

#include "app/TestFolder.hpp"
#include "frontends/app/GameApp.hpp"
#include "game/progress/GlobalThread.hpp"
#include "platform/core/Log.hpp"
#include "services/ads/InGameAd.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

namespace teststage {

template <class Base = ::testing::Test>
class GameRun : public Base {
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
            for (const auto& r : log->Records()) std::cerr << "  [" << r.frame << ", " << r.time << " s] " << r.text << "\n";
    }
    // Starts the game with `o` (headless, on the shipped content and the test's data folder).
    void Launch(ragdoll::LaunchOptions o) {
        o.headless = true;
        o.contentDir = RAGDOLL_CONTENT_DIR;
        o.dataDir = folder / "data";
        std::string error;
        app = ragdoll::GameApp::Create(o, error);
        ASSERT_TRUE(app) << error;
    }
};

} // namespace teststage
