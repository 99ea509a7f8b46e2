/*
 * Checks the life of pooled effect copies: how they are made, handed out, timed, taken back and
 * reused, both for pools listed by tag and for pools keyed by an effect template. A typical pool
 * test builds a template and a manager, then steps the world once so that Start fills the pools
 * before anything is requested. Copies are followed through game time by their active flag, the
 * pool's available count and the world's object count, which tells reuse from growth. Tests that
 * wait for a return make a main camera first, because without one a copy stays out. The rest reads
 * pool records from JSON and checks that a second manager in a scene gives way to the first.
 */
#include "EffectsFixture.hpp"

#include "game/effects/DestroyAfterTime.hpp"
#include "game/effects/ParticleEffectManager.hpp"
#include "game/effects/SoundsManager.hpp"

#include "platform/core/Log.hpp"

using namespace engine;
using game::ParticleEffectManager;
using game::ParticlePool;

namespace {

struct ParticlePoolTest : EffectsFixture {
    // An effect template whose root system lasts `duration` with particles living `lifetime`.
    GameObject& MakeEffect(const char* name, float duration, MinMaxCurve lifetime) {
        // The effect is a template object, so it serves as the source of copies and does not
        // itself turn up among the live systems the tests search for.
        GameObject& go = world.CreateTemplateObject(name);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.looping = false;
        ps.duration = duration;
        ps.startLifetime = lifetime;
        return go;
    }

    ParticleEffectManager& MakeManager(std::vector<ParticlePool> pools) {
        // The batch stays open until the function returns, so the component and its pool records
        // go in as one load. The pools are filled later, when Start runs in the first step.
        World::LoadBatch batch(world);
        auto& m = world.CreateObject("ParticleEffectManager").AddComponent<ParticleEffectManager>();
        m.particlePools = std::move(pools);
        return m;
    }

    // Lets Start build the pools.
    void Begin() { world.Step(1.0 / 60.0); }
};

// One effect's timing and the delay it should give: the larger of two seconds and duration plus
// the longest particle lifetime.
struct ReturnCase {
    float duration;
    MinMaxCurve lifetime;
    float expectedSeconds;
};

class ReturnTime : public ParticlePoolTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnTime, ACopyReturnsAfterItsLongestSystemOrTwoSeconds) {
    const ReturnCase c = GetParam();
    MakeMainCamera();
    GameObject& effect = MakeEffect("Effect", c.duration, c.lifetime);
    auto& manager = MakeManager({{"Fx", &effect, 1}});
    Begin();
    // The delay is computed from the template here, while the rest of the test measures the same
    // number on a real copy in game time.
    EXPECT_FLOAT_EQ(ParticleEffectManager::ReturnDelay(effect), c.expectedSeconds);

    // A Ref is held instead of a plain pointer so that a copy destroyed by mistake shows up as a
    // failed check, not as a read of a dead object.
    Ref<GameObject> copy = manager.SpawnParticle("Fx", {1, 2, 3}, Quat::Euler({0, 90, 0}));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(manager.AvailableCount("Fx"), 0u);

    // Brackets the return from both sides. For an expected 2.0 s, the copy must still be out after
    // 114 frames (1.9 s) and be back after 126 frames (2.1 s).
    Run(c.expectedSeconds - 0.1);
    EXPECT_TRUE(copy->activeSelf()) << "back too early";
    Run(0.2);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(manager.AvailableCount("Fx"), 1u);
}

// Worked through: 1.0 + 0.5 = 1.5 is raised to the floor of 2.0, 3.0 + 1.5 = 4.5 stands as it is,
// and a lifetime range of 0.2 to 2.5 counts with its upper end, 1.0 + 2.5 = 3.5.
INSTANTIATE_TEST_SUITE_P(Effects, ReturnTime,
                         ::testing::Values(ReturnCase{1.0f, MinMaxCurve(0.5f), 2.0f},         // the floor
                                           ReturnCase{3.0f, MinMaxCurve(1.5f), 4.5f},         // duration + lifetime
                                           ReturnCase{1.0f, MinMaxCurve(0.2f, 2.5f), 3.5f})); // the upper lifetime

// The root alone would need 1.0 + 0.5 = 1.5 s and get the floor of 2. The child needs 2.0 + 3.0 =
// 5.0 s, so 5 is the answer even though the child is inactive when the delay is worked out.
TEST_F(ParticlePoolTest, ReturnTimeCountsSwitchedOffChildSystems) {
    GameObject& effect = MakeEffect("Effect", 1.0f, MinMaxCurve(0.5f));
    GameObject& smoke = world.CreateObject("Smoke", &effect.transform());
    smoke.SetActive(false);
    auto& ps = smoke.AddComponent<ParticleSystem>();
    ps.duration = 2.0f;
    ps.startLifetime = 3.0f;
    EXPECT_FLOAT_EQ(ParticleEffectManager::ReturnDelay(effect), 5.0f);
}

