// The head look-at components: animatorIl on a character's body animator and the simpler
// RagDollData ragdoll that follows the aim marker.

#include "CharacterFixture.hpp"

#include "game/ragdoll/RagDollData.hpp"
#include "game/ragdoll/animatorIl.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/Collider.hpp"

#include <algorithm>

namespace ragdolltest {
namespace {

// Takes the component through three states: target set but switched off, switched on, and switched
// on with its target removed. Each change is followed by a step, because the animator's look
// values are updated while the world steps.
TEST_F(CharacterTest, AnimatorIlLooksAtItsTargetOnlyWhileSwitchedOn) {
    animatorIl* ik = character->IKAnim.get();
    ASSERT_TRUE(ik);
    EXPECT_EQ(ik->SelfAnimator.get(), character->anim.get()) << "its own animator, taken at start";

    GameObject& look = world.CreateObject("LookHere");
    look.transform().SetPosition({1, 1.7f, 2});
    ik->LookPosition = &look.transform();
    world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(character->anim->lookAtWeight(), 0) << "off until isActiveIk";

    ik->isActiveIk = true;
    world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(character->anim->lookAtWeight(), 1);
    EXPECT_EQ(character->anim->lookAtPosition(), look.transform().position());

    ik->LookPosition = nullptr; // weight on, position kept
    // Moving the old target shows that the last position is held as a value: the look point must
    // stay at x = 1 and not follow the object to x = -1.
    look.transform().SetPosition({-1, 1.7f, 2});
    world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(character->anim->lookAtWeight(), 1);
    EXPECT_EQ(character->anim->lookAtPosition(), (Vec3{1, 1.7f, 2}));
}

// Adds a second, simpler ragdoll next to the fixture's character, and an aim marker for its head
// to follow. The base constructor has already built and stepped the world when SetUp runs, and the
// session knows the marker before a test calls AddData.
class RagDollDataTest : public CharacterTest {
protected:
    humanoid::RagdollParts simple;
    RagDollData* data = nullptr;
    GameObject* pointer = nullptr;

