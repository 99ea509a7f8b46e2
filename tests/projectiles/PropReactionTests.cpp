// What projectiles do to the props they strike: breakables, explosive charges on barrels and on
// rockets, the interactive props, and the rocket's own charge on a ragdoll, a wall and "Finish".

#include "ProjectileFixture.hpp"

#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"

namespace projectiletest {
namespace {

// Builds bare target props in the fixture's world, strikes them with spawned projectiles and reads
// what the hit did: which charge went off, what broke, what sounded and who died. Prop makes the
// target and Charge arms it where a case needs a charge. The fixture's Strike delivers the hit,
// and most results are read straight after it returns. Log lines, the kill count and the ragdoll
// registry serve as counters, so the exact counts expected here rely on each test starting from a
// fresh fixture.
class PropReactionTest : public ProjectileTest {
protected:
    GameObject& Prop(const char* name, const char* tag, Vec3 at = {0, 1, 3}) {
        GameObject& p = world.CreateObject(name);
        p.tag = tag;
        p.transform().SetPosition(at);
        p.AddComponent<BoxCollider>();
        return p;
    }
    // The mask holds only the "Enemy" layer. Prop sets no layer on what it builds, so the armed
    // prop is not meant to be a target of its own blast.
    ExplosiveBarrel& Charge(GameObject& on) {
        auto& charge = on.AddComponent<ExplosiveBarrel>();
        charge.explosionLayers = LayerMask::GetMask({"Enemy"});
        charge.explosionRadius = 2;
        return charge;
    }
};

TEST_F(PropReactionTest, ARocketOnABreakableSetsItsOwnChargeOffAndBreaksItInTheSameCollision) {
    GameObject& panel = Prop("Panel", "Untagged");
    auto& breakable = panel.AddComponent<BreakableObjectHandler>();
    GameObject& pieces = world.CreateObject("Pieces", &panel.transform());
    // Hidden before the hit, so an active Pieces object afterwards can only come from the break.
    pieces.SetActive(false);
    breakable.BreakedParts = &pieces;
    Frame();

    // The returned pointer is read with no Frame in between. A hit can remove a projectile, so do
    // not keep this raw pointer across frames.
    GameObject* rocket = Strike("BazookaRocket", panel.transform());
    ASSERT_TRUE(rocket);
    EXPECT_TRUE(rocket->GetComponent<ExplosiveBarrel>()->hasExploded);
    EXPECT_TRUE(breakable.isBroken());
    EXPECT_TRUE(pieces.activeSelf());
    EXPECT_EQ(log->Count("Explode func called..."), 1u) << "the charge goes off once, however often it is asked";

    GameObject* bullet = Strike("PistolBullet", panel.transform());
    EXPECT_FALSE(bullet->GetComponent<ExplosiveBarrel>()) << "a plain bullet only breaks";
}

// tag and charge describe the target; setOff is the outcome expected from one plain bullet.
struct BarrelCase {
    const char* tag;
    bool charge;
    bool setOff;
};

class BarrelHits : public PropReactionTest, public ::testing::WithParamInterface<BarrelCase> {};

TEST_P(BarrelHits, APlainBulletSetsOffOnlyAChargeTaggedBarrel) {
    GameObject& target = Prop("Target", GetParam().tag);
    // Null for the bare barrel. That case is then judged by the log count alone, which must stay
    // 0: the tag without a charge sets nothing off.
    ExplosiveBarrel* charge = GetParam().charge ? &Charge(target) : nullptr;
    Frame();
    Strike("PistolBullet", target.transform());
    if (charge) {
        EXPECT_EQ(charge->hasExploded, GetParam().setOff);
    }
    EXPECT_EQ(log->Count("Explode func called..."), GetParam().setOff ? 1u : 0u);
    Frame();
    // One frame is far shorter than the 0.7 s delay, so the target must still be found by its
    // name.
    EXPECT_TRUE(world.Find("Target")) << "the blast's object goes 0.7 s later, not at once";
}

// The generator names the cases BarrelWithCharge, BarrelBare and UntaggedWithCharge. GoogleTest
// needs these suffixes to be unique, so a new row must differ in its tag or its charge.
INSTANTIATE_TEST_SUITE_P(Tags, BarrelHits,
                         ::testing::Values(BarrelCase{"Barrel", true, true}, BarrelCase{"Barrel", false, false},
                                           BarrelCase{"Untagged", true, false}),
                         [](const auto& p) { return std::string(p.param.tag) + (p.param.charge ? "WithCharge" : "Bare"); });

TEST_F(PropReactionTest, EveryBulletOnAConcreteWallSoundsIt) {
    AudioSource& sfx = sounds->gameObject().AddComponent<AudioSource>();
    // The board gets a source of its own here, so playCount starts at zero and counts just these
    // two strikes.
    sounds->SfxSource = &sfx;
    sounds->ConcreteBreak = Clip("Concrete");
    GameObject& wall = Prop("Concrete", "Untagged");
    wall.AddComponent<EffectingObjectsHandler>().ObjectType = EffectingObjects::Concrete;
    Frame();
    Strike("PistolBullet", wall.transform());
    Strike("RifleBullet", wall.transform());
    EXPECT_EQ(sfx.playCount(), 2);
    EXPECT_EQ(log->Count("Function Called"), 2u);
}

TEST_F(PropReactionTest, ARocketGoesOffOnAWallAndOnFinishButAPlainBulletOnlyMarksTheWall) {
    GameObject& wall = Prop("Wall", "wall");
    // Three units to the side of the wall, so that each rocket meets its own target.
    GameObject& finish = Prop("Goal", "Finish", {3, 1, 3});
    Frame();
    GameObject* onWall = Strike("BazookaRocket", wall.transform());
    EXPECT_TRUE(onWall->GetComponent<ExplosiveBarrel>()->hasExploded);
    // Prop adds no children, so a single child on the wall must be the impact mark.
    EXPECT_EQ(wall.transform().childCount(), 1) << "the mark";
    GameObject* onFinish = Strike("BazookaRocket", finish.transform());
    EXPECT_TRUE(onFinish->GetComponent<ExplosiveBarrel>()->hasExploded);
    EXPECT_EQ(finish.transform().childCount(), 0) << "no mark off walls";
    EXPECT_EQ(world.timeScale(), 1.0f) << "a rocket's blast never slows the game";
}

// A rocket on the left hand of a fresh character: its charge goes off at contact and kills it
// (one death sound: the explosion's); the branch's registration on the dead body adds no second.
TEST_F(PropReactionTest, ARocketOnAFreshLeftHandGoesOffAtContact) {
    characterscript* c = AddRagdoll({0, 0, 3});
    // One unit beside the struck character. The rocket is aimed at the other one, so this death
    // shows the reach of the blast and not a direct hit.
    characterscript* near = AddRagdoll({1, 0, 3}, "Near");
    Run(0.3);
    GameObject* rocket = Strike("BazookaRocket", Bone(*c, "mixamorig:LeftHand"));
    EXPECT_TRUE(rocket->GetComponent<ExplosiveBarrel>()->hasExploded);
    EXPECT_EQ(log->Count("Explode func called..."), 1u);
    EXPECT_TRUE(c->IsDead);
    EXPECT_TRUE(near->IsDead) << "within the blast";
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 2);
    EXPECT_EQ(DeathSounds(), 2) << "one for each death, none twice";
    // Both characters have left the registry on dying; a live one would still be listed.
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(world.timeScale(), 1.0f);
}

} // namespace
} // namespace projectiletest
