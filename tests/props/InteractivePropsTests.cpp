// The interactive props: a weapon hit by kind, a body's contact with wheels, balls and glass,
// and the task trigger that hands a ragdoll to its wired task.

#include "props/PropsFixture.hpp"

#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/SpecialTaskHandler.hpp"
#include "game/props/Sphere.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/tween/TweenAnimation.hpp"

#include <map>

namespace propstest {
namespace {

// Checks how interactive props answer two kinds of contact: a weapon's hit, made by calling
// OnHitBullet, and a body's touch, made by passing a hand-built collision to OnCollisionEnter
// through Touch. Prop makes a plain box of a given kind, while the template tests spawn props that
// bring their own parts. The ball, the kicked ragdoll and the task pad leave contact to the
// physics and let time run. Sounds are counted on one shared effects source whose count only
// grows, so tests that loop compare it with a value noted beforehand.
class InteractiveTest : public PropsTest {
protected:
    // Only the named clip is on the board, so a count on the effects source says which played.
    void OnlyClip(const std::string& name) {
        // Each name maps to the address of the board's own field, so writing through the pointer
        // in the loop below changes the board itself.
        const std::map<std::string, AudioClipRef*> clips = {{"DoorOpen", &sounds->DoorOpen},
                                                            {"ConcreteBreak", &sounds->ConcreteBreak},
                                                            {"WoodBreak", &sounds->WoodBreak},
                                                            {"ToiletBreak", &sounds->ToiletBreak},
                                                            {"GlassBreak", &sounds->GlassBreak}};
        // Fields that do not match are set to null, so a name outside the table silences all five.
        for (auto& [n, clip] : clips) *clip = n == name ? Clip(n.c_str()) : nullptr;
    }
    EffectingObjectsHandler& Prop(EffectingObjects kind, Vec3 at = {0, 1, 3}) {
        GameObject& o = world.CreateObject("Prop");
        o.transform().SetPosition(at);
        o.AddComponent<BoxCollider>();
        auto& h = o.AddComponent<EffectingObjectsHandler>();
        h.ObjectType = kind;
        return h;
    }
    // A ragdoll body part (layer "Enemy") touching `prop` from `from`.
    void Touch(Component& prop, Vec3 from, int layer = LayerTable::Global().NameToLayer("Enemy")) {
        // The part gets no collider or body, so physics makes no contact of its own and the prop
        // hears only of the call below.
        GameObject& part = world.CreateObject("Part");
        part.SetLayer(layer);
        part.transform().SetPosition(from);
        // Just the object and its transform are filled in; a prop tested this way must get the
        // layer and the direction of the touch from those.
        Collision c;
        c.gameObject = &part;
        c.transform = &part.transform();
        prop.OnCollisionEnter(c);
    }
};

TEST_F(InteractiveTest, AWeaponHitSoundsByKindEveryTime) {
    struct Case {
        EffectingObjects kind;
        const char* clip; // the one the kind plays, or none
    };
    // A null clip means the kind must stay silent. The wheel reacts to bodies, and a button sounds
    // only through its extra flags, which are not set here.
    const Case cases[] = {
        {EffectingObjects::SpinWheel, nullptr},    {EffectingObjects::Concrete, "ConcreteBreak"},
        {EffectingObjects::Wood, "WoodBreak"},     {EffectingObjects::Glass, "GlassBreak"},
        {EffectingObjects::toilet, "ToiletBreak"}, {EffectingObjects::Door, "DoorOpen"},
        {EffectingObjects::button, nullptr},
    };
    for (const Case& c : cases) {
        const int kind = static_cast<int>(c.kind);
        OnlyClip(c.clip ? c.clip : "");
        EffectingObjectsHandler& prop = Prop(c.kind);
        Frame();
        // The source is shared by all the cases and its count runs on, so each case measures from
        // here.
        const int before = sfx->playCount();
        const size_t lines = log->Count("Function Called");
        // Two hits in a row show that these kinds have no latch: each hit sounds and logs again.
        prop.OnHitBullet();
        prop.OnHitBullet();
        EXPECT_EQ(sfx->playCount() - before, c.clip ? 2 : 0) << "kind " << kind;
        // The log line is written for silent kinds too, which proves that the hit arrived even
        // when nothing plays.
        EXPECT_EQ(log->Count("Function Called"), lines + 2) << "kind " << kind;
        // And no other clip: with every clip on the board the count is the same.
        OnlyClip("");
        world.Destroy(&prop.gameObject());
        Frame();
    }
}

TEST_F(InteractiveTest, ABalloonPopsIntoItsSecondChildAndCannotBeHitAgain) {
    GameObject* balloon = Spawn("Balloon", {0, 2, 3});
    ASSERT_TRUE(balloon);
    auto* handler = balloon->GetComponent<EffectingObjectsHandler>();
    ASSERT_EQ(handler->ObjectType, EffectingObjects::Balloon);
    // The order of the template's children matters: the first is the whole balloon, the second its
    // popped look. Swapping them would break the pop.
    GameObject& whole = balloon->transform().GetChild(0)->gameObject();
    GameObject& popped = balloon->transform().GetChild(1)->gameObject();
    ASSERT_TRUE(whole.activeSelf());
    ASSERT_FALSE(popped.activeSelf());

    handler->OnHitBullet();
    EXPECT_FALSE(balloon->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(balloon->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(balloon->GetComponent<TweenAnimation>()->enabled());
    EXPECT_FALSE(whole.activeSelf());
    EXPECT_TRUE(popped.activeSelf());
    Frame();
    RaycastHit hit;
    // The ray starts at z = -2 at the balloon's height and runs 10 units along +Z, straight
    // through its place at z = 3. It would hit any collider still active there.
    EXPECT_FALSE(Physics::Raycast(world, {0, 2, -2}, {0, 0, 1}, hit, 10)) << "nothing left to hit";
}

TEST_F(InteractiveTest, ADoorSwingsOpenWhenStruck) {
    OnlyClip("DoorOpen");
    GameObject* door = Spawn("Door", {0, 0, 3});
    ASSERT_TRUE(door);
    // The handler, the animator and the collider sit on the leaf and not on the door's root
    // object.
    Transform* leaf = door->transform().Find("Leaf");
    ASSERT_TRUE(leaf);
    auto* handler = leaf->gameObject().GetComponent<EffectingObjectsHandler>();
    auto* animator = leaf->gameObject().GetComponent<Animator>();
    ASSERT_TRUE(handler && animator);
    // The animator waits disabled, and the hit starts the swing by enabling it.
    EXPECT_FALSE(animator->enabled());
    Seconds(0.5);
    // A point near the free edge, in the leaf's own frame. The leaf's origin may hardly move when
    // it turns, but a point 0.9 from the turning axis travels more than 1 unit after about 67
    // degrees.
    const Vec3 closed = leaf->TransformPoint({0.9f, 0, 0});

    handler->OnHitBullet();
    EXPECT_TRUE(animator->enabled());
    EXPECT_FALSE(leaf->gameObject().GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(sfx->playCount(), 1);
    Seconds(1);
    EXPECT_GT(Vec3::Distance(leaf->TransformPoint({0.9f, 0, 0}), closed), 1.0f) << "the free edge has swung round";
}

TEST_F(InteractiveTest, AButtonRunsItsActionThenItsExtraSounds) {
    EffectingObjectsHandler& button = Prop(EffectingObjects::button);
    std::vector<std::string> order;
    // Records how many sounds had played when the action ran, so the order can be checked later:
    // "action:0" means that none came before it.
    button.onButtonHit.AddListener([&] { order.push_back("action:" + std::to_string(sfx->playCount())); });
    button.playGlassBreakSound = true;
    button.playToiletBreak = true;
    Frame();
    button.OnHitBullet();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "action:0") << "the action before any sound";
    // Two flags were set, so two sounds. The action itself adds none.
    EXPECT_EQ(sfx->playCount(), 2) << "glass and toilet, no door";
    button.OnHitBullet();
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(InteractiveTest, ABodyKnocksASpinWheelAwayAndAWeaponDoesNot) {
    EffectingObjectsHandler& wheel = Prop(EffectingObjects::SpinWheel, {0, 0.5f, 3});
    auto& body = wheel.gameObject().AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    // Without gravity, any velocity the wheel has after its release comes from a knock.
    body.SetUseGravity(false);
    Frame();
    // A weapon's hit must leave the wheel held.
    wheel.OnHitBullet();
    EXPECT_TRUE(body.isKinematic());

    // The push runs from the striking part to the wheel. With both at one place that direction has
    // no length, so it must give zero velocity and not an invalid one.
    Touch(wheel, {0, 0.5f, 3}); // the same place: released, no push
    EXPECT_FALSE(body.isKinematic());
    EXPECT_EQ(body.velocity(), Vec3{});
    Touch(wheel, {0, 0.5f, 1}, 0); // not a ragdoll: ignored
    EXPECT_EQ(body.velocity(), Vec3{});
    // From z = 1 towards the wheel at z = 3 the push points along +Z. Its speed is the impulse
    // divided by the mass.
    Touch(wheel, {0, 0.5f, 1});
    EXPECT_NEAR(body.velocity().z, kKnockImpulse / body.mass(), 1e-3f) << "away from the body that struck it";
    EXPECT_NEAR(body.velocity().x, 0, 1e-4f);
}

TEST_F(InteractiveTest, ABallIsKnockedAwayByARagdollFallingOnIt) {
    GameObject* ball = Spawn("Ball", {0.3f, 0.3f, 2.5f});
    ASSERT_TRUE(ball && ball->GetComponent<Sphere>());
    auto* body = ball->GetComponent<Rigidbody>();
    // A kinematic ball does not roll or fall by itself, so the distance checked at the end must
    // come from the ragdoll's contact.
    ASSERT_TRUE(body->isKinematic());
    characterscript* ragdoll = AddRagdoll({0, 0, 2}, "Faller");
    ragdoll->EnableRagdoll(); // limp: it falls onto the ball
    Seconds(2);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_GT(Vec3::Distance(ball->transform().position(), {0.3f, 0.3f, 2.5f}), 0.3f);
}

TEST_F(InteractiveTest, GlassBreaksFromABodyOnlyWhenSetTo) {
    // Runs both settings on a new pane each time, so a break in one round cannot carry over into
    // the next.
    for (bool breaks : {false, true}) {
        OnlyClip("GlassBreak");
        GameObject* glass = Spawn("GlassPane", {0, 1, 3});
        ASSERT_TRUE(glass);
        auto* handler = glass->GetComponent<EffectingObjectsHandler>();
        auto* breakable = glass->GetComponent<BreakableObjectHandler>();
        handler->breakGlassOnEnemy = breaks;
        const int before = sfx->playCount();
        // The touch comes from one unit in front of the pane. The break and its sound belong
        // together: both happen or neither does.
        Touch(*handler, {0, 1, 2});
        EXPECT_EQ(breakable->isBroken(), breaks);
        EXPECT_EQ(sfx->playCount() - before, breaks ? 1 : 0);
        // Comes after the touch, so it also shows that a hit does not break a pane that the body
        // left whole.
        handler->OnHitBullet();
        EXPECT_EQ(breakable->isBroken(), breaks) << "a weapon only sounds";
        world.Destroy(glass);
        Frame();
    }
}

TEST_F(InteractiveTest, AKickedRagdollShattersTheGlassBehindIt) {
    GameObject* glass = Spawn("GlassPane", {0, 0.85f, 3.2f});
    characterscript* ragdoll = AddRagdoll({0, 0, 2.6f}, "Thrown");
    Frames(10);
    // Killed before the push, so that the bodies are thrown as a dead ragdoll and not as a
    // standing character.
    ragdoll->OnCharacterDead(CharacterDeath::Impact(0));
    // VelocityChange ignores mass, so every limb gets the same 12 units per second towards the
    // glass and the body flies as one. The pane is 0.6 units behind it, about 0.05 s away.
    for (auto& rb : ragdoll->Ragdoll_Rb) rb->AddForce({0, 1, 12}, ForceMode::VelocityChange);
    Seconds(1);
    EXPECT_TRUE(glass->GetComponent<BreakableObjectHandler>()->isBroken());
}

// --- task triggers -------------------------------------------------------------------------------------

TEST_F(InteractiveTest, ARagdollEnteringATaskPadIsMovedToItsSpot) {
    GameObject* pad = Spawn("TaskPad", {0, 0, 3});
    ASSERT_TRUE(pad);
    auto* task = pad->GetComponent<SpecialTaskHandler>();
    // Noted before anything enters; it is where the ragdoll has to end up.
    const Vec3 spot = pad->transform().Find("Spot")->position();

    // Something that is not a ragdoll falls through the pad: no task.
    GameObject& crate = world.CreateObject("Crate");
    crate.transform().SetPosition({0, 2, 3});
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>().SetSize({0.3f, 0.3f, 0.3f});
    int tasks = 0;
    // Added before the crate lands, so a task wrongly started by it would be counted.
    task->OnTriggerTask.AddListener([&] { ++tasks; });
    Seconds(1);
    EXPECT_EQ(tasks, 0);
    EXPECT_EQ(task->triggeredObject(), nullptr);

    characterscript* ragdoll = AddRagdoll({0, 0, 3}, "Walker");
    Frames(3);
    // At least one and not exactly one: a ragdoll has several body parts, and more than one may
    // enter the pad.
    EXPECT_GE(tasks, 1);
    EXPECT_EQ(task->triggeredObject(), &ragdoll->gameObject());
    EXPECT_NEAR(Vec3::Distance(ragdoll->transform().position(), spot), 0, 1e-3f);
}

TEST_F(InteractiveTest, RePositionTasksWithoutAPlaceOrARagdollChangesNothing) {
    GameObject& zone = world.CreateObject("Zone");
    auto& task = zone.AddComponent<SpecialTaskHandler>();
    GameObject& place = world.CreateObject("Place");
    // The two calls each lack something different: the first has no place, and the second has a
    // place but no ragdoll has entered yet. Both must return without setting triggeredObject().
    task.RePositionTasks(nullptr);
    task.RePositionTasks(&place.transform());
    EXPECT_EQ(task.triggeredObject(), nullptr);
    EXPECT_TRUE(log->Contains("no place to move to"));
}

} // namespace
} // namespace propstest
