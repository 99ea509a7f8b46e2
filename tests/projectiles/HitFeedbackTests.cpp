// What a hit shows on the shipped content: the struck limb flashes briefly (an additive shell
// drawn over it that fades in a fraction of a second of real time), and an impact mark and a puff
// of dust come out of their pools at the point of impact.

#include "ProjectileFixture.hpp"

#include "game/attacks/HitFeedback.hpp"
#include "game/effects/LimbFlash.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/render/Mesh.hpp"

namespace projectiletest {
namespace {

// The additive draws in this frame's render list within `radius` of `at`.
int FlashDrawsNear(const RenderList& list, Vec3 at, float radius) {
    int n = 0;
    for (const MeshDraw& d : list.meshes) {
        Vec3 p{d.world.m[12], d.world.m[13], d.world.m[14]};
        if (d.blend == BlendMode::Additive && d.unlit && Vec3::Distance(p, at) < radius) ++n;
    }
    return n;
}

TEST_F(ProjectileTest, ABulletHitFlashesTheStruckLimbOnlyAndTheFlashFadesWithinAFifthOfASecond) {
    characterscript* c = AddRagdoll({0, 0, 3});
    ASSERT_TRUE(c);
    Transform& arm = Bone(*c, "mixamorig:LeftForeArm");
    Transform& leg = Bone(*c, "mixamorig:RightLeg");
    const size_t marks = pools->AvailableCount(kHitMarkPool), dust = pools->AvailableCount(kHitDustPool);

    Strike("PistolBullet", arm);
    LimbFlash* flash = arm.gameObject().GetComponent<LimbFlash>();
    ASSERT_TRUE(flash) << "the struck limb flashes";
    EXPECT_FLOAT_EQ(flash->strength(), 1.0f);
    EXPECT_FALSE(leg.gameObject().GetComponent<LimbFlash>()) << "only the struck limb";
    EXPECT_EQ(pools->AvailableCount(kHitMarkPool), marks - 1) << "an impact mark is out";
    EXPECT_EQ(pools->AvailableCount(kHitDustPool), dust - 1) << "and a puff of dust";

    Frame();
    const RenderList& list = world.System<RenderSystem>().renderList();
    EXPECT_EQ(FlashDrawsNear(list, arm.position(), 0.3f), 1) << "the shell is drawn over the limb";
    EXPECT_GT(flash->strength(), 0.5f);
    Run(0.25);
    EXPECT_EQ(flash->strength(), 0.0f);
    EXPECT_EQ(FlashDrawsNear(world.System<RenderSystem>().renderList(), arm.position(), 0.3f), 0);

    Strike("PistolBullet", arm);
    EXPECT_FLOAT_EQ(flash->strength(), 1.0f) << "every hit flashes again";
    EXPECT_EQ(arm.gameObject().GetComponents<LimbFlash>().size(), 1u) << "with the same flash";
}

// The shell takes the shape of each kind of collider the ragdoll's limbs carry.
TEST_F(ProjectileTest, EveryLimbOfTheRagdollHasAShapeToFlash) {
    characterscript* c = AddRagdoll({0, 0, 3});
    ASSERT_TRUE(c);
    int limbs = 0;
    for (Rigidbody* body : c->gameObject().GetComponentsInChildren<Rigidbody>()) {
        if (!body->gameObject().GetComponent<Collider>()) continue;
        ShowHit(world, body->transform(), body->transform().position(), {.shake = false, .dust = false});
        ++limbs;
    }
    ASSERT_GT(limbs, 10);
    Frame();
    int shells = 0;
    for (const MeshDraw& d : world.System<RenderSystem>().renderList().meshes)
        if (d.blend == BlendMode::Additive && d.unlit) ++shells;
    EXPECT_EQ(shells, limbs);
}

// Limbs of one size flash through one shell mesh, however many ragdolls carry them; a limb of
// another size has its own, fitted to its collider.
TEST_F(ProjectileTest, AlikeLimbsShareAShellAndOtherSizesHaveTheirOwn) {
    characterscript* a = AddRagdoll({-1, 0, 3}, "A");
    characterscript* b = AddRagdoll({1, 0, 3}, "B");
    ASSERT_TRUE(a && b);
    Transform* limbs[] = {&Bone(*a, "mixamorig:LeftForeArm"), &Bone(*b, "mixamorig:LeftForeArm"), &Bone(*a, "mixamorig:RightLeg")};
    for (Transform* limb : limbs) ShowHit(world, *limb, limb->position(), {.shake = false, .dust = false});
    Frame();
    auto shellOver = [&](const Transform& limb) -> const Mesh* {
        const Mesh* found = nullptr;
        for (const MeshDraw& d : world.System<RenderSystem>().renderList().meshes) {
            Vec3 p{d.world.m[12], d.world.m[13], d.world.m[14]};
            if (d.blend == BlendMode::Additive && d.unlit && Vec3::Distance(p, limb.position()) < 0.3f) found = d.mesh.get();
        }
        return found;
    };
    const Mesh* armA = shellOver(*limbs[0]);
    const Mesh* armB = shellOver(*limbs[1]);
    const Mesh* leg = shellOver(*limbs[2]);
    ASSERT_TRUE(armA && armB && leg);
    EXPECT_EQ(armA, armB) << "one shell for both forearms";
    EXPECT_NE(armA, leg);
    const auto* capsule = limbs[2]->gameObject().GetComponent<CapsuleCollider>();
    ASSERT_TRUE(capsule);
    const float grow = LimbFlashSettings{}.grow;
    EXPECT_NEAR(leg->bounds().extents.x, capsule->radius() * grow, 1e-3f) << "the leg's shell fits the leg";
}

} // namespace
} // namespace projectiletest
