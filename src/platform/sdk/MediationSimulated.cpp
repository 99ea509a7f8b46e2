/*
 * Simulates an ad network whose answers are decided when a request is made and delivered later.
 * Load and CreateView draw the fill at once, pass it through the service thread for the latency,
 * and act on it in a completion. A full-screen ad goes from loading to ready to shown, and each
 * attempt to show it uses it up. Banner views track loaded and visible separately, and UpdateView
 * joins the two whichever comes first. Nothing loads until initialisation has completed.
 */
#include "platform/sdk/MediationSimulated.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/AdsOverlay.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "platform/sdk/ServiceThread.hpp"

namespace engine::sdk {

namespace {

// Error codes the way the network reports them.
constexpr int kNoFill = 204;
constexpr int kNoConnection = -1009;
constexpr int kNotReady = -24;
constexpr int kDisplayFailed = -23;

// One draw against a share: never for 0, always for 1.
bool Draw(Random& random, double share) {
    // Both limits return before Value() is called, so a share of 0 or 1 uses no random number and
    // leaves later draws unchanged. With a share of 0.25, a value of 0.2 succeeds and 0.25 fails.
    if (share <= 0) return false;
    if (share >= 1) return true;
    return random.Value() < static_cast<float>(share);
}

const char* Format(bool banner, bool mrec, bool rewarded) {
    if (banner) return "BANNER";
    if (mrec) return "MREC";
    return rewarded ? "REWARDED" : "INTER";
}

} // namespace

MediationSimulated::MediationSimulated(SdkRuntime& runtime, AdsScenario scenario)
    : runtime_(runtime), scenario_(std::move(scenario)), thread_(std::make_shared<ServiceThread>("mediation")) {}

// Expires the weak pointers held by pending callbacks before any member is destroyed. Those
// callbacks capture a raw this, so each must test its pointer before touching the object.
MediationSimulated::~MediationSimulated() { alive_.reset(); }

const AdKindScenario& MediationSimulated::Scenario(Kind kind) const {
    switch (kind) {
    case Kind::Interstitial: return scenario_.interstitial;
    case Kind::Rewarded: return scenario_.rewarded;
    case Kind::Banner: return scenario_.banner;
    case Kind::MRec: return scenario_.rectBanner;
    }
    return scenario_.interstitial;
}

std::string MediationSimulated::NextNetwork(Kind kind) {
    const auto& networks = Scenario(kind).networks;
    // The early return also keeps the modulo below from dividing by zero.
    if (networks.empty()) return "AppLovin";
    size_t& next = nextNetwork_[kind];
    // Each kind has its own counter, which starts at 0 when the map creates it. With networks A, B
    // and C, four calls give A, B, C, A.
    return networks[next++ % networks.size()];
}

MediationAdInfo MediationSimulated::Info(Kind kind, const std::string& unit, const std::string& network) const {
    return {network, unit, Format(kind == Kind::Banner, kind == Kind::MRec, kind == Kind::Rewarded), Scenario(kind).revenue};
}

// --- initialisation ------------------------------------------------------------------------------

void MediationSimulated::InitializeSdk() {
    std::weak_ptr<int> alive = alive_;
    if (initialized_) {
        // Asked again once started: the handlers hear it again, as the network does.
        runtime_.After(0, [this, alive] {
            if (!alive.expired()) OnSdkInitialized.Invoke();
        });
        return;
    }
    // Without the internet the SDK cannot start; a later call may.
    if (initializing_ || !runtime_.Online()) return;
    // Stays set until the completion runs, so calls made in between do not start a second
    // initialisation.
    initializing_ = true;
    runtime_.Call<int>(
        thread_, scenario_.initLatency, [] { return 0; },
        [this, alive](int) {
            if (alive.expired()) return;
            initializing_ = false;
            // Set before the event, so a handler can load ads or create banners straight away.
            initialized_ = true;
            OnSdkInitialized.Invoke();
        });
}

void MediationSimulated::ShowMediationDebugger() {
    // Logs whether a key is present, never the key itself.
    Log::Info("Mediation debugger: test ads, SDK key ", key_.empty() ? "(none)" : "set");
}

// --- loading -------------------------------------------------------------------------------------

void MediationSimulated::Load(Kind kind, const std::string& unit) {
    if (!initialized_) return;
    Slot& slot = (kind == Kind::Rewarded ? rewarded_ : interstitials_)[unit];
    if (slot.loading || slot.ready) return; // one request per unit at a time, as the network keeps it
    slot.loading = true;
    const int generation = ++slot.generation;
    // Sampled at the time of the request: losing the connection during the latency does not fail
    // the load, and regaining it does not rescue one.
    const bool online = runtime_.Online();
    // Drawn here and not on the service thread, so the random sequence follows the order of calls
    // rather than thread timing. Offline, no number is drawn.
    const bool filled = online && Draw(runtime_.random(), Scenario(kind).fill);
    // The rotation advances even when the request goes unfilled, so a failed load still uses up a
    // network's turn.
    const std::string network = NextNetwork(kind);
    std::weak_ptr<int> alive = alive_;
    runtime_.Call<bool>(
        thread_, Scenario(kind).latency, [filled] { return filled; },
        [this, alive, kind, unit, generation, online, network](bool fill) {
            if (alive.expired()) return;
            Slot& s = (kind == Kind::Rewarded ? rewarded_ : interstitials_)[unit];
            if (s.generation != generation) return;
            // Cleared before the events, so a load-failed handler can request the same unit again
            // at once; while it is set, Load returns early.
            s.loading = false;
            if (!fill) {
                const MediationErrorInfo error =
                    online ? MediationErrorInfo{kNoFill, "No fill"} : MediationErrorInfo{kNoConnection, "No internet connection"};
                (kind == Kind::Rewarded ? OnRewardedAdLoadFailed : OnInterstitialLoadFailed).Invoke(unit, error);
                return;
            }
            // Set before the loaded event, so a handler may show the ad immediately.
            s.ready = true;
            s.network = network;
            (kind == Kind::Rewarded ? OnRewardedAdLoaded : OnInterstitialLoaded).Invoke(unit, Info(kind, unit, network));
        });
}

void MediationSimulated::LoadInterstitial(const std::string& adUnitId) { Load(Kind::Interstitial, adUnitId); }
void MediationSimulated::LoadRewardedAd(const std::string& adUnitId) { Load(Kind::Rewarded, adUnitId); }

bool MediationSimulated::IsInterstitialReady(const std::string& adUnitId) const {
    // Uses find because the method is const and a question about an unknown unit must not add a
    // slot.
    auto it = interstitials_.find(adUnitId);
    return it != interstitials_.end() && it->second.ready;
}

bool MediationSimulated::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = rewarded_.find(adUnitId);
    return it != rewarded_.end() && it->second.ready;
}

