/*
 * Checks the particle system by stepping a world frame by frame and counting particles, in the
 * component and in the render system's list. It covers the life of a system from play through
 * pause and stop, the timing of rates and bursts, how particles move and fade, and how the
 * settings are read from content. Playing, emitting and holding particles are separate states: a
 * system may have stopped while its last particles are still in flight. Most tests use MakeBurst,
 * whose known count and lifetime let the expected numbers be worked out by hand.
 */
#include "RenderFixture.hpp"

#include <functional>

using namespace engine;

namespace {

struct ParticleTest : RenderFixture {
    // A system that only bursts, so counts are exact.
    // Made inside a load batch, as content is, so the fields are set before it is enabled.
    ParticleSystem& MakeBurst(const char* name, int count, float lifetime, bool loop = false, Transform* parent = nullptr) {
        // The batch lasts until the function returns. Without it, playOnAwake would start the
        // system before the burst and the lifetime were set.
        World::LoadBatch batch(world);
        GameObject& go = world.CreateObject(name, parent);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.looping = loop;
        ps.duration = 1.0f;
        ps.rateOverTime = 0;
        ps.startLifetime = lifetime;
        // One cycle at time 0 with a constant count, so the first frame emits exactly that many
        // particles.
        ps.bursts = {ParticleBurst{0, MinMaxCurve(static_cast<float>(count)), 1, 0.01f, 1}};
        return ps;
    }
    void Run(float seconds, float dt = 0.02f) {
        // The small slack keeps rounding in the running sum from adding a frame: 0.5 s at 0.02 s
        // must stay 25 frames.
        for (float t = 0; t < seconds - 1e-4f; t += dt) Frame(dt);
    }
};

// The burst's particles live 0.5 s and the loop lasts 1 s. After 0.62 s the particles are gone but
// the system still plays; after 1.12 s the loop is over too, and it stops by itself.
TEST_F(ParticleTest, PlayOnAwakeBurstsAndEndsAfterItsLastParticleDies) {
    ParticleSystem& ps = MakeBurst("Hit", 30, 0.5f);
    EXPECT_TRUE(ps.isPlaying()) << "playOnAwake starts it when enabled";
    Frame(0.02f);
    EXPECT_EQ(ps.particleCount(), 30);
    EXPECT_EQ(render.renderList().particles.size(), 30u);
    Run(0.6f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isPlaying()) << "the one-second loop is not over yet";
    Run(0.5f);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.isStopped());
}

// Emission ends with the duration of 1 s, but the particles live 3 s. At 2 s the system no longer
// emits yet still counts as playing, and at 3.2 s both are over.
TEST_F(ParticleTest, LongLivedParticlesKeepANonLoopingSystemPlayingPastItsDuration) {
    ParticleSystem& ps = MakeBurst("Smoke", 5, 3.0f);
    Run(2.0f);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    Run(1.2f);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleTest, RateOverTimeEmitsPerGameSecondAndLoopsRepeatBursts) {
    GameObject& go = world.CreateObject("Fire");
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.duration = 0.5f;
    ps.rateOverTime = 50;
    // Longer than the test runs, so no particle dies and the count is the total emitted.
    ps.startLifetime = 10;
    ps.bursts = {ParticleBurst{0.1f, MinMaxCurve(7), 1, 0.01f, 1}};
    Run(2.0f);
    // 2 s at 50/s plus four loops' bursts of 7.
    EXPECT_NEAR(ps.particleCount(), 100 + 28, 2);
    EXPECT_TRUE(ps.isPlaying());
}

// Three cycles 0.2 s apart fire at 0, 0.2 and 0.4 s, inside the one-second loop, and give 3 * 4 =
// 12 particles that outlive the test.
TEST_F(ParticleTest, RepeatingBurstCyclesWithinALoop) {
    ParticleSystem& ps = MakeBurst("Sparks", 4, 10.0f);
    ps.bursts[0].cycleCount = 3;
    ps.bursts[0].repeatInterval = 0.2f;
    // The system began to play when MakeBurst returned, before the cycles were changed. Stopping
    // and playing again starts the loop over with the new burst, and as no frame has run, nothing
    // was emitted under the old one.
    ps.Stop();
    ps.Play();
    Run(1.0f, 0.05f);
    EXPECT_EQ(ps.particleCount(), 12);
}

