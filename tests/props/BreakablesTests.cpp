// Breakables, cracking screens, force zones and the stone thrower.

#include "props/PropsFixture.hpp"

#include "game/props/AddForceHandler.hpp"
#include "game/props/BreakScreen.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/ThrowObject.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace propstest {
namespace {

// Checks props that change state when something acts on them, mostly by calling the component
// directly (BreakObject, OnTriggerEnter, AddForce, GetStone then ThrowStone) and reading the
// result at once. The template tests and the falling brick let simulated time run, because their
// results come from physics or from the component's own clock. ScreenTest and ThrowTest build
// their object in the constructor and keep plain pointers to it, while the world holds the objects
// themselves. Starting states are set opposite to the expected ones, hidden pieces or a kinematic
// body for example, so that a passing check proves a change.
TEST_F(PropsTest, ABreakSwapsTheIntactPropForItsPiecesOnce) {
    GameObject& prop = world.CreateObject("Panel");
    auto& box = prop.AddComponent<BoxCollider>();
    auto& renderer = prop.AddComponent<MeshRenderer>();
    auto& mesh = prop.AddComponent<MeshCollider>();
    GameObject& pole = world.CreateObject("Pole", &prop.transform());
    // This collider sits on a child object, so the break reaches it through the extras list and
    // not as one of the prop's own components.
    auto& extra = pole.AddComponent<BoxCollider>();
    GameObject& pieces = world.CreateObject("Pieces", &prop.transform());
    pieces.SetActive(false);
    auto& breakable = prop.AddComponent<BreakableObjectHandler>();
    breakable.BreakedParts = &pieces;
    breakable.extras = {&extra};
    Frame();

    breakable.BreakObject();
    EXPECT_FALSE(box.enabled());
    EXPECT_FALSE(renderer.enabled());
    EXPECT_FALSE(mesh.enabled());
    EXPECT_FALSE(extra.enabled());
    EXPECT_TRUE(pieces.activeSelf());
    EXPECT_TRUE(prop.activeSelf()) << "the prop stays; only its look and colliders go";

    // The second call must leave everything as it was. A break that toggled its parts would turn
    // the box back on and hide the pieces again.
    breakable.BreakObject();
    EXPECT_FALSE(box.enabled());
    EXPECT_TRUE(pieces.activeSelf());
}

TEST_F(PropsTest, ABreakToleratesAPropWithoutColliderRendererOrPieces) {
    GameObject& prop = world.CreateObject("Bare");
    auto& breakable = prop.AddComponent<BreakableObjectHandler>();
    // A null entry in extras, together with the unset BreakedParts and the missing components,
    // covers the optional parts that BreakObject has to step over. It still has to mark the prop
    // as broken.
    breakable.extras = {nullptr};
    Frame();
    breakable.BreakObject();
    EXPECT_TRUE(breakable.isBroken());
}

TEST_F(PropsTest, TheBreakablePanelTemplateFallsApartIntoItsPieces) {
    GameObject* panel = Spawn("BreakablePanel", {0, 1, 3});
    ASSERT_TRUE(panel);
    auto* breakable = panel->GetComponent<BreakableObjectHandler>();
    ASSERT_TRUE(breakable && breakable->BreakedParts);
    // Collected before the break, with true passed so that pieces which are still hidden are
    // counted too.
    const auto bodies = breakable->BreakedParts->GetComponentsInChildren<Rigidbody>(true);
    ASSERT_GE(bodies.size(), 4u);
    // The height of the first piece before the break. It stands for the rest: only this body is
    // measured after the fall.
    const float top = bodies[0]->transform().position().y;
    breakable->BreakObject();
    Seconds(1);
    EXPECT_LT(bodies[0]->transform().position().y, top - 0.2f) << "the pieces fall";
    EXPECT_FALSE(panel->transform().Find("Intact")) << "the intact look's details go with it";
}

// --- screens ---------------------------------------------------------------------------------------

class ScreenTest : public PropsTest {
protected:
    BreakScreen* screen = nullptr;
    AudioSource* sound = nullptr;
    // The same objects that go into BrokenScreen, kept in a second list so that shown() still sees
    // all three when a test shortens the component's own list.
    std::vector<GameObject*> stages;