// --- full-screen ads -----------------------------------------------------------------------------

void MediationSimulated::ShowInterstitial(const std::string& adUnitId, const std::string& placement, const std::string&) {
    ShowFullScreen(Kind::Interstitial, adUnitId, placement);
}

void MediationSimulated::ShowRewardedAd(const std::string& adUnitId, const std::string& placement) {
    ShowFullScreen(Kind::Rewarded, adUnitId, placement);
}

void MediationSimulated::ShowFullScreen(Kind kind, const std::string& unit, const std::string&) {
    const bool rewarded = kind == Kind::Rewarded;
    // Refers to an event member of this object, so the callbacks below must check alive before
    // they use it.
    auto& failed = rewarded ? OnRewardedAdDisplayFailed : OnInterstitialDisplayFailed;
    Slot& slot = (rewarded ? rewarded_ : interstitials_)[unit];
    std::weak_ptr<int> alive = alive_;
    if (!initialized_ || !slot.ready) {
        // No ad is involved, so the info carries only the unit, with no network or format and zero
        // revenue.
        runtime_.After(0, [this, alive, &failed, unit] {
            if (!alive.expired()) failed.Invoke(unit, {kNotReady, "Ad not ready"}, MediationAdInfo{"", unit, "", 0});
        });
        return;
    }
    // Cleared before the failure draw: an ad that fails to display is spent too, and the unit must
    // be loaded again.
    slot.ready = false;
    const MediationAdInfo info = Info(kind, unit, slot.network);
    if (Draw(runtime_.random(), Scenario(kind).failures)) {
        runtime_.After(0, [this, alive, &failed, unit, info] {
            if (!alive.expired()) failed.Invoke(unit, {kDisplayFailed, "Failed to display"}, info);
        });
        return;
    }
    World& world = runtime_.world();
    world.SetApplicationPaused(true); // the ad's own screen covers the app
    auto onWatched = [this, alive, unit, info, rewarded] {
        if (!alive.expired() && rewarded) OnRewardedAdReceivedReward.Invoke(unit, MediationReward{"reward", 1}, info);
    };
    auto onClosed = [this, alive, unit, info, rewarded, &world] {
        if (alive.expired()) return;
        // The app resumes before the hidden event, so its handlers run unpaused.
        world.SetApplicationPaused(false);
        (rewarded ? OnRewardedAdHidden : OnInterstitialHidden).Invoke(unit, info);
    };
    // The displayed and revenue events follow this call directly, so payment does not depend on
    // the ad being watched to the end. Only the reward waits for onWatched.
    AdsOverlay::Of(world).ShowFullScreen(rewarded ? "RewardedVideo" : "Interstitial",
                                         rewarded ? "Rewarded video" : "Advertisement", info.networkName,
                                         Scenario(kind).countdown, onWatched, onClosed);
    (rewarded ? OnRewardedAdDisplayed : OnInterstitialDisplayed).Invoke(unit, info);
    (rewarded ? OnRewardedAdRevenuePaid : OnInterstitialRevenuePaid).Invoke(unit, info);
}

// --- banner and rectangular banner ---------------------------------------------------------------