// Both systems loop, so neither would end without Stop. The default lets the particles live out
// their time, while StopEmittingAndClear removes them at once.
TEST_F(ParticleTest, StopLetsParticlesFinishOrClearsThem) {
    ParticleSystem& a = MakeBurst("A", 10, 1.0f, true);
    ParticleSystem& b = MakeBurst("B", 10, 1.0f, true);
    Frame();
    a.Stop();
    b.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    // After Stop, isPlaying is false straight away, while isStopped also waits for the last
    // particle. Code that waits for the effect to vanish needs the second.
    EXPECT_FALSE(a.isPlaying());
    EXPECT_FALSE(a.isStopped()) << "its particles are still flying";
    EXPECT_EQ(a.particleCount(), 10);
    EXPECT_EQ(b.particleCount(), 0);
    EXPECT_TRUE(b.isStopped());
    Run(1.1f);
    EXPECT_EQ(a.particleCount(), 0);
    EXPECT_TRUE(a.isStopped());
    a.Play();
    Frame();
    EXPECT_EQ(a.particleCount(), 10) << "Play after Stop starts the loop over";
}

// Switching the object off clears its particles and ends playing, and a Play call in that state is
// not remembered. Switching it on plays the system from the start, so the count is 8 again and not
// 16.
TEST_F(ParticleTest, SwitchingTheObjectOffAndOnReplaysIt) {
    ParticleSystem& ps = MakeBurst("HitFlash", 8, 5.0f);
    Frame();
    ASSERT_EQ(ps.particleCount(), 8);
    ps.gameObject().SetActive(false);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    ps.Play();
    EXPECT_FALSE(ps.isPlaying()) << "an inactive system does not play";
    ps.gameObject().SetActive(true);
    Frame();
    EXPECT_EQ(ps.particleCount(), 8);
}

// Play and Stop pass to child systems unless the caller gives false. The child has playOnAwake
// off, so whatever starts it must come from the root.
TEST_F(ParticleTest, PlayAndStopReachChildSystems) {
    ParticleSystem& root = MakeBurst("Explosion", 3, 5.0f);
    ParticleSystem* subPtr;
    {
        // This outer batch holds back enabling after MakeBurst's own batch has ended, so
        // playOnAwake can still be cleared in time. Without it the child would already be playing
        // at the first check.
        World::LoadBatch batch(world);
        subPtr = &MakeBurst("Debris", 5, 5.0f, false, &root.transform());
        subPtr->playOnAwake = false;
    }
    ParticleSystem& sub = *subPtr;
    EXPECT_FALSE(sub.isPlaying());
    root.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    root.Play();
    EXPECT_TRUE(sub.isPlaying());
    Frame();
    EXPECT_EQ(sub.particleCount(), 5);
    root.Stop();
    EXPECT_FALSE(sub.isPlaying());
    // Both were stopped just before, so a child that stays silent shows that false limits the call
    // to the root.
    root.Play(false);
    EXPECT_FALSE(sub.isPlaying());
}

// Both bursts live 0.3 s and are emitted before the scale drops to 0. In the 0.5 s that follow,
// game time stands still for the first system, while the unscaled one ages past its lifetime.
TEST_F(ParticleTest, GameTimeSystemsHoldAtTimeScaleZeroUnscaledOnesRun) {
    ParticleSystem& scaled = MakeBurst("Scaled", 5, 0.3f);
    ParticleSystem& unscaled = MakeBurst("Unscaled", 5, 0.3f);
    unscaled.useUnscaledTime = true;
    Frame();
    world.SetTimeScale(0);
    Run(0.5f);
    EXPECT_EQ(scaled.particleCount(), 5);
    EXPECT_EQ(unscaled.particleCount(), 0);
}

