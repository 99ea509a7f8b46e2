/*
 * Simulates the two review steps with a queue of timed operations. Both flow methods settle the
 * outcome at once, queue it with a due time and return an operation that is not yet done; OnUpdate
 * completes it when unscaled time gets there. A request that will succeed opens a ticket and a
 * launch uses it up, so one ticket serves one launch.
 */
#include "services/rateus/InAppReview.hpp"

#include "platform/app/Application.hpp"
#include "platform/core/World.hpp"

#include <algorithm>

namespace game {

std::string_view ToString(ReviewErrorCode code) {
    switch (code) {
    case ReviewErrorCode::NoError: return "NoError";
    case ReviewErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
    case ReviewErrorCode::NetworkError: return "NetworkError";
    case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
    case ReviewErrorCode::InvalidPlayReviewInfo: return "InvalidPlayReviewInfo";
    case ReviewErrorCode::InternalError: return "InternalError";
    }
    return "InternalError";
}

std::shared_ptr<ReviewOperation<PlayReviewInfo>> SimulatedReviewService::RequestReviewFlow() {
    ++requests_;
    auto op = std::make_shared<ReviewOperation<PlayReviewInfo>>();
    ReviewErrorCode error = settings.requestError;
    // A configured error takes precedence, and the connection is checked only at this moment:
    // going offline before the due time no longer changes the result.
    if (error == ReviewErrorCode::NoError && !world_.System<engine::Application>().isOnline())
        error = ReviewErrorCode::NetworkError;
    uint64_t ticket = 0;
    if (error == ReviewErrorCode::NoError) {
        // Ids start at 1, so a default PlayReviewInfo with id 0 matches no open ticket.
        ticket = nextTicket_++;
        openTickets_.push_back(ticket);
    }
    pending_.push_back({world_.time().unscaledTime + settings.requestSeconds, op, nullptr, error, ticket});
    return op;
}

std::shared_ptr<ReviewOperation<ReviewLaunched>> SimulatedReviewService::LaunchReviewFlow(const PlayReviewInfo& ticket) {
    ++launches_;
    auto op = std::make_shared<ReviewOperation<ReviewLaunched>>();
    ReviewErrorCode error = settings.launchError;
    auto it = std::find(openTickets_.begin(), openTickets_.end(), ticket.id);
    // An unknown ticket overrides the configured launchError. A known one is used up even when
    // launchError makes the launch fail.
    if (it == openTickets_.end()) error = ReviewErrorCode::InvalidPlayReviewInfo;
    else openTickets_.erase(it);
    pending_.push_back({world_.time().unscaledTime + settings.launchSeconds, nullptr, op, error, ticket.id});
    return op;
}

void SimulatedReviewService::OnUpdate() {
    // The small margin lets an operation complete when rounding leaves the clock a hair before its
    // due time.
    const double now = world_.time().unscaledTime + 1e-7;
    std::vector<Pending> due;
    std::erase_if(pending_, [&](Pending& p) {
        if (p.due > now) return false;
        due.push_back(std::move(p));
        return true;
    });
    for (auto& p : due) {
        // A queued entry has either `request` or `launch` set, and that tells the two steps apart.
        if (p.request) {
            if (p.error == ReviewErrorCode::NoError) p.request->Complete(p.error, PlayReviewInfo{p.ticket});
            else p.request->Complete(p.error);
        } else {
            p.launch->Complete(p.error, p.error == ReviewErrorCode::NoError ? std::optional<ReviewLaunched>(ReviewLaunched{})
                                                                            : std::nullopt);
        }
    }
}

ReviewManager& CreateReviewManager(engine::World& world) { return world.System<SimulatedReviewService>(); }

} // namespace game
