#pragma once
// A world for the services: the application (online unless a test says otherwise), the
// simulated SDKs serving a test's remote values, and a device store that outlives the world, so
// a test can launch the app again on the same device. Frames are 1/60 s of virtual time.

#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/EventLog.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "platform/storage/KeyValueStore.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"
#include "services/analytics/RegisterAnalyticsTypes.hpp"
#include "services/remoteconfig/RegisterRemoteConfigTypes.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace servicestest {

using namespace game;

class ServicesTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::InMemory();
    std::unique_ptr<engine::World> world;
    engine::ScopedLogCapture log;
    nlohmann::json served = nlohmann::json::object(); // what the remote services serve
    bool online = true;

    void SetUp() override {
        RegisterRemoteConfigTypes();
        RegisterAnalyticsTypes();
        Prefs::Use(store.get());
        engine::sdk::EventLog::Clear();
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& r : log->Records()) std::cerr << "  [" << engine::ToString(r.level) << "] " << r.text << "\n";
        world.reset();
        Prefs::Use(nullptr);
    }

    // A fresh app start on this device: the process-lifetime state of the services is reset.
    void Launch() {
        world.reset();
        RemoteConfigManager::Instance = nullptr;
        FirebaseAnalytics::ResetStatics();
        GlobalThread::ResetStatics();
        world = std::make_unique<engine::World>();
        engine::ApplicationSettings settings;
        settings.reachability =
            online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork : engine::NetworkReachability::NotReachable;
        world->AddSystem<engine::Application>(*world, settings).SetStore(store.get());
        runtime().SetRemoteValues(served);
    }
    engine::sdk::SdkRuntime& runtime() { return engine::sdk::SdkRuntime::Of(*world); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0 / 60);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    size_t Logged(std::string_view text) { return log->Count(text); }
};

} // namespace servicestest