    void SetUp() override {
        GameObject& p = world.CreateObject("Pointer");
        p.transform().SetPosition({0.5f, 1.5f, 3});
        pointer = &p;
        session->Pointer = &p.transform();

        humanoid::RagdollOptions o;
        o.name = "Simple";
        // Three units along x from the fixture's character at the origin, and still on the floor,
        // which reaches 20 units each way.
        o.position = {3, 0, 0};
        simple = humanoid::BuildRagdoll(world, o);
    }
    // Puts the component on the animator's object and fills in its references by hand. The fields
    // are set after AddComponent has returned, so callers step the world once before they check
    // what the start-up made of them.
    RagDollData& AddData(bool enable, bool lookAtCam) {
        GameObject& body = simple.animator->gameObject();
        RagDollData& d = body.AddComponent<RagDollData>();
        // The list keeps the order of simple.bones, so entry 0 is the same body as RbParent. The
        // tests below rely on that.
        for (GameObject* bone : simple.bones) d.RagDollRb.emplace_back(bone->GetComponent<Rigidbody>());
        d.RbParent = simple.bones[0]->GetComponent<Rigidbody>();
        d.Cpcollider = &simple.root->AddComponent<CapsuleCollider>();
        // Starts disabled, so that a test finding it enabled knows the component switched it on.
        d.Cpcollider->SetEnabled(false);
        d.enableragdoll = enable;
        d.LookAtCam = lookAtCam;
        return d;
    }
};

// Checks the animated start and then the switch to physics. With enableragdoll false the limbs
// become kinematic and lose their colliders, while the root body and the capsule carry the figure;
// EnableRagdoll then frees the limbs again.
TEST_F(RagDollDataTest, StartsAnimatedWithCollidersOffAndJoinsTheLookList) {
    RagDollData& d = AddData(false, true);
    world.Step(1.0 / 60);
    // Starts at 1, since entry 0 is the root body, which must not turn kinematic.
    for (size_t i = 1; i < d.RagDollRb.size(); ++i) {
        EXPECT_TRUE(d.RagDollRb[i]->isKinematic()) << d.RagDollRb[i]->name();
        ASSERT_TRUE(d.RagDollRb[i]->gameObject().GetComponent<Collider>());
        EXPECT_FALSE(d.RagDollRb[i]->gameObject().GetComponent<Collider>()->enabled());
    }
    EXPECT_FALSE(d.RbParent->isKinematic()) << "the root body stays physical";
    EXPECT_TRUE(d.Cpcollider->enabled());
    // Once, next to the shipped ragdolls' own bodies, which join the list too.
    EXPECT_EQ(std::count_if(session->RagDollLookatList.begin(), session->RagDollLookatList.end(),
                            [&](const Ref<Transform>& t) { return t.get() == &d.transform(); }),
              1);
    EXPECT_EQ(d.SelfAnimator.get(), simple.animator);

    // No step follows the call: the bodies and colliders must have changed by the time it returns.
    d.EnableRagdoll();
    for (const auto& rb : d.RagDollRb) {
        EXPECT_FALSE(rb->isKinematic());
        // Only entry 0 can lack a collider here, as the first loop asserted one on the others.
        if (auto* collider = rb->gameObject().GetComponent<Collider>()) {
            EXPECT_TRUE(collider->enabled());
        }
    }
}

// The opposite settings: with enableragdoll true the bodies are physical from the start, and with
// LookAtCam false the transform stays out of the session's look list. The head look is separate
// from both and waits for isActiveIk.
TEST_F(RagDollDataTest, PhysicalStartAndHeadFollowsThePointer) {
    RagDollData& d = AddData(true, false);
    world.Step(1.0 / 60);
    for (const auto& rb : d.RagDollRb) EXPECT_FALSE(rb->isKinematic());
    EXPECT_TRUE(std::none_of(session->RagDollLookatList.begin(), session->RagDollLookatList.end(),
                             [&](const Ref<Transform>& t) { return t.get() == &d.transform(); }));

    EXPECT_FLOAT_EQ(simple.animator->lookAtWeight(), 0);
    d.isActiveIk = true;
    world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(simple.animator->lookAtWeight(), 1);
    // The test gives the component no target of its own, so the position has to come from
    // session->Pointer.
    EXPECT_EQ(simple.animator->lookAtPosition(), pointer->transform().position());
}

// Content refers to components, fields and methods by these strings, so renaming a member without
// keeping its registered name fails here. No fixture is used, so the test registers the types
// itself; the fixture does the same for its own tests, which means that registration has to stand
// being repeated in one process.
TEST(RagdollTypes, ContentFindsTheComponentsByName) {
    RegisterRagdollTypes();
    const TypeInfo* c = TypeRegistry::Global().Find("characterscript");
    ASSERT_TRUE(c);
    for (const char* field : {"anim", "eyes_Anim", "MuscleRig", "Ragdoll_Rb", "IKAnim", "objecttoDrop", "ElectricDeathParticles",
                              "FireDeathParticles", "affectedBone", "WebItems", "WhipItems", "bodyMesh", "headMesh",
                              "OnEnemyDeadTask", "OnEnemyGrabTask"})
        EXPECT_TRUE(c->FindField(field)) << field;
    for (const char* method : {"EnableRagdoll", "OnCharacterGrabbed", "ResetHead", "OnCharacterFire", "BeforeDeadForWeb",
                               "DisableAllEffects", "LookTowardsTheTarget", "GiveBoneInfo", "GiveBoneInfoHunter"})
        EXPECT_TRUE(c->FindMethod(method)) << method;
    EXPECT_TRUE(TypeRegistry::Global().Find("animatorIl"));
    const TypeInfo* r = TypeRegistry::Global().Find("RagDollData");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->FindMethod("EnableRagdoll"));
    EXPECT_TRUE(r->FindMethod("DisableRagdoll"));
}

} // namespace
} // namespace ragdolltest
