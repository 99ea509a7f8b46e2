/*
 * Takes the rating panel from the tap on a star to its closing. Below four stars the tap only
 * schedules DisableSelf; from four stars on it also starts a routine that requests a review flow,
 * polls it, launches it with the ticket and polls again. The routine closes the panel itself on
 * success, while on an error it only logs and leaves the closing to the scheduled call. All these
 * paths meet in DisableSelf, where disbaleSelfCalled_ turns away repeated calls until the panel is
 * enabled or disabled again.
 */
#include "services/rateus/RateUsManager.hpp"

#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/tween/TweenAnimation.hpp"

namespace game {

namespace {
// A reference left unassigned is skipped, so a panel may lack some of these objects.
void Show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void RateUsManager::Reflect(engine::TypeBuilder<RateUsManager>& t) {
    t.Field("starsObjects", &RateUsManager::starsObjects);
    t.Field("localReviewPanel", &RateUsManager::localReviewPanel);
    t.Field("loadingImage", &RateUsManager::loadingImage);
    t.Field("finger", &RateUsManager::finger);
    t.Field("OnFailedAction", &RateUsManager::OnFailedAction);
    t.Method("OnStarClick", &RateUsManager::OnStarClick);
    t.Method("NoThanks", &RateUsManager::NoThanks);
    t.Method("DisableSelf", &RateUsManager::DisableSelf);
    t.Method("RequestReviews", &RateUsManager::RequestReviews);
}

void RateUsManager::OnEnable() { disbaleSelfCalled_ = false; }

// Brings back the finger and the whole row, so that the partial row of the last tap is not there
// at the next opening.
void RateUsManager::OnDisable() {
    disbaleSelfCalled_ = false;
    Show(finger, true);
    for (auto& star : starsObjects) Show(star, true);
}

void RateUsManager::OnStarClick(int index) {
    Show(finger, false);
    if (index < 4) {
        for (auto& star : starsObjects) Show(star, false);
        // `index` counts from 1 while the list counts from 0: a tap on the third star shows
        // elements 0, 1 and 2. The size check covers a row shorter than `index`.
        for (int i = 0; i < index && i < static_cast<int>(starsObjects.size()); ++i) Show(starsObjects[i], true);
        Invoke("DisableSelf", 1.0f);
        return;
    }
    Prefs::Save();
    if (!starsObjects.empty() && starsObjects.back()) {
        // The last star pulses to invite the top rating; it stops once chosen.
        if (auto* pulse = starsObjects.back()->GetComponent<engine::TweenAnimation>()) pulse->SetEnabled(false);
        Show(starsObjects.back(), true);
    }
    Show(localReviewPanel, false);
    Show(loadingImage, true);
    // Closes the panel if the flow fails or takes too long. With the simulated service's default
    // latencies the flow needs about 0.5 + 1.0 seconds, so a successful one gets there first.
    Invoke("DisableSelf", 4.0f);
    RequestReviews();
}

void RateUsManager::RequestReviews() { StartRoutine(RequestReviewsRoutine()); }

engine::Routine RateUsManager::RequestReviewsRoutine() {
    _reviewManager = &CreateReviewManager(world());
    // Set before the request, so it stands even when the flow then fails.
    GlobalThread::SetFiveStarRated(true);
    auto request = _reviewManager->RequestReviewFlow();
    // Conditions that own what they capture are named (see Wait::Until).
    std::function<bool()> requestDone = [request] { return request->isDone(); };
    co_await engine::Wait::Until(requestDone);
    if (request->Error() != ReviewErrorCode::NoError || !request->GetResult()) {
        engine::Log::Error("RequestReviewFlowError");
        co_return;
    }
    _playReviewInfo = *request->GetResult();
    auto launch = _reviewManager->LaunchReviewFlow(*_playReviewInfo);
    std::function<bool()> launchDone = [launch] { return launch->isDone(); };
    co_await engine::Wait::Until(launchDone);
    // The launch has used the ticket up, so it is dropped before the error check, on success and
    // failure alike.
    _playReviewInfo.reset();
    if (launch->Error() != ReviewErrorCode::NoError) {
        engine::Log::Error("LaunchReviewFlowError");
        co_return;
    }
    DisableSelf();
}

void RateUsManager::DisableSelf() {
    if (disbaleSelfCalled_) return;
    // Set before the callback runs, so a callback that calls DisableSelf again returns at once.
    disbaleSelfCalled_ = true;
    // A close that is still scheduled would run the callback a second time once the panel's own
    // disabling has cleared the flag.
    CancelInvoke("DisableSelf");
    if (!OnFailedAction.bindings.empty() || OnFailedAction.listenerCount() > 0) OnFailedAction.Invoke();
    Show(loadingImage, false);
    gameObject().SetActive(false);
}

} // namespace game
