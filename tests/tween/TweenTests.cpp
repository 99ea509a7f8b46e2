/*
 * Exercises the life of a tween through its handle: playing, completing, looping, waiting, being
 * killed, and losing its target or its whole world. Several tests animate a local float with
 * FloatTween, advance time with Run and compare value, callbacks and handle state. Two ideas
 * recur: a completion must not be reported twice, and a handle may still be called after its tween
 * has gone.
 */
#include "TweenFixture.hpp"

#include "platform/ui/Image.hpp"

using namespace engine;

TEST_F(TweenFixture, LinearValueAtHalfTimeAndCompletionOnce) {
    float v = 10;
    int completions = 0, updates = 0;
    Tween t = FloatTween(v, 20, 1).OnComplete([&] { ++completions; }).OnUpdate([&] { ++updates; });
    Run(0.5);
    EXPECT_NEAR(v, 15, 1e-3f);
    EXPECT_TRUE(t.IsPlaying());
    Run(0.5);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(completions, 1);
    // One second is 60 frames and OnUpdate runs once in each, the completing frame included.
    EXPECT_EQ(updates, 60);
    EXPECT_FALSE(t.IsActive()) << "killed once complete by default";
    Run(0.5);
    EXPECT_EQ(completions, 1);
    t.Restart(); // a finished, auto-killed tween stays finished
    Run(0.1);
    EXPECT_EQ(v, 20);
}

TEST_F(TweenFixture, KillAndRestart) {
    float v = 0;
    int completions = 0;
    Tween t = FloatTween(v, 1, 1).OnComplete([&] { ++completions; });
    Run(0.25);
    t.Restart();
    EXPECT_EQ(v, 0) << "restart goes back to the start at once";
    // Counted from the restart, not from the first start: 0.5 s of 1 s gives 0.5, where the old
    // clock would give 0.75.
    Run(0.5);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    t.Kill();
    Run(0.5);
    EXPECT_NEAR(v, 0.5f, 1e-3f) << "a killed tween stays where it was";
    EXPECT_EQ(completions, 0);
    t.Restart();
    t.Play();
    Run(0.2);
    EXPECT_NEAR(v, 0.5f, 1e-3f) << "a killed tween cannot come back";

    float w = 0;
    Tween u = FloatTween(w, 4, 1).OnComplete([&] { ++completions; });
    Run(0.25);
    u.Kill(true);
    EXPECT_EQ(w, 4) << "killing with complete jumps to the end";
    EXPECT_EQ(completions, 1);
    // The first Kill already completed and ended the tween, so asking again must not run
    // OnComplete a second time.
    u.Kill(true);
    EXPECT_EQ(completions, 1);

    // Kept alive after completion, it restarts.
    float k = 0;
    Tween kept = FloatTween(k, 1, 0.5f).SetAutoKill(false);
    Run(0.5);
    EXPECT_EQ(k, 1);
    EXPECT_TRUE(kept.IsComplete());
    kept.Restart();
    Run(0.25);
    EXPECT_NEAR(k, 0.5f, 1e-3f);
}

TEST_F(TweenFixture, LoopsAndDelay) {
    float yoyo = 0;
    Tween y = FloatTween(yoyo, 1, 1).SetLoops(2, LoopType::Yoyo);
    float restart = 0;
    Tween r = FloatTween(restart, 1, 0.5f).SetLoops(3);
    // After 1.25 s the yoyo is 0.25 into its second pass, at 1 - 0.25 = 0.75. The other has used
    // 1.25 / 0.5 = 2.5 loops.
    Run(1.25);
    EXPECT_NEAR(yoyo, 0.75f, 1e-3f) << "on the way back";
    EXPECT_NEAR(restart, 0.5f, 1e-3f) << "halfway through the third loop";
    EXPECT_EQ(r.CompletedLoops(), 2);
    Run(1);
    EXPECT_EQ(yoyo, 0);
    EXPECT_EQ(restart, 1);
    EXPECT_FALSE(y.IsActive());

    // The start value is read when the delay is over.
    float d = 0;
    FloatTween(d, 10, 1).SetDelay(0.5f);
    Run(0.25);
    EXPECT_EQ(d, 0);
    d = 5;
    // After this run 1 s has passed, 0.5 of it delay. Half of the way from the new start 5 to 10
    // is 7.5.
    Run(0.75);
    EXPECT_NEAR(d, 7.5f, 1e-3f);

    bool called = false;
    DelayedCall(world, 0.3f, [&] { called = true; });
    Run(0.25);
    EXPECT_FALSE(called);
    Run(0.1);
    EXPECT_TRUE(called);

    float forever = 0;
    Tween f = FloatTween(forever, 1, 0.1f).SetLoops(-1);
    Run(10);
    EXPECT_TRUE(f.IsPlaying());
    // About 100 loops fit into 10 s; the bound leaves room for frame rounding.
    EXPECT_GT(f.CompletedLoops(), 90);
}