    ScreenTest() {
        GameObject& object = world.CreateObject("Screen");
        auto& trigger = object.AddComponent<BoxCollider>();
        // A trigger lets things pass through and reports their entry, which is what cracks the
        // screen in the falling brick test.
        trigger.SetIsTrigger(true);
        trigger.SetSize({2, 1.2f, 0.5f});
        object.transform().SetPosition({0, 1, 3});
        sound = &object.AddComponent<AudioSource>();
        sound->clip = Clip("ScreenBreak");
        screen = &object.AddComponent<BreakScreen>();
        screen->Sound = sound;
        for (int i = 0; i < 3; ++i) {
            GameObject& stage = world.CreateObject("Crack" + std::to_string(i + 1), &object.transform());
            // Stages start hidden, so shown() counts just those that the screen has revealed.
            stage.SetActive(false);
            stages.push_back(&stage);
            screen->BrokenScreen.emplace_back(&stage);
        }
        Frame();
    }
    // Places the thing at x = 10, while the trigger spans x from -1 to 1. Physics therefore never
    // reports an entry for it, and the counts come from the direct OnTriggerEnter calls alone.
    Collider& Thing(const char* tag) {
        GameObject& o = world.CreateObject(std::string("Thing ") + tag);
        o.tag = tag;
        o.transform().SetPosition({10, 0, 0});
        return o.AddComponent<SphereCollider>();
    }
    int shown() const {
        int n = 0;
        // activeSelf() is a bool and adds 0 or 1.
        for (auto* s : stages) n += s->activeSelf();
        return n;
    }
};

TEST_F(ScreenTest, EachWallEntryShowsTheNextStageAndEveryOneSounds) {
    struct Step {
        const char* tag;
        int stages;
        int sounds;
    };
    // Each row gives the totals after that entry, not the change. The two entries with other tags
    // leave both at 1, so the next wall shows stage 2 and not stage 4. With all three stages out,
    // the last two wall entries raise only the sounds, to 4 and 5.
    const Step steps[] = {{"wall", 1, 1}, {"Untagged", 1, 1}, {"Enemy", 1, 1}, {"wall", 2, 2},
                          {"wall", 3, 3}, {"wall", 3, 4},     {"wall", 3, 5}};
    int i = 0;
    for (const Step& s : steps) {
        screen->OnTriggerEnter(Thing(s.tag));
        EXPECT_EQ(shown(), s.stages) << "entry " << i;
        EXPECT_EQ(sound->playCount(), s.sounds) << "entry " << i;
        ++i;
    }
    EXPECT_TRUE(stages[0]->activeSelf() && stages[1]->activeSelf() && stages[2]->activeSelf());
}

TEST_F(ScreenTest, AScreenWithFewerStagesShowsWhatItHas) {
    // With one stage left, the second to fourth entries have nothing more to show. They must not
    // reach past the end of the list, yet each still sounds.
    screen->BrokenScreen.resize(1);
    for (int i = 0; i < 4; ++i) screen->OnTriggerEnter(Thing("wall"));
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(sound->playCount(), 4);
}

TEST_F(ScreenTest, AFallingWallPieceCracksItThroughThePhysics) {
    GameObject& brick = world.CreateObject("Brick");
    brick.tag = "wall";
    // The brick's lower edge starts at 2.85 and the trigger's top is at 1.6, so it has to fall
    // 1.25 units before it enters. One stage and one sound at the end mean that the whole passage
    // counts as a single entry.
    brick.transform().SetPosition({0, 3, 3});
    brick.AddComponent<Rigidbody>();
    brick.AddComponent<BoxCollider>().SetSize({0.3f, 0.3f, 0.3f});
    Seconds(1.5);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(sound->playCount(), 1);
}

// --- force zones ------------------------------------------------------------------------------------

TEST_F(PropsTest, AddForceReleasesTheBodyAndPushesAlongTheWorldAxis) {
    struct Case {
        ForceDirection direction;
        Vec3 velocity; // of a 2 kg crate pushed with 10
    };
    // The push acts as an impulse, so the speed is force over mass: 10 / 2 = 5 along the chosen
    // axis.
    const Case cases[] = {
        {ForceDirection::Forward, {0, 0, 5}}, {ForceDirection::Backward, {0, 0, -5}},      {ForceDirection::Up, {0, 5, 0}},
        {ForceDirection::Down, {0, -5, 0}},   {static_cast<ForceDirection>(9), {0, 0, 0}}, // not a direction: released only
    };
    for (const Case& c : cases) {
        GameObject& crate = world.CreateObject("Crate");
        crate.transform().SetPosition({0, 20, 0});
        crate.transform().SetEulerAngles({0, 90, 30}); // the object's own axes play no part
        auto& body = crate.AddComponent<Rigidbody>();
        body.SetMass(2);
        // Starts held, so the check on isKinematic shows that AddForce itself releases the body.
        // An impulse would not move a body that stayed kinematic.
        body.SetIsKinematic(true);
        crate.AddComponent<BoxCollider>();
        auto& force = crate.AddComponent<AddForceHandler>();
        force.direction = c.direction;
        force.forceToAdd = 10;
        Frame();
        // The velocity is read with no Frame after this call; otherwise gravity would already have
        // changed its y part.
        force.AddForce();
        EXPECT_FALSE(body.isKinematic());
        EXPECT_NEAR(Vec3::Distance(body.velocity(), c.velocity), 0, 1e-3f) << static_cast<int>(c.direction);
        // The next crate is created at the same place, so this one has to be gone first or the two
        // would overlap.
        world.Destroy(&crate);
        Frame();
    }
}

TEST_F(PropsTest, AddForceWithoutABodyWarnsAndDoesNothing) {
    GameObject& zone = world.CreateObject("Zone");
    // The zone has no Rigidbody, so the call must end with the warning and not reach for a body.
    zone.AddComponent<AddForceHandler>().AddForce();
    EXPECT_TRUE(log->Contains("no rigid body to push"));
}

// --- the stone thrower ---------------------------------------------------------------------------------

class ThrowTest : public PropsTest {
protected:
    ThrowObject* thrower = nullptr;
    GameObject* stone = nullptr;