void MediationSimulated::CreateView(Kind kind, const std::string& unit, MediationBannerPosition position) {
    if (!initialized_) return;
    View& view = (kind == Kind::Banner ? banners_ : mrecs_)[unit];
    // The visible flag is deliberately not reset here: a show requested before creation or during
    // the load still counts, and the strip appears once the load completes.
    view.created = true;
    view.loaded = false;
    view.paid = false;
    view.position = position;
    // Makes any answer still on its way stale. If generation 1 is pending, a second call sets 2
    // and the first completion returns without touching the view.
    const int generation = ++view.generation;
    const bool filled = runtime_.Online() && Draw(runtime_.random(), Scenario(kind).fill);
    const std::string network = NextNetwork(kind);
    std::weak_ptr<int> alive = alive_;
    // With loaded just cleared, this takes down a strip left from an earlier creation of the same
    // unit.
    UpdateView(kind, unit);
    runtime_.Call<bool>(
        thread_, Scenario(kind).latency, [filled] { return filled; },
        [this, alive, kind, unit, generation, network](bool fill) {
            if (alive.expired()) return;
            View& v = (kind == Kind::Banner ? banners_ : mrecs_)[unit];
            if (v.generation != generation) return;
            if (!fill) {
                // Only banners report a failed load; MediationSdk has no matching event for the
                // rectangular banner, whose strip simply stays hidden.
                if (kind == Kind::Banner) OnBannerLoadFailed.Invoke(unit, {kNoFill, "No fill"});
                return;
            }
            v.loaded = true;
            v.network = network;
            // Raised before the strip is updated, so a handler that calls HideBanner here prevents
            // both the showing and its payment.
            if (kind == Kind::Banner) OnBannerLoaded.Invoke(unit, Info(kind, unit, network));
            UpdateView(kind, unit);
        });
}

// The strip is on screen while the view is loaded and shown; its first showing is its paid impression.
void MediationSimulated::UpdateView(Kind kind, const std::string& unit) {
    View& view = (kind == Kind::Banner ? banners_ : mrecs_)[unit];
    AdsOverlay& overlay = AdsOverlay::Of(runtime_.world());
    // The prefix keeps a banner and a rectangular banner with the same unit id from sharing one
    // strip.
    const std::string id = (kind == Kind::Banner ? "mediation-banner:" : "mediation-mrec:") + unit;
    if (!view.created || !view.loaded || !view.visible) {
        overlay.HideStrip(id);
        return;
    }
    // The overlay has fewer places than there are anchors: for a banner, any anchor outside the
    // top three, Centered included, ends up at the bottom. A rectangular banner ignores its
    // position and goes to the centre.
    const bool top = view.position == MediationBannerPosition::TopCenter || view.position == MediationBannerPosition::TopLeft ||
                     view.position == MediationBannerPosition::TopRight;
    overlay.ShowStrip(id, (kind == Kind::Banner ? "Banner ad by " : "Ad by ") + view.network,
                      kind == Kind::MRec ? AdsOverlay::Place::Centre
                                         : (top ? AdsOverlay::Place::Top : AdsOverlay::Place::Bottom));
    if (view.paid) return;
    // Set before the event, so a handler that shows the unit again cannot cause a second payment.
    // CreateView clears it for the next creative.
    view.paid = true;
    (kind == Kind::Banner ? OnBannerRevenuePaid : OnMRecRevenuePaid).Invoke(unit, Info(kind, unit, view.network));
}

void MediationSimulated::CreateBanner(const std::string& adUnitId, MediationBannerPosition position) {
    CreateView(Kind::Banner, adUnitId, position);
}

void MediationSimulated::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) {
    // Unit "u" with key "k" is stored under "u.k"; setting it again replaces the value.
    bannerExtras_[adUnitId + "." + key] = value;
}

void MediationSimulated::ShowBanner(const std::string& adUnitId) {
    // Creates the view if the unit is new, so showing before CreateBanner is remembered while
    // UpdateView keeps the strip hidden.
    banners_[adUnitId].visible = true;
    UpdateView(Kind::Banner, adUnitId);
}

void MediationSimulated::HideBanner(const std::string& adUnitId) {
    banners_[adUnitId].visible = false;
    UpdateView(Kind::Banner, adUnitId);
}

void MediationSimulated::CreateMRec(const std::string& adUnitId, MediationBannerPosition position) {
    CreateView(Kind::MRec, adUnitId, position);
}

void MediationSimulated::ShowMRec(const std::string& adUnitId) {
    mrecs_[adUnitId].visible = true;
    UpdateView(Kind::MRec, adUnitId);
}

// Hiding leaves loaded and paid as they are, so a later ShowMRec brings back the same creative
// without a new load or payment.
void MediationSimulated::HideMRec(const std::string& adUnitId) {
    mrecs_[adUnitId].visible = false;
    UpdateView(Kind::MRec, adUnitId);
}

} // namespace engine::sdk

namespace engine {

// The scenario is read once here, and the instance keeps it for its whole life.
std::shared_ptr<MediationSdk> MediationSdk::MakeSimulated(sdk::SdkRuntime& runtime) {
    return std::make_shared<sdk::MediationSimulated>(runtime, sdk::AdsScenarioSetting::Of(runtime.world()));
}

} // namespace engine
