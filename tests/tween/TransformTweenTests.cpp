/*
 * Drives the tweens that act on a transform, both started from code and configured on a
 * TweenAnimation component, and watches the transform as the fixture's Run advances the frames.
 * The code-started ones are checked for their path and their resting value; the component is
 * checked for how restarting, enabling and disabling act on the tween it holds. Random shakes are
 * made repeatable by seeding the global generator first.
 */
#include "TweenFixture.hpp"

#include "platform/core/Random.hpp"
#include "platform/tween/TweenAnimation.hpp"

using namespace engine;

TEST_F(TweenFixture, LookAtReachesTheTargetRotation) {
    GameObject& head = world.CreateObject("Head");
    head.transform().SetPosition({0, 1, 0});
    const Vec3 point{10, 1, 0};
    DOLookAt(head.transform(), point, 0.5f).SetEase(Ease::Linear);
    // The head faces +z and the point lies along +x at the same height, a turn of 90 degrees. Half
    // of the 0.5 s with linear ease gives 45.
    Run(0.25);
    EXPECT_NEAR(Vec3::Angle(head.transform().forward(), Vec3::Forward()), 45, 0.5f) << "halfway";
    Run(0.25);
    EXPECT_LT(Quat::Angle(head.transform().rotation(), Quat::LookRotation({1, 0, 0})), 0.01f);
    EXPECT_NEAR(head.transform().forward().x, 1, 1e-5f);

    // The point is taken when the tween starts; moving the head later does not change the goal.
    head.transform().SetRotation(Quat::Identity());
    DOLookAt(head.transform(), {0, 1, -10}, 0.2f);
    Run(0.2);
    EXPECT_NEAR(head.transform().forward().z, -1, 1e-4f);
}

TEST_F(TweenFixture, PunchScaleSwingsAndSettlesOnTheStart) {
    GameObject& button = world.CreateObject("Button");
    button.transform().SetLocalScale({1, 1, 1});
    Tween t = DOPunchScale(button.transform(), {0.3f, 0.3f, 0}, 0.5f, 10, 1);
    float largest = 1, smallest = 1;
    // 30 frames of 1/60 s cover the whole 0.5 s, so the values after the loop are the settled
    // ones. The punch has no z part, hence the exact comparison on z.
    for (int i = 0; i < 30; ++i) {
        Run(1.0 / 60);
        largest = std::max(largest, button.transform().localScale().x);
        smallest = std::min(smallest, button.transform().localScale().x);
        EXPECT_EQ(button.transform().localScale().z, 1);
    }
    EXPECT_GT(largest, 1.2f);
    EXPECT_LT(smallest, 0.9f); // elastic: it swings back past the start
    EXPECT_LE(largest, 1.3f + 1e-4f);
    EXPECT_EQ(button.transform().localScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenFixture, ShakeStaysWithinItsStrengthAndComesBack) {
    auto shakeOnce = [&](uint64_t seed) {
        // The seed must be set before the shake is made and run: both calls share one generator
        // and would otherwise continue its sequence.
        Random::Global().Seed(seed);
        GameObject& cam = world.CreateObject("Camera");
        cam.transform().SetPosition({0, 5, -10});
        DOShakePosition(cam.transform(), 0.5f, {0.4f, 0.2f, 0}, 20);
        std::vector<Vec3> path;
        for (int i = 0; i < 30; ++i) {
            Run(1.0 / 60);
            Vec3 o = cam.transform().position() - Vec3(0, 5, -10);
            EXPECT_LE(std::fabs(o.x), 0.4f + 1e-4f);
            EXPECT_LE(std::fabs(o.y), 0.2f + 1e-4f);
            EXPECT_EQ(o.z, 0);
            path.push_back(o);
        }
        EXPECT_EQ(cam.transform().position(), Vec3(0, 5, -10));
        return path;
    };
    auto a = shakeOnce(7);
    auto b = shakeOnce(7);
    EXPECT_EQ(a, b) << "a seeded run shakes the same way";
    float moved = 0;
    for (auto& o : a) moved = std::max(moved, o.Length());
    EXPECT_GT(moved, 0.1f);
}

TEST_F(TweenFixture, DesignerTweenRestartsAndRewindsWhenSwitchedOff) {
    GameObject& cam = world.CreateObject("MainCamera");
    auto& effect = cam.AddComponent<TweenAnimation>();
    effect.animationType = TweenAnimationType::ShakePosition;
    effect.duration = 0.3f;
    effect.strength = {0.5f, 0.5f, 0};
    effect.autoPlay = false;
    Run(0.5);
    EXPECT_EQ(cam.transform().position(), Vec3()) << "waits for a restart";

    int completions = 0;
    effect.onComplete.AddListener([&] { ++completions; });
    ASSERT_TRUE(CallMethod(effect, "DORestart"));
    Run(0.1);
    EXPECT_NE(cam.transform().position(), Vec3());
    // 0.1 s of the first 0.3 s pass is spent here. The restart discards it, so the next 0.3 s
    // finish one pass and onComplete fires once, not twice.
    effect.DORestart(); // a second shot mid-shake starts over from the rest position
    Run(0.3);
    EXPECT_EQ(cam.transform().position(), Vec3());
    EXPECT_EQ(completions, 1);
    effect.DORestart(); // and again after it finished
    Run(0.1);
    EXPECT_NE(cam.transform().position(), Vec3());
    effect.SetEnabled(false);
    // No frame runs in between: disabling puts the rest position back at once.
    EXPECT_EQ(cam.transform().position(), Vec3()) << "rewound when switched off";
    Run(0.3);
    EXPECT_EQ(cam.transform().position(), Vec3());
    EXPECT_FALSE(effect.tween().IsPlaying());
    effect.SetEnabled(true);
    EXPECT_TRUE(effect.tween().IsPlaying()) << "it was playing: it plays on";
}

TEST_F(TweenFixture, DesignerLoopingTweenPlaysOnStart) {
    GameObject& balloon = world.CreateObject("Balloon");
    auto& bob = balloon.AddComponent<TweenAnimation>();
    bob.animationType = TweenAnimationType::LocalMove;
    bob.endValue = {0, 1, 0};
    bob.isRelative = true;
    bob.loops = -1;
    bob.loopType = LoopType::Yoyo;
    bob.ease = Ease::Linear;
    Run(0.5);
    EXPECT_NEAR(balloon.transform().localPosition().y, 0.5f, 1e-3f) << "it starts in its first frame";
    // 1.25 s in total at 1 s per pass: the second pass is a quarter done and runs backwards, 1 -
    // 0.25 = 0.75.
    Run(0.75);
    EXPECT_NEAR(balloon.transform().localPosition().y, 0.75f, 1e-3f) << "on the way down";
    // Pause replaces the rewind seen in the previous test, so the height reached is kept.
    bob.disableBehaviour = TweenDisableBehaviour::Pause;
    bob.SetEnabled(false);
    float y = balloon.transform().localPosition().y;
    Run(0.5);
    EXPECT_EQ(balloon.transform().localPosition().y, y) << "popped: it stops where it is";
}
