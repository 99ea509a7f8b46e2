// The level flow's hand-off at a level's end: whether the rate-us prompt is due, showing it and
// going on once it closes, and the win-screen interstitial.

#include "game/progress/Counters.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/session/UIManager.hpp"
#include "game/session/UIManagerParts.hpp"
#include "platform/core/Log.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/rateus/RateUsManager.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

namespace game {

using namespace ui_parts;

void UIManager::RateUsCheck() {
    auto* config = RemoteConfigManager::Instance.get();
    if (GlobalThread::FiveStarRated() || !config || !config->GetRemoteConfigBoolValue(AD_Placeholders::CanShowRateUsPanel))
        return;
    const int first = config->GetRemoteConfigIntegerValue(AD_Placeholders::ShowRateUsAfterLevels);
    const int jump = config->GetRemoteConfigIntegerValue(AD_Placeholders::RateUsLevelJump);
    if (NextCount(LevelNum()) < first) return;
    if (AllLevelCompleted()) SetLevelNum(AfterGameCompleteLevelNum());

    if (!GlobalThread::RateUsShown()) {
        ShowRateUs();
        GlobalThread::SetRateUsShown(true);
        return;
    }
    const int level = LevelNum();
    // In 64 bits: the stored level and the remote values are outside numbers, any int each.
    const long long d = static_cast<long long>(level) - first + 1;
    const bool due = jump == -1 || (jump != 0 && d % jump == 0);
    if (due && static_cast<long long>(level) + 1 != first) ShowRateUs();
}

// Once, when the flow starts: the panel runs it each time it closes, and a level's end then
// neither adds to its list nor has the flow go on twice after a second showing.
void UIManager::ListenToRateUs() {
    if (!rateus) return;
    engine::Ref<UIManager> self(this);
    rateus->OnFailedAction.AddListener([self] {
        if (UIManager* flow = self.get()) flow->AfterRateUs();
    });
}

void UIManager::ShowRateUs() {
    if (!rateus) {
        engine::Log::Error("UIManager: no rate-us panel; the game goes on");
        return;
    }
    rateus->gameObject().SetActive(true);
    engine::Log::Info("RateUs Shown");
    if (auto* session = Session()) session->StopGame = true;
}

void UIManager::AfterRateUs() {
    Restart();
    if (auto* session = Session()) session->StopGame = false;
}

engine::Routine UIManager::ShowAdWithDelay() {
    co_await engine::Wait::RealSeconds(0.1f);
    auto* config = RemoteConfigManager::Instance.get();
    if (!config || !config->GetRemoteConfigBoolValue(AD_Placeholders::ShowAdOnComplete)) co_return;
    const int start = config->GetRemoteConfigIntegerValue(AD_Placeholders::AdStartsFromLevel);
    const int level = LevelNum();
    if (level < start) co_return;
    InGameAd* ads = InGameAd::Instance.get();
    if (GlobalThread::AdOnWin() == 1) {
        if (level != start) {
            if (!InGameAd::IsAdReady) {
                engine::Log::Info("<color=yellow>On Win Ad Unable to Show Time not completed Yet </color>");
                co_return;
            }
            engine::Log::Info("Ad is Ready");
            engine::Log::Info("<color=yellow>Time Completed Ad Shown On Winscreen</color>");
            if (ads) ads->ShowAdOnComplete();
        }
        if (ads) ads->ResetTimer();
    } else if (ads && !ads->AdShowStarted) {
        ads->AdShowStarted = true;
        ads->ShowAd();
    }
}

} // namespace game
