#pragma once
// The rate-us panel: a row of stars. Fewer than four stars are only acknowledged; four or more
// start the platform's in-app review flow. However it ends, the panel closes itself once and
// runs OnFailedAction, which the level flow uses to carry on.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "services/rateus/InAppReview.hpp"

#include <optional>
#include <vector>

namespace game {

class RateUsManager final : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> starsObjects; // first star first
    engine::Ref<engine::GameObject> localReviewPanel;
    engine::Ref<engine::GameObject> loadingImage;
    engine::Ref<engine::GameObject> finger;
    engine::CallbackList OnFailedAction;

    static void Reflect(engine::TypeBuilder<RateUsManager>& t);

    // `index`: the number of stars chosen, counted from 1.
    void OnStarClick(int index);
    void NoThanks() { DisableSelf(); }
    void DisableSelf();
    void RequestReviews();

    bool disbaleSelfCalled() const { return disbaleSelfCalled_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine RequestReviewsRoutine();

    ReviewManager* _reviewManager = nullptr;
    std::optional<PlayReviewInfo> _playReviewInfo;
    bool disbaleSelfCalled_ = false;
};

} // namespace game
