#pragma once
// The platform's in-app review flow, as the game sees it: two asynchronous steps, each ending
// with an error code. Requesting a flow yields a ticket; launching the flow with that ticket
// shows the platform's own rating sheet. Whether the player actually rates is the platform's.
//
// The simulated service stands in for the platform: each step completes after a latency of real
// time with the error code its settings give; offline, the request fails with NetworkError.

#include "platform/core/WorldSystem.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

enum class ReviewErrorCode { NoError = 0, PlayStoreNotFound, NetworkError, InvalidRequest, InvalidPlayReviewInfo, InternalError };

std::string_view ToString(ReviewErrorCode code);

// The ticket of one requested review flow.
struct PlayReviewInfo {
    uint64_t id = 0;
};

// One asynchronous step; polled by the caller's routine.
template <class Result>
class ReviewOperation {
public:
    bool isDone() const { return done_; }
    ReviewErrorCode Error() const { return error_; }
    const std::optional<Result>& GetResult() const { return result_; }
    void Complete(ReviewErrorCode error, std::optional<Result> result = std::nullopt) {
        done_ = true;
        error_ = error;
        result_ = std::move(result);
    }

private:
    bool done_ = false;
    ReviewErrorCode error_ = ReviewErrorCode::NoError;
    std::optional<Result> result_;
};

struct ReviewLaunched {};

class ReviewManager {
public:
    virtual ~ReviewManager() = default;
    virtual std::shared_ptr<ReviewOperation<PlayReviewInfo>> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewOperation<ReviewLaunched>> LaunchReviewFlow(const PlayReviewInfo& ticket) = 0;
};

struct SimulatedReviewSettings {
    float requestSeconds = 0.5f; // real seconds until the request completes
    float launchSeconds = 1.0f;  // real seconds the rating sheet stays up
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    ReviewErrorCode launchError = ReviewErrorCode::NoError;
};

class SimulatedReviewService final : public engine::WorldSystem, public ReviewManager {
public:
    explicit SimulatedReviewService(engine::World& world) : world_(world) {}

    SimulatedReviewSettings settings;

    std::shared_ptr<ReviewOperation<PlayReviewInfo>> RequestReviewFlow() override;
    // A ticket that this service did not hand out, or one already used, fails with
    // InvalidPlayReviewInfo.
    std::shared_ptr<ReviewOperation<ReviewLaunched>> LaunchReviewFlow(const PlayReviewInfo& ticket) override;

    int requests() const { return requests_; }
    int launches() const { return launches_; }

    void OnUpdate() override;

private:
    struct Pending {
        double due;
        std::shared_ptr<ReviewOperation<PlayReviewInfo>> request;
        std::shared_ptr<ReviewOperation<ReviewLaunched>> launch;
        ReviewErrorCode error;
        uint64_t ticket;
    };
    engine::World& world_;
    std::vector<Pending> pending_;
    std::vector<uint64_t> openTickets_;
    uint64_t nextTicket_ = 1;
    int requests_ = 0;
    int launches_ = 0;
};

// "Create the review manager": the review service of the world.
ReviewManager& CreateReviewManager(engine::World& world);

} // namespace game