// Covers the filling and one request: a pool of size 0 is legal and starts empty, and the copy
// taken out must be moved, turned, switched on and already playing when the call returns.
TEST_F(ParticlePoolTest, StartFillsEachPoolWithSwitchedOffCopiesAtTheRequestedPose) {
    MakeMainCamera();
    GameObject& effect = MakeEffect("Boom", 1, MinMaxCurve(0.5f));
    auto& manager = MakeManager({{"Explosion", &effect, 3}, {"Empty", &effect, 0}});
    Begin();
    EXPECT_EQ(manager.AvailableCount("Explosion"), 3u);
    EXPECT_EQ(manager.AvailableCount("Empty"), 0u);
    // The search finds active objects, so an empty result means that none of the three copies is
    // running or visible before it is asked for.
    EXPECT_TRUE(world.FindObjectsOfType<ParticleSystem>().empty()) << "pooled copies wait switched off";

    ScopedLogCapture log;
    GameObject* copy = manager.SpawnParticle("Explosion", {4, 0, -2}, Quat::Euler({0, 45, 0}));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(log->Contains("Spawning particle with tag: Explosion"));
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_TRUE(copy->GetComponent<ParticleSystem>()->isPlaying());
    // Position and angle are compared with a tolerance because the pose passes through a
    // quaternion and float maths on its way back.
    EXPECT_NEAR(Vec3::Distance(copy->transform().position(), {4, 0, -2}), 0, 1e-4f);
    EXPECT_NEAR(copy->transform().eulerAngles().y, 45, 1e-3f);
    EXPECT_EQ(manager.AvailableCount("Explosion"), 2u);
}

TEST_F(ParticlePoolTest, AnEmptyPoolGrowsByOneCopyPerRequestAndKeepsThem) {
    MakeMainCamera();
    GameObject& effect = MakeEffect("Puff", 1, MinMaxCurve(0.5f));
    auto& manager = MakeManager({{"Puff", &effect, 0}});
    Begin();

    ScopedLogCapture log;
    // Counted after the pools were built, so the difference seen later comes from the two requests
    // alone.
    const size_t objectsBefore = world.objectCount();
    GameObject* a = manager.SpawnParticle("Puff", {}, Quat::Identity());
    GameObject* b = manager.SpawnParticle("Puff", {}, Quat::Identity());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(log->Count("Expanding pool for tag: Puff"), 2u);
    EXPECT_EQ(world.objectCount(), objectsBefore + 2);
    EXPECT_EQ(a->transform().parent(), nullptr) << "new copies sit at the scene root";

    // The effect lasts 1 + 0.5 = 1.5 s, so the two-second floor decides and 2.1 s is enough for
    // both copies to be back.
    Run(2.1);
    EXPECT_EQ(manager.AvailableCount("Puff"), 2u);

    // Both are reused: no new objects, no growth.
    GameObject* c = manager.SpawnParticle("Puff", {}, Quat::Identity());
    GameObject* d = manager.SpawnParticle("Puff", {}, Quat::Identity());
    EXPECT_EQ(world.objectCount(), objectsBefore + 2);
    EXPECT_EQ(log->Count("Expanding pool for tag: Puff"), 2u);
    // The pool is a queue: a went out before b and came back before it, so a is handed out first
    // again.
    EXPECT_EQ(c, a) << "the oldest copy comes out first";
    EXPECT_EQ(d, b);
}

// A wrong tag must be harmless: the caller gets nullptr and a log line, no object is made, and the
// other pool keeps its copy.
TEST_F(ParticlePoolTest, AnUnknownTagSpawnsNothingAndChangesNothing) {
    MakeMainCamera();
    GameObject& effect = MakeEffect("Boom", 1, MinMaxCurve(0.5f));
    auto& manager = MakeManager({{"Explosion", &effect, 1}});
    Begin();
    ScopedLogCapture log;
    const size_t objectsBefore = world.objectCount();
    EXPECT_EQ(manager.SpawnParticle("Smoke", {}, Quat::Identity()), nullptr);
    EXPECT_TRUE(log->Contains("No pool exists with tag Smoke"));
    EXPECT_EQ(world.objectCount(), objectsBefore);
    EXPECT_EQ(manager.AvailableCount("Explosion"), 1u);
}

