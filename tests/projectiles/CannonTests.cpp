// The cannon's single and triple shots, its configuration errors, and the cannon ball's expiry.

#include "ProjectileFixture.hpp"

#include "game/attacks/Cannon.hpp"
#include "game/attacks/CannonBall.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace projectiletest {
namespace {

// Builds a cannon with three muzzles and a blast effect in a test world, fires it by direct calls,
// and judges each shot by the balls found in the world, the sound's play count and the logged
// messages. The tests run a frame before firing and advance time only when motion or expiry
// matters, so a fresh ball can be compared with its muzzle's position. Balls from earlier shots
// stay in the world, so later counts within a test build on earlier ones.
class CannonTest : public ProjectileTest {
protected:
    Cannon* cannon = nullptr;
    ParticleSystem* blast = nullptr;

    CannonTest() {
        // The batch stays open until the constructor returns, so the cannon's prefab, muzzles and
        // blast are all set while it is open.
        World::LoadBatch batch(world);
        GameObject& c = world.CreateObject("Cannon");
        c.transform().SetPosition({0, 1, 0});
        cannon = &c.AddComponent<Cannon>();
        cannon->projectilePrefab = Template("CannonBall");
        // The order matters: index 0 is the centre muzzle, the one a single shot is checked
        // against. The local offsets are set after parenting, so with the cannon at height 1 the
        // second muzzle sits at (-0.5, 1, 0).
        for (float x : {0.0f, -0.5f, 0.5f}) {
            GameObject& muzzle = world.CreateObject("Muzzle");
            muzzle.transform().SetParent(&c.transform(), false);
            muzzle.transform().SetLocalPosition({x, 0, 0});
            cannon->firePoint.emplace_back(&muzzle.transform());
        }
        GameObject& fx = world.CreateObject("Blast");
        blast = &fx.AddComponent<ParticleSystem>();
        // The blast must start silent, or isPlaying could not tell whether a shot set it off.
        blast->playOnAwake = false;
        cannon->fireCannon = blast;
    }
    std::vector<CannonBall*> Balls() { return world.FindObjectsOfType<CannonBall>(); }
};

TEST_F(CannonTest, ATapFiresOneBallFromTheFirstMuzzleWithTheBlastAndTheSound) {
    Frame();
    EXPECT_EQ(Cannon::Instance.get(), cannon);
    cannon->FireCannon();
    auto balls = Balls();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->transform().position(), cannon->firePoint[0]->position());
    EXPECT_TRUE(blast->isPlaying());
    EXPECT_EQ(shooting->playCount(), 1);
    Rigidbody* rb = balls[0]->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    Frame(0.02); // one physics step: 400 x 0.02 / mass 1 along the muzzle's forward axis
    EXPECT_NEAR(rb->velocity().z, cannon->fireForce * 0.02f / rb->mass(), 0.05f);
}

TEST_F(CannonTest, AHoldFiresThreeBallsWithOneSoundAndNoBlast) {
    Frame();
    cannon->FireMultipleCannon();
    auto balls = Balls();
    ASSERT_EQ(balls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        bool fromMuzzle = false;
        // Searches all balls for each muzzle, so the test does not depend on the order in which
        // they are found.
        for (auto* b : balls) fromMuzzle |= b->transform().position() == cannon->firePoint[i]->position();
        EXPECT_TRUE(fromMuzzle) << "muzzle " << i;
    }
    EXPECT_FALSE(blast->isPlaying());
    EXPECT_EQ(shooting->playCount(), 1);
}