TEST_F(TweenFixture, TimeScaleZeroHoldsGameTimeTweensOnly) {
    float game = 0, real = 0;
    FloatTween(game, 1, 1);
    FloatTween(real, 1, 1).SetUnscaledTime();
    world.SetTimeScale(0);
    Run(0.5);
    EXPECT_EQ(game, 0);
    EXPECT_NEAR(real, 0.5f, 1e-3f);
    world.SetTimeScale(0.5f);
    Run(0.5);
    // Nothing was gained at scale 0; then 0.5 s of real time at half speed is 0.25 s of game time.
    EXPECT_NEAR(game, 0.25f, 1e-3f);
    EXPECT_EQ(real, 1);
}

TEST_F(TweenFixture, FillAmount) {
    GameObject& go = world.CreateObject("LoadingBar");
    Image& bar = go.AddComponent<Image>();
    bar.type = ImageType::Filled;
    bar.SetFillAmount(0);
    bool done = false;
    DOFillAmount(bar, 1, 2).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    Run(1);
    EXPECT_NEAR(bar.fillAmount(), 0.5f, 1e-3f);
    EXPECT_FALSE(done);
    Run(1);
    EXPECT_EQ(bar.fillAmount(), 1);
    EXPECT_TRUE(done);
}

TEST_F(TweenFixture, ADestroyedTargetStopsItsTweensQuietly) {
    GameObject& go = world.CreateObject("Barrel");
    bool completed = false;
    Tween t = DOMove(go.transform(), {10, 0, 0}, 1).OnComplete([&] { completed = true; });
    DOScale(go.transform(), 2, 1);
    Run(0.5);
    world.Destroy(&go);
    Run(1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.activeCount(), 0u);
    t.Restart(); // the handle is still safe to use
    t.Kill(true);
    EXPECT_FALSE(completed);
}

TEST_F(TweenFixture, KillByTarget) {
    GameObject& a = world.CreateObject("A");
    GameObject& b = world.CreateObject("B");
    Tween move = DOMove(a.transform(), {1, 0, 0}, 1);
    DOScale(a.transform(), 3, 1);
    Tween other = DOMove(b.transform(), {1, 0, 0}, 1);
    EXPECT_TRUE(tweens.IsTweening(&a.transform()));
    // The count covers both tweens on A, the move and the scale; the one on B goes on.
    EXPECT_EQ(DOKill(a.transform()), 2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(tweens.IsTweening(&a.transform()));
    EXPECT_TRUE(other.IsPlaying());
}

TEST(TweenHandle, OutlivesItsWorld) {
    Tween t;
    {
        World world;
        float v = 0;
        // The lambdas refer to v, which goes out of scope with the world, so Restart and
        // Kill(true) afterwards must not reach for them.
        t = DOTo(
            world, [&] { return v; }, [&](float x) { v = x; }, 1, 1);
    }
    EXPECT_FALSE(t.IsActive());
    t.Restart();
    t.Kill(true);
    Tween empty;
    empty.Kill();
    EXPECT_FALSE(empty.IsPlaying());
}