// Pins down that the return depends on a main camera. Anything that spawns effects in a world
// without one gets copies that stay active, and the pool runs dry.
TEST_F(ParticlePoolTest, WithoutAMainCameraASpawnedCopyNeverReturns) {
    GameObject& effect = MakeEffect("Boom", 1, MinMaxCurve(0.5f));
    auto& manager = MakeManager({{"Explosion", &effect, 1}});
    Begin();
    Ref<GameObject> copy = manager.SpawnParticle("Explosion", {}, Quat::Identity());
    ASSERT_TRUE(copy);
    // Five seconds is well past the two-second delay, so a late return cannot be mistaken for
    // none.
    Run(5);
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(manager.AvailableCount("Explosion"), 0u);
}

// A copy can be destroyed by other code while it is out. The pending return has to cope with the
// dead reference and must not put it back in the queue, where the next request would receive it.
TEST_F(ParticlePoolTest, ACopyDestroyedElsewhereIsForgottenAndThePoolGrowsInstead) {
    MakeMainCamera();
    GameObject& effect = MakeEffect("Boom", 1, MinMaxCurve(0.5f));
    auto& manager = MakeManager({{"Explosion", &effect, 1}});
    Begin();
    Ref<GameObject> out = manager.SpawnParticle("Explosion", {}, Quat::Identity());
    world.Destroy(out.get());
    // Runs beyond the two seconds at which the return is due, so the return meets the destroyed
    // copy within this test.
    Run(2.5);
    EXPECT_FALSE(out);
    EXPECT_EQ(manager.AvailableCount("Explosion"), 0u) << "a destroyed copy does not come back";

    ScopedLogCapture log;
    EXPECT_NE(manager.SpawnParticle("Explosion", {}, Quat::Identity()), nullptr);
    EXPECT_TRUE(log->Contains("Expanding pool for tag: Explosion"));
}

// --- pools of effects named by their template ----------------------------------------------------

TEST_F(ParticlePoolTest, AWarmedEffectComesFromItsPoolAndACopyStillOutIsNeverHandedOutAgain) {
    MakeMainCamera();
    GameObject& sparks = MakeEffect("Sparks", 0.2f, MinMaxCurve(0.3f));
    // The timer is deliberately shorter than the two seconds a copy stays out. A copy that kept it
    // would be destroyed at 1 s, before the pool could take it back.
    sparks.AddComponent<game::DestroyAfterTime>().timeTodestoy = 1.0f;
    auto& manager = MakeManager({});
    Begin();
    manager.WarmEffect(sparks, 2);
    EXPECT_EQ(manager.AvailableCount(sparks), 2u);
    // Baseline taken after warming: a request served from the pool leaves this number alone, and
    // each growth adds one.
    const size_t objects = world.objectCount();

    ScopedLogCapture log;
    Ref<GameObject> a = manager.ShowEffect(sparks, {1, 0, 0}, Quat::Identity());
    Ref<GameObject> b = manager.ShowEffect(sparks, {2, 0, 0}, Quat::Identity());
    EXPECT_EQ(world.objectCount(), objects) << "both came from the pool";
    Run(0.5);
    // Both are still out (the pool's two seconds): a third is a copy of its own, not one of them.
    Ref<GameObject> c = manager.ShowEffect(sparks, {3, 0, 0}, Quat::Identity());
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(c.get(), a.get());
    EXPECT_NE(c.get(), b.get());
    EXPECT_EQ(world.objectCount(), objects + 1) << "an empty pool grows";
    EXPECT_TRUE(a->activeSelf() && b->activeSelf() && c->activeSelf());
    EXPECT_NEAR(a->transform().position().x, 1, 1e-5f) << "a copy out stays where it was shown";
    EXPECT_EQ(log->Count("Spawning particle"), 0u) << "effects by template log nothing";

    // Past its own timer the copy is still there: the pool takes it back, nothing destroys it.
    Run(1.6);
    EXPECT_TRUE(a && b) << "a pooled copy keeps no self-destruct timer";
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(manager.AvailableCount(sparks), 2u);
    // Reaches 2.7 s, which brings the third copy home. The pool now holds three, one more than it
    // was warmed with, since a grown copy stays in it.
    Run(0.6);
    EXPECT_EQ(manager.AvailableCount(sparks), 3u);

    // Round after round the same copies serve, oldest first, and nothing more is made.
    for (int round = 0; round < 5; ++round) {
        GameObject* first = manager.ShowEffect(sparks, {}, Quat::Identity());
        if (round == 0) {
            EXPECT_EQ(first, a.get()) << "the copy back longest comes out first";
        }
        manager.ShowEffect(sparks, {}, Quat::Identity());
        manager.ShowEffect(sparks, {}, Quat::Identity());
        EXPECT_EQ(manager.AvailableCount(sparks), 0u);
        Run(2.1);
        EXPECT_EQ(manager.AvailableCount(sparks), 3u);
    }
    EXPECT_EQ(world.objectCount(), objects + 1);
}

