// The facade's gates for every ad kind, and what each kind hands to its network.

#include "services/AdsFixture.hpp"

namespace adstest {
namespace {

// Banner and AdmobBanner make the same facade call; they differ in the network that is expected to
// answer it.
enum class Kind { Interstitial, Banner, AdmobBanner, Rewarded, AppOpenOnResume, AppOpenOnStart };

// `name` becomes the suffix of the test's name, so it must be unique and hold only letters, digits
// and underscores. The later defaults describe the case where everything is allowed.
struct GateCase {
    std::string name;
    Kind kind;
    bool online = true;
    bool removeAds = false;
    AdsSwitches switches;
    bool expectShown = true;
};

// Starts from the all-open defaults and applies one change. The parameter is a plain function
// pointer, so the lambdas passed in cannot capture anything.
AdsSwitches Without(void (*change)(AdsSwitches&)) {
    AdsSwitches s;
    change(s);
    return s;
}

class AdsGateTest : public AdsTest, public ::testing::WithParamInterface<GateCase> {
protected:
    // Asks for the kind through the facade; true when its network was asked to show one.
    bool Ask(Kind kind) {
        // Both ads count as loaded, so a show that does not happen was stopped by a gate and not
        // by a missing ad.
        mediation->interstitialReady.insert("inter");
        mediation->rewardedReady.insert("rewarded");
        switch (kind) {
        case Kind::Interstitial:
            Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
            // Exactly one, so an ad shown twice fails the case as well.
            return mediation->interstitialShows.size() == 1;
        case Kind::Banner:
        case Kind::AdmobBanner:
            Korv_AdsManager::ShowBanner();
            // For the mediation SDK the proof is its ShowBanner call, for the second network the
            // creation of a banner view, since that banner still has to load.
            return kind == Kind::Banner ? mediation->bannerShows.size() == 1 : second->banners.size() == 1;
        case Kind::Rewarded: {
            bool rewarded = false;
            const bool available = Korv_AdsManager::IsRewardedVideoAvailable();
            Korv_AdsManager::ShowRewardedVideo([&] { rewarded = true; });
            // The video is watched only if it was really shown, and the frame after it gives the
            // reward time to reach the callback. Availability and reward must then agree: both
            // true when the gates pass, both false when one refuses.
            if (!mediation->rewardedShows.empty()) mediation->WatchRewarded("rewarded");
            Frame();
            EXPECT_EQ(available, rewarded);
            return rewarded;
        }
        case Kind::AppOpenOnResume: Korv_AdsManager::ShowAppOpen(AD_Placeholders::CanShowAppOpenOnResume); break;
        case Kind::AppOpenOnStart: Korv_AdsManager::ShowAppOpen(AD_Placeholders::CanShowAppOpenOnStart); break;
        }
        // No app-open ad has been preloaded at this point, so a request that passes the gates
        // appears as one load. The start-up adds none of its own on an install that has not seen
        // an interstitial.
        return second->loadUnits.size() == 1;
    }
};

TEST_P(AdsGateTest, TheKindIsShownOnlyWhenEveryGatePasses) {
    const GateCase& c = GetParam();
    AddConfig(c.switches);
    AddAds();
    // The flag and the connection change only after AddAds, so both networks initialise normally
    // in every case and it is the request that gets refused, not the start-up.
    Korv_AdsManager::SetRemoveAds(c.removeAds);
    SetOnline(c.online);
    EXPECT_EQ(Ask(c.kind), c.expectShown);
}

// Four common cases for each of the six kinds, then eleven that concern a single kind or
// placement: 35 in all.
std::vector<GateCase> GateCases() {
    std::vector<GateCase> cases;
    const std::pair<Kind, std::string> kinds[] = {
        {Kind::Interstitial, "Interstitial"},       {Kind::Banner, "Banner"},
        {Kind::AdmobBanner, "AdmobBanner"},         {Kind::Rewarded, "Rewarded"},
        {Kind::AppOpenOnResume, "AppOpenOnResume"}, {Kind::AppOpenOnStart, "AppOpenOnStart"}};
    for (auto& [kind, name] : kinds) {
        AdsSwitches base;
        // Without this switch the AdmobBanner cases would reach the mediation SDK, and their
        // refusals would pass for the wrong reason.
        base.admobBanner = kind == Kind::AdmobBanner;
        auto with = [&](void (*change)(AdsSwitches&)) {
            AdsSwitches s = base;
            change(s);
            return s;
        };
        cases.push_back({name + "_AllOpen", kind, true, false, base, true});
        cases.push_back({name + "_Offline", kind, false, false, base, false});
        // Rewarded videos ignore the stored remove-ads flag.
        cases.push_back({name + "_RemoveAds", kind, true, true, base, kind == Kind::Rewarded});
        cases.push_back({name + "_HideAllAds", kind, true, false, with([](AdsSwitches& s) { s.hideAll = true; }), false});
    }
    auto add = [&](std::string name, Kind kind, void (*change)(AdsSwitches&), bool shown) {
        // Without knows nothing of the kind, so the second network's switch is put on again for
        // AdmobBanner. The Banner_SecondNetworkChosen case below sets it through its own change
        // and keeps Kind::Banner.
        AdsSwitches s = Without(change);
        if (kind == Kind::AdmobBanner) s.admobBanner = true;
        cases.push_back({std::move(name), kind, true, false, s, shown});
    };
    add(
        "Interstitial_KindSwitchOff", Kind::Interstitial, [](AdsSwitches& s) { s.interstitial = false; }, false);
    add(
        "Interstitial_PlacementOff", Kind::Interstitial, [](AdsSwitches& s) { s.onComplete = false; }, false);
    add(
        "Banner_KindSwitchOff", Kind::Banner, [](AdsSwitches& s) { s.banner = false; }, false);
    add(
        "AdmobBanner_KindSwitchOff", Kind::AdmobBanner, [](AdsSwitches& s) { s.banner = false; }, false);
    add(
        "Rewarded_KindSwitchOff", Kind::Rewarded, [](AdsSwitches& s) { s.rewarded = false; }, false);
    add(
        "AppOpenOnResume_KindSwitchOff", Kind::AppOpenOnResume, [](AdsSwitches& s) { s.appOpen = false; }, false);
    add(
        "AppOpenOnResume_PlacementOff", Kind::AppOpenOnResume, [](AdsSwitches& s) { s.appOpenOnResume = false; }, false);
    add(
        "AppOpenOnStart_PlacementOff", Kind::AppOpenOnStart, [](AdsSwitches& s) { s.appOpenOnStart = false; }, false);
    // The start placement's switch does not gate the resume placement, and the other way round.
    add(
        "AppOpenOnResume_StartPlacementOff", Kind::AppOpenOnResume, [](AdsSwitches& s) { s.appOpenOnStart = false; }, true);
    add(
        "AppOpenOnStart_ResumePlacementOff", Kind::AppOpenOnStart, [](AdsSwitches& s) { s.appOpenOnResume = false; }, true);
    // The banner switch picks the network: the mediation banner is not shown while it is on.
    add(
        "Banner_SecondNetworkChosen", Kind::Banner, [](AdsSwitches& s) { s.admobBanner = true; }, false);
    return cases;
}

// Names each instance after its case, so a failure reads like
// Kinds/AdsGateTest.TheKindIsShownOnlyWhenEveryGatePasses/Rewarded_Offline.
INSTANTIATE_TEST_SUITE_P(Kinds, AdsGateTest, ::testing::ValuesIn(GateCases()), [](const auto& tpi) { return tpi.param.name; });

// Everything but AddConfig is in place: online, both networks initialised, ads loaded. The
// refusals can only come from the absent configuration.
TEST_F(AdsTest, NoRemoteConfigurationMeansNoAd) {
    AddAds();
    mediation->interstitialReady.insert("inter");
    mediation->rewardedReady.insert("rewarded");
    Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
    Korv_AdsManager::ShowBanner();
    Korv_AdsManager::ShowAppOpen(AD_Placeholders::CanShowAppOpenOnResume);
    EXPECT_FALSE(Korv_AdsManager::IsRewardedVideoAvailable());
    EXPECT_TRUE(mediation->interstitialShows.empty());
    EXPECT_TRUE(mediation->bannerShows.empty());
    EXPECT_TRUE(second->loadUnits.empty());
}

TEST_F(AdsTest, AnInterstitialWithItsPlacementOffShowsTheBannerInstead) {
    AdsSwitches s;
    s.onComplete = false;
    AddConfig(s);
    AddAds();
    mediation->interstitialReady.insert("inter");
    Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
    EXPECT_TRUE(mediation->interstitialShows.empty());
    EXPECT_EQ(mediation->bannerShows, std::vector<std::string>{"banner"});
    // The banner shown as a replacement does not count as an interstitial, so the mark that allows
    // an app-open ad at the next start stays unset.
    EXPECT_EQ(Prefs::GetInt(keys::StartShowAppOpen, 0), 0);
}

TEST_F(AdsTest, OnlyAnInterstitialHandedOverMarksTheInstallForAppOpenAtStart) {
    AddConfig();
    AddAds();
    Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
    EXPECT_TRUE(log->Contains("Ads Instance Not Found! Interstitial Not Available"));
    // HasKey and not GetInt: the failed attempt must leave no entry at all, which a stored 0 would
    // hide.
    EXPECT_FALSE(Prefs::HasKey(keys::StartShowAppOpen));

    mediation->interstitialReady.insert("inter");
    Korv_AdsManager::ShowInterstitial(AD_Placeholders::ShowAdOnComplete, false);
    EXPECT_EQ(Prefs::GetInt(keys::StartShowAppOpen, 0), 1);
    EXPECT_TRUE(wrapper->AdShown);
}

TEST_F(AdsTest, HidingTheBannerNeedsTheBannerSwitch) {
    AddConfig();
    AddAds();
    Korv_AdsManager::ShowBanner();
    ASSERT_TRUE(wrapper->BannerShown);
    SetSwitch(AD_Placeholders::CanShowBanner, false);
    Korv_AdsManager::HideBanner();
    EXPECT_TRUE(log->Contains("No Banner Ads to Hide"));
    EXPECT_TRUE(wrapper->BannerShown) << "the banner stays on screen";
    EXPECT_TRUE(mediation->bannerHides.empty());

    // With the switch back on, RemoveAdvertisements can take the banner down. A single hide in the
    // record then shows that the refused call before never reached the SDK.
    SetSwitch(AD_Placeholders::CanShowBanner, true);
    Korv_AdsManager::RemoveAdvertisements();
    EXPECT_FALSE(wrapper->BannerShown);
    EXPECT_EQ(mediation->bannerHides.size(), 1u);
}

TEST_F(AdsTest, OfflineNoRewardedVideoEvenWhenOneWasLoaded) {
    AddConfig();
    AddAds();
    mediation->rewardedReady.insert("rewarded");
    ASSERT_TRUE(Korv_AdsManager::IsRewardedVideoAvailable());
    // The loaded ad stays as it was and only the connection changes, so availability has to be
    // worked out on each call and not remembered from the one above.
    SetOnline(false);
    EXPECT_FALSE(Korv_AdsManager::IsRewardedVideoAvailable());
    EXPECT_FALSE(Korv_AdsManager::IsAppOpenReady());
    EXPECT_FALSE(Korv_AdsManager::IsRewardedInterstitialAvailable());
}

// AddAds is left out, so no wrapper exists. The facade has to log and return; its message for
// hiding a banner differs from the one logged when the wrapper exists but the switch is off.
TEST_F(AdsTest, WithoutTheMediationWrapperTheRewardedVideoSaysSo) {
    AddConfig();
    Korv_AdsManager::ShowRewardedVideo([] {});
    EXPECT_TRUE(log->Contains("Ads Instance Not Found!"));
    EXPECT_FALSE(Korv_AdsManager::IsInterstitialLoaded());
    Korv_AdsManager::HideBanner();
    EXPECT_TRUE(log->Contains("NO Banner Ads to Hide Or Instance Found"));
}

} // namespace
} // namespace adstest