TEST_F(CannonTest, MissingConfigurationIsReportedAndFiresNothing) {
    Frame();
    // The two muzzles left still fire, so a missing one costs only its own ball.
    cannon->firePoint.resize(2);
    cannon->FireMultipleCannon();
    EXPECT_TRUE(log->Contains("Fire point 2 is not assigned!")) << "content must give three muzzles";
    EXPECT_EQ(Balls().size(), 2u);

    GameObject* ballTemplate = cannon->projectilePrefab.get();
    cannon->projectilePrefab = nullptr;
    cannon->FireCannon();
    cannon->FireMultipleCannon();
    EXPECT_EQ(log->Count("Projectile prefab or fire point is not assigned!"), 2u);
    EXPECT_EQ(Balls().size(), 2u);

    // A template without a rigid body: the copies stay, unpushed.
    GameObject& plain = world.CreateTemplateObject("Plain");
    cannon->projectilePrefab = &plain;
    cannon->firePoint.resize(3);
    // Growing the list leaves an empty third entry. Filling it lets the triple shot get as far as
    // the rigid body check for index 2.
    cannon->firePoint[2] = cannon->firePoint[1];
    cannon->FireCannon();
    // This text is also the start of the numbered message below, so it has to be checked before
    // the triple shot can log that one.
    EXPECT_TRUE(log->Contains("Projectile prefab is missing a Rigidbody component!"));
    cannon->FireMultipleCannon();
    EXPECT_TRUE(log->Contains("Projectile prefab is missing a Rigidbody component! (Projectile 2)"));
    (void)ballTemplate;
}

TEST_F(CannonTest, ABallThatTouchesNothingGoesOffAfterAMinuteOfRealTimeOnce) {
    Frame();
    cannon->FireCannon();
    CannonBall* ball = Balls().at(0);
    ball->GetComponent<Rigidbody>()->SetUseGravity(false);
    // Holds the ball still, so it meets nothing while the minute runs.
    ball->GetComponent<Rigidbody>()->SetIsKinematic(true);
    const size_t ready = pools->AvailableCount("Explosion");
    world.SetTimeScale(0.4f); // slow motion does not stretch the minute
    // At a time scale of 0.4, sixty seconds of scaled time would take 150 real ones. The checks at
    // 59.9 and 60.1 seconds therefore pass only if the ball counts real time.
    Run(59.9);
    ASSERT_EQ(Balls().size(), 1u);
    EXPECT_EQ(log->Count("Spawning particle with tag: Explosion"), 0u);
    Run(0.2);
    EXPECT_TRUE(Balls().empty());
    EXPECT_EQ(log->Count("Spawning particle with tag: Explosion"), 1u);
    EXPECT_EQ(pools->AvailableCount("Explosion"), ready - 1) << "a pooled copy, not a new one";
    world.SetTimeScale(1);
    // Long enough for the explosion to return to its pool, and for a second one to show up in the
    // log if the ball went off twice.
    Run(10);
    EXPECT_EQ(pools->AvailableCount("Explosion"), ready) << "back in its pool";
    EXPECT_EQ(log->Count("Spawning particle with tag: Explosion"), 1u);
}

} // namespace
} // namespace projectiletest

namespace projectiletest {
namespace {

// The shipped cannon: three muzzles along its forward axis and the blast, firing the shipped ball.
TEST_F(ProjectileTest, TheShippedCannonFiresTheShippedBallFromThreeMuzzles) {
    GameObject* tmpl = Template("Cannon");
    ASSERT_TRUE(tmpl);
    GameObject* copy = world.Instantiate(*tmpl, {0, 1, -2}, Quat::Identity());
    Frame();
    Cannon* cannon = copy->GetComponent<Cannon>();
    ASSERT_TRUE(cannon);
    ASSERT_EQ(cannon->firePoint.size(), 3u);
    ASSERT_TRUE(cannon->fireCannon);
    cannon->FireCannon();
    EXPECT_TRUE(cannon->fireCannon->isPlaying());
    cannon->FireMultipleCannon();
    // One ball from the single shot plus three from the triple; the sound plays once per call, not
    // per ball.
    EXPECT_EQ(world.FindObjectsOfType<CannonBall>().size(), 4u);
    EXPECT_EQ(shooting->playCount(), 2);
    // This fragment is common to the missing prefab and missing muzzle messages, so one check
    // covers both.
    EXPECT_FALSE(log->Contains("not assigned"));
}

} // namespace
} // namespace projectiletest