TEST_F(ParticlePoolTest, AnEffectShownWithoutWarmingGetsAPoolOfItsOwn) {
    MakeMainCamera();
    GameObject& dust = MakeEffect("Dust", 0.2f, MinMaxCurve(0.5f));
    GameObject& sparks = MakeEffect("Sparks", 0.2f, MinMaxCurve(0.5f));
    auto& manager = MakeManager({});
    Begin();
    GameObject* d = manager.ShowEffect(dust, {}, Quat::Identity());
    GameObject* s = manager.ShowEffect(sparks, {}, Quat::Identity());
    ASSERT_TRUE(d && s);
    // Compares the start of the name, because a copy's name may carry something after the
    // template's.
    EXPECT_EQ(d->name.find("Dust"), 0u);
    EXPECT_EQ(s->name.find("Sparks"), 0u);
    Run(2.1);
    EXPECT_EQ(manager.AvailableCount(dust), 1u);
    EXPECT_EQ(manager.AvailableCount(sparks), 1u);
    // Both copies came back at the same time, so receiving d again shows that the two templates do
    // not share one queue.
    EXPECT_EQ(manager.ShowEffect(dust, {}, Quat::Identity()), d);
}

// --- pool records in content -------------------------------------------------------------------

TEST(ParticlePoolField, ReadsTheThreeKeysAndNamesTheOneThatIsWrong) {
    struct Case {
        nlohmann::json value;
        const char* error; // nullptr: reads
    };
    const Case cases[] = {
        {{{"tag", "Explosion"}, {"poolSize", 3}}, nullptr},
        {{{"tag", "Explosion"}, {"poolSize", "3"}}, "poolSize: expected an integer"},
        {{{"tag", "Explosion"}, {"poolSize", -1}}, "poolSize: must not be negative"},
        {{{"tag", 5}}, "tag: expected a string"},
        {{{"tag", "Explosion"}, {"size", 3}}, "size: unknown key"},
        {nlohmann::json::array({"Explosion", 3}), "expected an object"},
    };
    for (const Case& c : cases) {
        // The pool and the context are fresh for each case, so neither a value nor an error can
        // carry over from the one before.
        ParticlePool pool;
        FieldReadContext ctx;
        const bool ok = FieldCodec<ParticlePool>::Read(c.value, pool, ctx);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.value.dump() << ": " << ctx.error;
            EXPECT_EQ(pool.tag, "Explosion");
            EXPECT_EQ(pool.poolSize, 3);
        } else {
            EXPECT_FALSE(ok) << c.value.dump();
            // The expected text is searched for within the message, which leaves the codec free to
            // add context around it.
            EXPECT_NE(ctx.error.find(c.error), std::string::npos) << c.value.dump() << ": " << ctx.error;
        }
    }
}

// --- one manager per scene ------------------------------------------------------------------

template <class T>
class SceneSingleton : public EffectsFixture {};
using Singletons = ::testing::Types<ParticleEffectManager, game::SoundsManager>;
// Runs the tests below once for each type in the list. A type added there needs a static Instance
// that can be compared through get() and tested as a bool.
TYPED_TEST_SUITE(SceneSingleton, Singletons);

TYPED_TEST(SceneSingleton, ASecondOneDestroysItsOwnObjectAndTheFirstStays) {
    // In a typed test the base class depends on the template parameter, so an inherited member has
    // to be reached through this.
    World& world = this->world;
    auto& first = world.CreateObject("First").AddComponent<TypeParam>();
    GameObject& second = world.CreateObject("Second");
    second.AddComponent<TypeParam>();
    // The Ref turns false once the object is destroyed, so it can still be asked after the step,
    // when the plain reference may be dangling.
    Ref<GameObject> secondRef = &second;
    world.Step(1.0 / 60.0);
    EXPECT_FALSE(secondRef) << "the second manager's whole object is destroyed";
    EXPECT_EQ(TypeParam::Instance.get(), &first);
    EXPECT_TRUE(world.Find("First"));
}

// The static Instance outlives a scene. It must read as empty after its object is destroyed, or
// the next scene's manager would take itself for a duplicate and be destroyed.
TYPED_TEST(SceneSingleton, OnceTheFirstIsGoneTheNextOneRegistersItself) {
    World& world = this->world;
    GameObject& old = world.CreateObject("Old");
    old.AddComponent<TypeParam>();
    world.Destroy(&old); // as a scene unload does
    world.Step(1.0 / 60.0);
    EXPECT_FALSE(TypeParam::Instance);
    auto& fresh = world.CreateObject("New").AddComponent<TypeParam>();
    world.Step(1.0 / 60.0);
    EXPECT_EQ(TypeParam::Instance.get(), &fresh);
    EXPECT_TRUE(world.Find("New"));
}

} // namespace
