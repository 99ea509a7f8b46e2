/*
 * Checks the small effect components one at a time: those that switch off or destroy their object
 * after a delay, the delayed glow, the two texture scrollers and the enable and disable events.
 * Most tests build the object switched off, set the component's fields, switch it on and then step
 * the world by a known amount of game time. Whether an object is still active or still exists at
 * chosen moments is the measure of the timing. Frame length matters in several tests, so the step
 * size is chosen to suit the delay or is itself the thing being varied.
 */
#include "EffectsFixture.hpp"

#include "game/effects/DestroyAfterTime.hpp"
#include "game/effects/EnableDisableEventHandler.hpp"
#include "game/effects/MaterialOffset.hpp"
#include "game/effects/TilesHandler.hpp"
#include "game/effects/automuzzleoff.hpp"
#include "game/effects/gameobjectoff.hpp"
#include "game/effects/onglow.hpp"

#include <functional>

using namespace engine;

namespace {

struct SmallBehaviourTest : EffectsFixture {
    // An object switched off, given `T`, to be switched on by the test as a scene would.
    template <class T>
    T& Make(const char* name, GameObject** out = nullptr) {
        GameObject& go = world.CreateObject(name);
        // Must come before AddComponent: on an inactive object the component's enabling work waits
        // for the switch-on, which gives the test time to set fields first.
        go.SetActive(false);
        T& t = go.AddComponent<T>();
        if (out) *out = &go;
        return t;
    }
};

// --- self-switching-off effects -----------------------------------------------------------------

struct SwitchOffCase {
    const char* name;
    // Adds and tunes the component. It runs while the object is still switched off, so a changed
    // delay is in place before the countdown starts.
    std::function<void(GameObject&)> add;
    float delay;
};

class SwitchesItselfOff : public SmallBehaviourTest, public ::testing::WithParamInterface<SwitchOffCase> {};

// The second round shows that the delay is counted afresh at each switch-on, as a muzzle flash
// reused for shot after shot needs.
TEST_P(SwitchesItselfOff, EachSwitchOnInGameTime) {
    const SwitchOffCase& c = GetParam();
    GameObject& go = world.CreateObject(c.name);
    go.SetActive(false);
    c.add(go);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first switch-on" : "switched on again");
        go.SetActive(true);
        // Checks at 0.8 and then 1.2 times the delay. For 0.04 s in 5 ms steps that is 6 frames
        // (0.030 s, still on) and 3 more (0.045 s, off); sixtieths of a second would be too coarse
        // to land between.
        Run(c.delay * 0.8, 0.005);
        EXPECT_TRUE(go.activeSelf());
        Run(c.delay * 0.4, 0.005);
        EXPECT_FALSE(go.activeSelf());
    }
    // A frozen game (time scale 0) holds the delay.
    go.SetActive(true);
    world.SetTimeScale(0);
    // These 120 steps pass no game time, so a delay counted in real time or in frames would fail
    // here.
    Run(2);
    EXPECT_TRUE(go.activeSelf());
    world.SetTimeScale(1);
    Run(c.delay * 1.2, 0.005);
    EXPECT_FALSE(go.activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Effects, SwitchesItselfOff,
    ::testing::Values(SwitchOffCase{"automuzzleoff", [](GameObject& g) { g.AddComponent<game::automuzzleoff>(); }, 0.04f},
                      SwitchOffCase{"automuzzleoff_tuned",
                                    [](GameObject& g) { g.AddComponent<game::automuzzleoff>().timeToOff = 0.3f; }, 0.3f},
                      SwitchOffCase{"gameobjectoff", [](GameObject& g) { g.AddComponent<game::gameobjectoff>(); }, 0.5f}),
    [](const auto& p) { return std::string(p.param.name); });

// The default delay is 0.04 s. After steps one and two the clock stands at 0.017 and 0.033 s and
// the flash is on; step three reaches 0.050 s and switches it off before the count, which leaves
// two.
TEST_F(SmallBehaviourTest, AMuzzleFlashShowsForTwoFramesAtSixtyFramesPerSecond) {
    GameObject* flash = nullptr;
    Make<game::automuzzleoff>("Flash", &flash);
    flash->SetActive(true); // the shot
    int shownFrames = 0;
    for (int i = 0; i < 10; ++i) {
        world.Step(1.0 / 60.0);
        if (flash->activeSelf()) ++shownFrames; // still on when the frame is drawn
    }
    EXPECT_EQ(shownFrames, 2);
}

TEST_F(SmallBehaviourTest, DestroyAfterTimeDestroysTheWholeObjectAfterItsDelay) {
    GameObject* go = nullptr;
    Make<game::DestroyAfterTime>("Debris", &go);
    GameObject& child = world.CreateObject("Shard", &go->transform());
    Ref<GameObject> object = go, shard = &child;
    go->SetActive(true);
    // Still there at 1.4 s and gone at 1.6 s, which brackets the default of 1.5 s. The child
    // carries no timer and has to go with its parent.
    Run(1.4);
    EXPECT_TRUE(object);
    Run(0.2);
    EXPECT_FALSE(object) << "1.5 s by default";
    EXPECT_FALSE(shard);

    // Make points go at a new object, and the Ref is aimed at it again below, since the first one
    // is already destroyed.
    auto& quick = Make<game::DestroyAfterTime>("Quick", &go);
    quick.timeTodestoy = 0.25f;
    object = go;
    go->SetActive(true);
    Run(0.3);
    EXPECT_FALSE(object);
}

TEST_F(SmallBehaviourTest, GlowComesOnTheFrameAfterTheSwitchOn) {
    GameObject& glow = world.CreateObject("Glow");
    glow.SetActive(false);
    GameObject* lamp = nullptr;
    Make<game::onglow>("Lamp", &lamp).glow = &glow;
    lamp->SetActive(true);
    EXPECT_FALSE(glow.activeSelf()) << "not in the same frame";
    world.Step(1.0 / 60.0);
    EXPECT_TRUE(glow.activeSelf());

    // Each switch-on does it again.
    glow.SetActive(false);
    // No step is run between off and on, so the glow has to react to the switch itself, not to a
    // frame spent inactive.
    lamp->SetActive(false);
    lamp->SetActive(true);
    world.Step(1.0 / 60.0);
    EXPECT_TRUE(glow.activeSelf());
}

// --- scrolling textures -----------------------------------------------------------------------

struct ScrollCase {
    // The frame rate varies while the scrolled time stays at one second, which separates scrolling
    // by time from scrolling by frame.
    double fps;
    float materialOffsetPerSecond; // MaterialOffset (0.5, 0)
    float tilesPerSecond;          // TilesHandler (0.01, 0)
};

class Scrolling : public SmallBehaviourTest, public ::testing::WithParamInterface<ScrollCase> {};

// MaterialOffset gives 0.5 in one second at each rate. TilesHandler adds 0.01 per frame, so 60, 30
// and 120 frames give 0.6, 0.3 and 1.2; the last also shows that the offset is not wrapped at 1.
TEST_P(Scrolling, MaterialOffsetFollowsTimeTilesHandlerFollowsFrames) {
    const ScrollCase c = GetParam();
    auto shared = std::make_shared<Material>();
    GameObject* belt = nullptr;
    auto& offset = Make<game::MaterialOffset>("Belt", &belt);
    offset.mat = shared;
    offset.x_offset = 0.5f;

    // Two tiles with the same material: only the handled one scrolls.
    auto tileMaterial = std::make_shared<Material>();
    GameObject* tile = nullptr;
    auto& handler = Make<game::TilesHandler>("Tile", &tile);
    handler.offsetToAdd = {0.01f, 0};
    auto& tileRenderer = tile->AddComponent<MeshRenderer>();
    tileRenderer.SetSharedMaterial(tileMaterial);
    auto& otherRenderer = world.CreateObject("OtherTile").AddComponent<MeshRenderer>();
    otherRenderer.SetSharedMaterial(tileMaterial);

    belt->SetActive(true);
    tile->SetActive(true);
    Run(1.0, 1.0 / c.fps);

    // The belt's own material is changed in place. The tolerance allows one frame of drift at the
    // slowest rate, 0.5 / 30, or about 0.017.
    EXPECT_NEAR(shared->mainTextureOffset.x, c.materialOffsetPerSecond, 0.02f);
    EXPECT_FLOAT_EQ(shared->mainTextureOffset.y, 0);
    ASSERT_TRUE(handler.material());
    EXPECT_NE(handler.material(), tileMaterial) << "the tile scrolls a copy of its own";
    // The tolerance is one frame's step of 0.01 and a little for rounding.
    EXPECT_NEAR(handler.material()->mainTextureOffset.x, c.tilesPerSecond, 0.011f);
    EXPECT_EQ(tileMaterial->mainTextureOffset.x, 0) << "other tiles stay put";
    EXPECT_EQ(otherRenderer.sharedMaterial()->mainTextureOffset.x, 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, Scrolling,
                         ::testing::Values(ScrollCase{60, 0.5f, 0.6f}, ScrollCase{30, 0.5f, 0.3f}, ScrollCase{120, 0.5f, 1.2f}));

// --- designer events ------------------------------------------------------------------------

TEST_F(SmallBehaviourTest, EnableAndDisableEventsFollowEverySwitch) {
    GameObject* panel = nullptr;
    auto& events = Make<game::EnableDisableEventHandler>("Panel", &panel);
    // Counters outlive the test body: the world's teardown disables the panel once more.
    auto enabledCount = std::make_shared<int>(0), disabledCount = std::make_shared<int>(0);
    const int &enabled = *enabledCount, &disabled = *disabledCount;
    events.onEnableEvent.AddListener([enabledCount] { ++*enabledCount; });
    events.onDisableEvent.AddListener([disabledCount] { ++*disabledCount; });

    panel->SetActive(true);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(disabled, 0);
    panel->SetActive(false);
    EXPECT_EQ(disabled, 1);
    panel->SetActive(true);
    // Toggling the component on an active object must raise the events as well. That makes three
    // enables (two by the object, one here) and two disables (one each).
    events.SetEnabled(false); // the component alone
    events.SetEnabled(true);
    EXPECT_EQ(enabled, 3);
    EXPECT_EQ(disabled, 2);
}

} // namespace
