// The head turn: real-time waits, a game-time blend back, and a restart by a second hit.

#include "CharacterFixture.hpp"

namespace ragdolltest {
namespace {

// The parameter is the world's time scale, so the same sequence runs at normal and at half speed.
class HeadTurnTest : public CharacterTest, public ::testing::WithParamInterface<float> {
protected:
    Transform* target = nullptr;

    void SetUp() override {
        GameObject& t = world.CreateObject("HitPoint");
        t.transform().SetPosition({3, 1.6f, 1});
        target = &t.transform();
    }
    // The angle in degrees between the head's present rotation and the one the character saved; 0
    // means that the head is back at rest.
    float HeadAngleFromRest() const {
        return Quat::Angle(character->affectedBone->rotation(), character->_originalRotationOfHeadBone);
    }
    // Real time at which the routine logged its end, or a negative value.
    static double EndTime(const CaptureLogSink& log) {
        // Returns the first match, so a request that ended too early would be found before the
        // later one.
        for (const LogRecord& r : log.Records())
            if (r.text.find(" Trying to look at ") != std::string::npos) return r.time;
        return -1;
    }
};

// Hits the character twice, 0.3 s apart, and times the end from the second hit. At scale 1 that is
// 0.6 + 0.1 = 0.7 s; at scale 0.5 the blend takes twice as long in real time, giving 0.6 + 0.2 =
// 0.8 s.
TEST_P(HeadTurnTest, SecondHitRestartsAndTheHeadIsBackAboutPointSevenAfterIt) {
    const float timeScale = GetParam();
    const double frame = 1.0 / 60;
    world.SetTimeScale(timeScale);
    ScopedLogCapture log;

    character->LookTowardsTheTarget(target);
    // Checked before any step: the freeze happens inside the call itself.
    EXPECT_TRUE(Body(8)->isKinematic());
    EXPECT_FLOAT_EQ(character->anim->speed, 0) << "the pose freezes";
    Run(0.3f);
    EXPECT_GT(HeadAngleFromRest(), 20) << "turned toward the hit";

    const double secondHit = world.time().unscaledTime;
    character->LookTowardsTheTarget(target);
    // The real-time waits do not stretch with the time scale; the 0.1 s blend back does.
    const double expectedEnd = secondHit + 0.6 + 0.1 / timeScale;

    // Stops three frames short of the expected end, for example after 0.65 s at scale 1. Left
    // alone, the first request would have ended 0.4 s after the second hit, so a log without an
    // end line shows that it was cancelled.
    Run(static_cast<float>(expectedEnd - secondHit - 3 * frame));
    EXPECT_LT(EndTime(*log), 0) << "the first request was cancelled, the second still runs";
    EXPECT_TRUE(character->isLooking());
    EXPECT_FLOAT_EQ(character->anim->speed, 0);

    // Bounded to ten frames, so a turn that never ends fails the assertion below instead of
    // looping for ever.
    for (int i = 0; i < 10 && character->isLooking(); ++i) world.Step(frame);
    ASSERT_FALSE(character->isLooking());
    const double end = EndTime(*log);
    EXPECT_NEAR(end, expectedEnd, 3 * frame);
    EXPECT_EQ(log->Count(" Trying to look at "), 1u);
    EXPECT_TRUE(log->Contains("Ragdoll Trying to look at HitPoint (Transform)"));
    EXPECT_NEAR(HeadAngleFromRest(), 0, 0.01f);
    EXPECT_FALSE(Body(8)->isKinematic());
    EXPECT_FLOAT_EQ(character->anim->speed, 1);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, HeadTurnTest, ::testing::Values(1.0f, 0.5f));

// Death skips only the turn. The body still becomes kinematic and the animator still stops, both
// within the call, as no step is made here.
TEST_F(CharacterTest, DeadCharacterFreezesButDoesNotTurn) {
    character->IsDead = true;
    GameObject& t = world.CreateObject("HitPoint");
    t.transform().SetPosition({3, 1.6f, 1});
    character->LookTowardsTheTarget(&t.transform());
    EXPECT_FALSE(character->isLooking());
    EXPECT_TRUE(Body(8)->isKinematic());
    EXPECT_FLOAT_EQ(character->anim->speed, 0);
}

// The target goes away while the turn runs. The turn must still reach its end and undo the freeze,
// and its log line then prints null for the target. One second is enough, as an undisturbed turn
// at scale 1 takes about 0.7 s.
TEST_F(CharacterTest, TargetDestroyedMidTurnStillEndsTheTurn) {
    ScopedLogCapture log;
    GameObject& t = world.CreateObject("Bullet");
    t.transform().SetPosition({3, 1.6f, 1});
    character->LookTowardsTheTarget(&t.transform());
    world.Destroy(&t);
    Run(1.0f);
    EXPECT_FALSE(character->isLooking());
    EXPECT_TRUE(log->Contains("Ragdoll Trying to look at null"));
    EXPECT_FLOAT_EQ(character->anim->speed, 1);
    EXPECT_FALSE(Body(8)->isKinematic());
}

} // namespace
} // namespace ragdolltest
