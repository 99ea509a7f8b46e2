#pragma once
// How the simulated ad networks behave (--ads FILE): for each ad kind the fill rate, the load
// latency, the share of shows that fail, the revenue of one paid impression and the networks that
// serve it (taken in turn), and for full-screen kinds the countdown before the close button.
//
//   {"initLatency": 0.5,
//    "interstitial": {"fill": 1, "latency": 1.5, "failures": 0, "revenue": 0.012,
//                     "networks": ["AppLovin", "Google AdMob"], "countdown": 5},
//    "rewarded": {...}, "banner": {...}, "rectBanner": {...}, "appOpen": {...}, "secondBanner": {...}}
//
// Every key is optional. initLatency is the SDKs' start-up time; the kinds are the mediation
// network's interstitial, rewarded video, banner and rectangular banner, and the second network's
// app-open ad and banner. Seconds count on the game's unscaled clock.

#include "platform/core/WorldSystem.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace engine::sdk {

struct AdKindScenario {
    double fill = 1;       // share of loads that bring an ad, 0..1
    double latency = 1;    // seconds from the request to the answer
    double failures = 0;   // share of shows that fail to display, 0..1
    double revenue = 0.01; // US dollars per paid impression
    std::vector<std::string> networks{"AppLovin"};
    double countdown = 5; // full-screen kinds: seconds before the close button appears
};

struct AdsScenario {
    double initLatency = 0.5;
    AdKindScenario interstitial;
    AdKindScenario rewarded;
    AdKindScenario banner;
    AdKindScenario rectBanner;
    AdKindScenario appOpen;
    AdKindScenario secondBanner;

    AdsScenario();

    // Reads a scenario file's JSON over the defaults. False with `error` naming the field
    // ("interstitial.fill: expected a number from 0 to 1, got 2").
    static bool Parse(const nlohmann::json& doc, AdsScenario& out, std::string& error);
};

// The scenario a world's simulated ad networks are made with; the front end sets it (--ads)
// before the start scene loads.
class AdsScenarioSetting final : public WorldSystem {
public:
    explicit AdsScenarioSetting(World&) {}
    static AdsScenario& Of(World& world);
    AdsScenario scenario;
};

} // namespace engine::sdk
