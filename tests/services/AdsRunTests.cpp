// The ads as the executable runs them headless: a malformed --ads file is refused by name and
// field, and a fresh install with ads allowed and a fill of 1 shows interstitials and reports
// their revenue while the bot plays and closes them.

#include "app/TestFolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using apptest::TestFolder;

// A fill of 1.5 lies above the allowed 1. The message has to name the option, the file, the field
// and the value, so that the user can find the mistake.
TEST(AdsRun, AMalformedScenarioIsRefusedByNameAndField) {
    TestFolder folder;
    const auto ads = folder.Write("ads.json", R"({"interstitial": {"fill": 1.5}})");
    auto r = apptest::RunProcess(
        RAGDOLL_BINARY, {"--headless", "--frames", "1", "--data-dir", (folder / "data").string(), "--ads", ads.string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--ads"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ads.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("interstitial.fill: expected a number from 0 to 1, got 1.5"), std::string::npos) << r.err;
    // The data folder was passed in, yet no store file may appear: the scenario is checked before
    // the store is opened.
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "prefs.sqlite")) << "nothing written to the store";
}

TEST(AdsRun, AFreshInstallShowsInterstitialsAndReportsTheirRevenue) {
    TestFolder folder;
    const auto config = folder.Write("remote.json", R"({"HideAllAds": false, "CanShowInterstitial": true, "CanShowBanner": true,
        "CanShowRewarded": true, "CanShowAppOpen": true, "CanShowAppOpenOnStart": true, "CanShowAppOpenOnResume": true,
        "ShowAdOnComplete": true, "UseNoInternetPopup": true, "FlexibleNetworkCheck": true, "AdStartsFromLevel": 0,
        "AdTimer": 20, "CanShowRateUsPanel": false, "CanShowUpdatePanel": false, "CurrentVersion": 1})");
    // A fill of 1 gives every load an ad, so the run does not depend on luck. Several names are
    // listed because the checks below differ by network.
    const auto ads = folder.Write("ads.json", R"({"interstitial": {"fill": 1, "latency": 1, "countdown": 3,
        "networks": ["AppLovin", "Google AdMob", "Unity Ads", "AdMob", "Google Ad Manager Native"]}})");
    const auto events = folder / "events.jsonl";
    // The seed is fixed for the run, but how many ads it shows still depends on how the bot plays,
    // so the checks below are lower bounds.
    auto r = apptest::RunProcess(RAGDOLL_BINARY,
                                 {"--headless", "--autoplay", "--seconds", "100", "--seed", "5", "--data-dir",
                                  (folder / "data").string(), "--remote-config", config.string(), "--ads", ads.string(),
                                  "--events", events.string(), "--log", (folder / "log.jsonl").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::map<std::string, int> count;
    std::map<std::string, int> impressionsBy;
    std::istringstream in(apptest::ReadFile(events));
    for (std::string line; std::getline(in, line);) {
        const auto e = nlohmann::json::parse(line);
        const std::string name = e["name"];
        // Counted under kind and name together, such as "analytics:interstitial_shown", since the
        // same name could occur under two kinds.
        ++count[e["kind"].get<std::string>() + ":" + name];
        if (name == "ad_impression") ++impressionsBy[e["params"]["ad_source"].get<std::string>()];
    }
    EXPECT_GE(count["analytics:interstitial_rqt_to_load"], 2);
    EXPECT_GE(count["analytics:interstitial_shown"], 2);
    // At least as many and not equal: other kinds of ad can report revenue in the same run.
    EXPECT_GE(count["attribution:af_ad_revenue"], count["analytics:interstitial_shown"]);
    EXPECT_GE(impressionsBy["AppLovin"], 1);
    // These networks are in the scenario, yet they must give no ad_impression at all. Looked up
    // with count, because operator[] would create the entry it is asked about.
    EXPECT_EQ(impressionsBy.count("Google AdMob"), 0u);
    EXPECT_EQ(impressionsBy.count("AdMob"), 0u);
    EXPECT_EQ(impressionsBy.count("Google Ad Manager Native"), 0u);
    const std::string log = apptest::ReadFile(folder / "log.jsonl");
    EXPECT_NE(log.find("autoplay: closes the ad with AdCloseButton"), std::string::npos);
}

} // namespace