    // Builds a figure at z = 6 with a hand that holds a hidden stone, which puts the stone at
    // (0.3, 1.5, 6) in the world. The stone is also turned 30 degrees about y. The expected throws
    // are in world axes, so an impulse applied in the stone's own axes would fail the test.
    ThrowTest() {
        GameObject& figure = world.CreateObject("Figure");
        figure.transform().SetPosition({0, 0, 6});
        GameObject& hand = world.CreateObject("Hand", &figure.transform());
        hand.transform().SetLocalPosition({0.3f, 1.5f, 0});
        stone = &world.CreateObject("Stone", &hand.transform());
        stone->transform().SetLocalEulerAngles({0, 30, 0});
        auto& body = stone->AddComponent<Rigidbody>();
        body.SetIsKinematic(true);
        // Held stones are kinematic and have no active collider. The thrown copy must have both
        // reversed, and the test checks each.
        stone->AddComponent<SphereCollider>().SetEnabled(false);
        stone->SetActive(false);
        thrower = &figure.AddComponent<ThrowObject>();
        thrower->Stone = stone;
        Frame();
    }
};

TEST_F(ThrowTest, ThrowsACopyOfTheHeldStoneThatIsGoneTwoSecondsLater) {
    struct Case {
        bool isTrash;
        Vec3 impulse;
    };
    // Projectile is set to the same value in both cases but counts only for trash. Without isTrash
    // the throw is the fixed (0, 3, -20); with it, the throw is Projectile, (1, 6, -4). The second
    // case reuses the same stone, so GetStone must also show it again after a throw has hidden it.
    for (const Case c : {Case{false, {0, 3, -20}}, Case{true, {1, 6, -4}}}) {
        thrower->isTrash = c.isTrash;
        thrower->Projectile = {1, 6, -4};
        thrower->GetStone();
        EXPECT_TRUE(stone->activeSelf());
        // Noted before the throw, since the copy has to start exactly where the held stone was.
        const Vec3 held = stone->transform().position();
        thrower->ThrowStone();
        // A Ref turns false once its object is destroyed. The checks at the end need that; a plain
        // pointer would dangle.
        Ref<GameObject> copy = thrower->lastThrown();
        ASSERT_TRUE(copy);
        EXPECT_FALSE(stone->activeSelf()) << "the held stone is hidden";
        EXPECT_EQ(copy->transform().parent(), nullptr);
        EXPECT_NEAR(Vec3::Distance(copy->transform().position(), held), 0, 1e-4f);
        auto* body = copy->GetComponent<Rigidbody>();
        EXPECT_FALSE(body->isKinematic());
        EXPECT_NEAR(Vec3::Distance(body->velocity(), c.impulse), 0, 1e-3f) << "mass 1: the velocity is the impulse";
        EXPECT_TRUE(copy->GetComponent<SphereCollider>()->enabled());
        // 1.9 s and then 0.2 s more put one check on each side of the 2 s life.
        Seconds(1.9);
        EXPECT_TRUE(copy);
        Seconds(0.2);
        EXPECT_FALSE(copy) << "destroyed 2 s after the throw";
    }
}

TEST_F(PropsTest, TheStoneThrowerTemplateThrowsStonesOnItsOwnClock) {
    GameObject* figure = Spawn("StoneThrower", {0, 0, 8});
    ASSERT_TRUE(figure);
    auto* thrower = figure->GetComponent<ThrowObject>();
    ASSERT_TRUE(thrower);
    // Nothing here calls GetStone or ThrowStone, so a stone in flight proves that the figure
    // drives both itself.
    Seconds(2.0);
    ASSERT_TRUE(thrower->lastThrown()) << "a stone is out after the first pick-up and throw";
    // Only z is compared: gravity changes y during the flight but leaves z alone, so the exact
    // moment of the throw does not matter.
    EXPECT_LT(thrower->lastThrown()->GetComponent<Rigidbody>()->velocity().z, -10.0f);
}

} // namespace
} // namespace propstest