// Only systems that play or hold particles are advanced: every way of getting particles
// without Play must still age them, and a pause must hold them.
TEST_F(ParticleTest, ParticlesGotWithoutPlayAgeAndDie) {
    // Each set-up takes a different way to hold particles without a running Play; the loop further
    // down then puts them all through the same ageing, pause and resume.
    struct Case {
        const char* name;
        std::function<ParticleSystem&()> setUp; // leaves 4 particles of 0.5 s
    } cases[] = {
        {"emitted on a system that never played",
         [&]() -> ParticleSystem& {
             // A burst of 0 adds nothing, and Stop cancels the play that began when the system was
             // enabled.
             ParticleSystem& ps = MakeBurst("Quiet", 0, 0.5f);
             ps.Stop();
             ps.Emit(4);
             return ps;
         }},
        {"emitted before its object was first switched on",
         [&]() -> ParticleSystem& {
             GameObject& go = world.CreateObject("Late");
             go.SetActive(false);
             auto& ps = go.AddComponent<ParticleSystem>();
             // Off, so that switching the object on does not start a play; the four particles
             // emitted while it was inactive must still be there afterwards.
             ps.playOnAwake = false;
             ps.startLifetime = 0.5f;
             ps.Emit(4);
             go.SetActive(true);
             return ps;
         }},
        {"emitted after its last play had ended",
         [&]() -> ParticleSystem& {
             ParticleSystem& ps = MakeBurst("Done", 2, 0.1f);
             ps.duration = 0.1f;
             Run(0.4f);
             EXPECT_TRUE(ps.isStopped());
             // The short lifetime let the first play finish quickly. Particles take their lifetime
             // when emitted, so it is raised before Emit.
             ps.startLifetime = 0.5f;
             ps.Emit(4);
             return ps;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem& ps = c.setUp();
        ps.startSpeed = 0;
        ASSERT_EQ(ps.particleCount(), 4);
        // The particles live 0.5 s: they are alive after 0.3 s, do not age during the one-second
        // pause, and are dead after another 0.3 s.
        Run(0.3f);
        EXPECT_EQ(ps.particleCount(), 4);
        ps.Pause();
        Run(1.0f);
        EXPECT_EQ(ps.particleCount(), 4) << "a pause holds them";
        // Play on a paused system carries on and does not start over. For the third case a new
        // loop would burst two more particles of 0.5 s, and the final count would not be 0.
        ps.Play();
        EXPECT_FALSE(ps.isPaused());
        Run(0.3f);
        EXPECT_EQ(ps.particleCount(), 0);
        ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

// With no shape, the particle leaves straight along the emitter's forward axis, +Z. After 0.5 s at
// speed 2 it is at z = 1, and gravity has taken it from y = 1 to about -0.23. The wider tolerance
// in y covers the error of moving in steps.
TEST_F(ParticleTest, GravityPullsAndSpeedPushesAlongTheEmitter) {
    GameObject& go = world.CreateObject("Fountain");
    go.transform().SetPosition({0, 1, 0});
    go.transform().LookAt({0, 1, 1});
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.shape = ParticleSystemShapeType::None;
    ps.rateOverTime = 0;
    ps.startSpeed = 2;
    ps.startLifetime = 5;
    ps.gravityModifier = 1;
    ps.simulationSpace = ParticleSystemSimulationSpace::World;
    ps.Emit(1);
    Run(0.5f, 0.01f);
    ASSERT_EQ(render.renderList().particles.size(), 1u);
    Vec3 p = render.renderList().particles[0].position;
    EXPECT_NEAR(p.z, 1.0f, 0.02f);
    EXPECT_NEAR(p.y, 1 - 0.5f * 9.81f * 0.25f, 0.05f);
}

// Both particles are emitted at the origin and have no speed, so only the emitter's move can shift
// them. In local space the particle is drawn at x = 5 with its emitter; in world space it stays at
// 0.
TEST_F(ParticleTest, LocalParticlesMoveWithTheEmitterWorldOnesStayBehind) {
    ParticleSystem& local = MakeBurst("Local", 1, 5.0f);
    ParticleSystem& worldPs = MakeBurst("World", 1, 5.0f);
    for (ParticleSystem* ps : {&local, &worldPs}) {
        ps->startSpeed = 0;
        ps->shape = ParticleSystemShapeType::None;
    }
    worldPs.simulationSpace = ParticleSystemSimulationSpace::World;
    Frame();
    local.transform().SetPosition({5, 0, 0});
    worldPs.transform().SetPosition({5, 0, 0});
    Frame();
    const RenderList& list = render.renderList();
    ASSERT_EQ(list.particleBatches.size(), 2u);
    // All systems share one flat particle list, and a batch's start is the index of its first
    // particle there. The two checks count on the batches being in creation order.
    EXPECT_NEAR(list.particles[list.particleBatches[0].start].position.x, 5, 1e-4f);
    EXPECT_NEAR(list.particles[list.particleBatches[1].start].position.x, 0, 1e-4f);
}

TEST_F(ParticleTest, MaxParticlesCapsAndSeedsRepeat) {
    ParticleSystem& ps = MakeBurst("Capped", 500, 5.0f);
    ps.maxParticles = 40;
    Frame();
    EXPECT_EQ(ps.particleCount(), 40);

    // Each call uses a world of its own, so the seed is the only thing that differs between runs.
    // The positions are copied out because the render list goes away with that world on return.
    auto positions = [&](int seed) {
        World w;
        GameObject& go = w.CreateObject("Seeded");
        auto& s = go.AddComponent<ParticleSystem>();
        s.randomSeed = seed;
        s.shape = ParticleSystemShapeType::Sphere;
        s.rateOverTime = 0;
        s.Emit(3);
        w.Step(0.1);
        std::vector<Vec3> out;
        for (const ParticleVertex& v : w.GetSystem<RenderSystem>()->renderList().particles) out.push_back(v.position);
        return out;
    };
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));
}

TEST_F(ParticleTest, SizeAndAlphaFadeOverEachParticlesLife) {
    ParticleSystem& ps = MakeBurst("Puff", 1, 1.0f);
    ps.startSpeed = 0;
    ps.startSize = 2;
    ps.sizeOverLifetimeEnd = 0.5f;
    ps.alphaOverLifetimeEnd = 0;
    ps.startColor = MinMaxGradient(Color(1, 0.5f, 0, 1));
    auto mat = std::make_shared<Material>();
    mat->blend = BlendMode::Additive;
    ps.material = mat;
    Run(0.5f, 0.05f);
    const RenderList& list = render.renderList();
    ASSERT_EQ(list.particles.size(), 1u);
    EXPECT_NEAR(list.particles[0].size, 1.5f, 0.06f);
    EXPECT_NEAR(list.particles[0].color.a, 0.5f, 0.06f);
    EXPECT_EQ(list.particleBatches[0].blend, BlendMode::Additive);
}

TEST(ParticleFields, ReadConstantsRangesAndBursts) {
    FieldReadContext ctx;
    MinMaxCurve c;
    ASSERT_TRUE(FieldCodec<MinMaxCurve>::Read(3, c, ctx));
    EXPECT_EQ(c, MinMaxCurve(3));
    // Two numbers are read as a range, whose upper end is constantMax.
    ASSERT_TRUE(FieldCodec<MinMaxCurve>::Read({1, 2}, c, ctx));
    EXPECT_EQ(c.constantMax, 2);
    EXPECT_FALSE(FieldCodec<MinMaxCurve>::Read("fast", c, ctx));

    MinMaxGradient g;
    // Three plain numbers make one colour, whereas a pair of colours, as below, sets the two ends
    // of a range.
    ASSERT_TRUE(FieldCodec<MinMaxGradient>::Read({1, 0, 0}, g, ctx));
    EXPECT_EQ(g.colorMin, Color::Red());
    ASSERT_TRUE(FieldCodec<MinMaxGradient>::Read(nlohmann::json::parse(R"([[1,0,0],[1,1,0]])"), g, ctx));
    EXPECT_EQ(g.colorMax, Color(1, 1, 0));

    ParticleBurst b;
    ASSERT_TRUE(FieldCodec<ParticleBurst>::Read(
        nlohmann::json::parse(R"({"time": 0.2, "count": [10, 20], "cycles": 2, "interval": 0.1})"), b, ctx));
    EXPECT_FLOAT_EQ(b.time, 0.2f);
    EXPECT_EQ(b.cycleCount, 2);
    // A repeat interval must be greater than 0, and the message has to say so.
    EXPECT_FALSE(
        FieldCodec<ParticleBurst>::Read(nlohmann::json::parse(R"({"time": 0, "count": 5, "cycles": 0, "interval": 0})"), b, ctx));
    EXPECT_NE(ctx.error.find("positive interval"), std::string::npos);
    // An unknown key is an error that names the key, so a misspelt property in content is not
    // silently dropped.
    EXPECT_FALSE(FieldCodec<ParticleBurst>::Read(nlohmann::json::parse(R"({"when": 0})"), b, ctx));
    EXPECT_NE(ctx.error.find("unknown burst property \"when\""), std::string::npos);
}

} // namespace
