// The rate-us panel and the in-app review flow behind its top stars.

#include "session/SessionFixture.hpp"

namespace sessiontest {
namespace {

// Builds a rate-us panel by hand and follows it from a star click to its close. One to three stars
// only run a short acknowledgement, while the top stars start a simulated review whose delays and
// errors the tests choose. OnFailedAction raises closes on each close, so a timer that fires after
// the panel has already closed would show up as a second count. The root starts inactive, so that
// each test opens the panel once its fields are set.
class RateUsTest : public SessionTest {
protected:
    RateUsManager* panel = nullptr;
    int closes = 0;

    void SetUp() override {
        SessionTest::SetUp();
        auto& root = world->CreateObject("RateUsPanel");
        root.SetActive(false);
        panel = &root.AddComponent<RateUsManager>();
        for (int s = 1; s <= 5; ++s)
            panel->starsObjects.emplace_back(&world->CreateObject("Star" + std::to_string(s), &root.transform()));
        panel->localReviewPanel = &world->CreateObject("localReviewPanel", &root.transform());
        auto& loading = world->CreateObject("loadingImage", &root.transform());
        loading.SetActive(false);
        panel->loadingImage = &loading;
        panel->finger = &world->CreateObject("finger", &root.transform());
        panel->OnFailedAction.AddListener([this] { ++closes; });
    }
    SimulatedReviewService& review() { return world->System<SimulatedReviewService>(); }
    bool open() { return panel->gameObject().activeSelf(); }
    std::vector<bool> stars() {
        std::vector<bool> on;
        for (auto& s : panel->starsObjects) on.push_back(s->activeSelf());
        return on;
    }
};

TEST_F(RateUsTest, ThreeStarsShowExactlyThreeAndCloseOnceASecondLater) {
    panel->gameObject().SetActive(true);
    panel->OnStarClick(3);
    EXPECT_EQ(stars(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_FALSE(panel->finger->activeSelf());
    // The clock stands at 0.9 seconds here and at 1.1 after the next Run, either side of the
    // one-second close.
    Run(0.9);
    EXPECT_TRUE(open());
    Run(0.2);
    EXPECT_FALSE(open());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(GlobalThread::FiveStarRated());
    EXPECT_EQ(review().requests(), 0);

    panel->gameObject().SetActive(true); // the next opening starts with every star shown
    EXPECT_EQ(stars(), (std::vector<bool>(5, true)));
    EXPECT_TRUE(panel->finger->activeSelf());
}

TEST_F(RateUsTest, DecliningBeforeTheAcknowledgementEndsClosesOnce) {
    panel->gameObject().SetActive(true);
    panel->OnStarClick(2);
    // Halfway through the acknowledgement its close is still pending. The five seconds after
    // NoThanks give it time to fire, and the count has to stay at 1.
    Run(0.5);
    panel->NoThanks();
    EXPECT_FALSE(open());
    Run(5);
    EXPECT_EQ(closes, 1);
}

TEST_F(RateUsTest, TopStarsStoreTheRatingAtOnceAndCloseWhenTheReviewEnds) {
    // Request and launch add up to 1.0 second, so the panel is still open at 0.9 and closed at
    // 1.1.
    review().settings.requestSeconds = 0.4f;
    review().settings.launchSeconds = 0.6f;
    panel->gameObject().SetActive(true);
    panel->OnStarClick(5);
    EXPECT_TRUE(GlobalThread::FiveStarRated()) << "stored as the request starts";
    EXPECT_FALSE(panel->localReviewPanel->activeSelf());
    EXPECT_TRUE(panel->loadingImage->activeSelf());
    Run(0.9);
    EXPECT_TRUE(open());
    Run(0.2);
    EXPECT_FALSE(open()) << "closed when the flow ended, not after 4 s";
    EXPECT_FALSE(panel->loadingImage->activeSelf());
    EXPECT_EQ(review().launches(), 1);
    // Takes the clock to 5.1 seconds, beyond the scheduled close.
    Run(4);
    EXPECT_EQ(closes, 1) << "the scheduled 4 s close does not run the callback again";
}

// One way for the review to fail: an error in the request, an error in the launch, or no network,
// with the text the log must hold.
struct ReviewFailure {
    const char* name;
    ReviewErrorCode request;
    ReviewErrorCode launch;
    bool offline;
    const char* logged;
};

class ReviewFailureTest : public RateUsTest, public ::testing::WithParamInterface<ReviewFailure> {};

TEST_P(ReviewFailureTest, IsLoggedAndThePanelClosesAfterFourSeconds) {
    review().settings.requestSeconds = 0.2f;
    review().settings.launchSeconds = 0.2f;
    review().settings.requestError = GetParam().request;
    review().settings.launchError = GetParam().launch;
    // The offline case sets no error code, so its failure comes from the network state alone.
    if (GetParam().offline)
        world->System<engine::Application>().SetInternetReachability(engine::NetworkReachability::NotReachable);
    panel->gameObject().SetActive(true);
    panel->OnStarClick(4);
    // Both steps together take at most 0.4 seconds, so after one second the failure is logged
    // while the panel is still waiting. The next Run brings the clock to 4.1 seconds, just past
    // the close.
    Run(1);
    EXPECT_TRUE(log->Contains(GetParam().logged));
    EXPECT_TRUE(open());
    Run(3.1);
    EXPECT_FALSE(open());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(GlobalThread::FiveStarRated()) << "the prompt is not offered again";
}

// Being offline is expected to fail in the request, before any launch, so it shares its log text
// with the first case.
INSTANTIATE_TEST_SUITE_P(Failures, ReviewFailureTest,
                         ::testing::Values(ReviewFailure{"Request", ReviewErrorCode::PlayStoreNotFound, ReviewErrorCode::NoError,
                                                         false, "RequestReviewFlowError"},
                                           ReviewFailure{"Offline", ReviewErrorCode::NoError, ReviewErrorCode::NoError, true,
                                                         "RequestReviewFlowError"},
                                           ReviewFailure{"Launch", ReviewErrorCode::NoError, ReviewErrorCode::InternalError,
                                                         false, "LaunchReviewFlowError"}),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

TEST_F(RateUsTest, ALaunchWithATicketThatWasNotHandedOutFails) {
    // No request was made here, so ticket 99 was never issued. The call still returns an
    // operation, and the error is read from it once it is done.
    auto launch = review().LaunchReviewFlow(PlayReviewInfo{99});
    Run(1.1);
    ASSERT_TRUE(launch->isDone());
    EXPECT_EQ(launch->Error(), ReviewErrorCode::InvalidPlayReviewInfo);
}

} // namespace
} // namespace sessiontest
