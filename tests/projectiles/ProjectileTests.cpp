// Bullets in flight and on walls: the start velocity of each kind and the impact mark's size by
// the hit's distance from the player.

#include "ProjectileFixture.hpp"

#include "platform/math/Mathf.hpp"

#include <cmath>

namespace projectiletest {
namespace {

struct InitCase {
    bool rocket;
    bool knife;
    float expectedZ;
};

class BulletInit : public ProjectileTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(BulletInit, StartVelocityByKind) {
    GameObject& b = world.CreateObject("Bullet");
    auto& rb = b.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    auto& bullet = b.AddComponent<Bullet>();
    bullet.isRocket = GetParam().rocket;
    bullet.isKnife = GetParam().knife;
    bullet.Init({0, 0, 12});
    EXPECT_NEAR(rb.velocity().z, GetParam().expectedZ, 1e-4f);
    EXPECT_EQ(rb.velocity().x, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BulletInit,
                         ::testing::Values(InitCase{false, false, 12}, InitCase{true, false, 4.8f}, InitCase{true, true, 72},
                                           InitCase{false, true, 12}),
                         [](const auto& p) {
                             return std::string(p.param.rocket ? "Rocket" : "Plain") + (p.param.knife ? "Knife" : "");
                         });

TEST_F(ProjectileTest, ShippedProjectilesCarryTheDetectorAndTheirForce) {
    struct Expect {
        const char* name;
        bool rocket, knife;
    };
    for (const Expect& e :
         {Expect{"PistolBullet", false, false}, Expect{"PumpPellet", false, false}, Expect{"MachineGunBullet", false, false},
          Expect{"RifleBullet", false, false}, Expect{"ThrownKnife", true, true}, Expect{"ThrownShuriken", true, true}}) {
        GameObject* t = Template(e.name);
        ASSERT_TRUE(t) << e.name;
        auto* bullet = t->GetComponent<Bullet>();
        ASSERT_TRUE(bullet) << e.name;
        EXPECT_EQ(bullet->isRocket, e.rocket) << e.name;
        EXPECT_EQ(bullet->isKnife, e.knife) << e.name;
        EXPECT_TRUE(bullet->_hitImpactPrefab) << e.name;
        auto* detector = t->GetComponent<CollisionDetector>();
        ASSERT_TRUE(detector) << e.name;
        EXPECT_GE(detector->_ForceApplytoRagDoll, 15) << e.name << ": the down push is the force less 15";
        EXPECT_TRUE(t->GetComponent<Rigidbody>()) << e.name;
    }
}

// The mark is 0.3 up to 1 unit from the player, 0.1 from 10 on, linear between.
TEST_F(ProjectileTest, ImpactMarkScaleByDistance) {
    const ImpactMarkScale scale;
    for (auto [d, s] : {std::pair{0.5f, 0.3f}, {1.0f, 0.3f}, {5.5f, 0.2f}, {10.0f, 0.1f}, {25.0f, 0.1f}})
        EXPECT_NEAR(scale.At(d), s, 1e-6f) << "at " << d;
    const ImpactMarkScale flat{0.1f, 0.3f, 4, 4};
    EXPECT_NEAR(flat.At(4), 0.1f, 1e-6f) << "equal distances: the far scale";
}

// Fired at a wall at distance 1, 5.5 and 10 from the session: the mark sits on the wall, faces
// out of it, moves with it and has the scale of its distance.
TEST_F(ProjectileTest, ABulletOnAWallLeavesAMarkScaledByItsDistance) {
    session->transform().SetPosition({0, 1.5f, 0});
    for (auto [d, s] : {std::pair{1.0f, 0.3f}, {5.5f, 0.2f}, {10.0f, 0.1f}}) {
        GameObject& wall = world.CreateObject("Wall");
        wall.tag = "wall";
        // The wall's near face at z = d, in front of the session at the origin.
        wall.transform().SetPosition({0, 1.5f, d + 0.1f});
        wall.AddComponent<BoxCollider>().SetSize({4, 3, 0.2f});
        Frame();
        Ref<GameObject> bullet = Fire("PistolBullet", {0, 1.5f, d - 0.6f}, {0, 1.5f, d + 1});
        ASSERT_TRUE(bullet);
        for (int i = 0; i < 30 && wall.transform().childCount() == 0; ++i) Frame();
        ASSERT_EQ(wall.transform().childCount(), 1) << "one mark at " << d;
        Transform& mark = *wall.transform().GetChild(0);
        EXPECT_NEAR(mark.GetChild(0)->localScale().x, s, 0.003f) << "at " << d;
        EXPECT_NEAR(mark.position().z, d, 0.05f);
        // The quad faces -Z in its own frame; on the mark it faces the player.
        EXPECT_LT(mark.GetChild(0)->TransformDirection({0, 0, -1}).z, -0.99f) << "faces out of the wall";
        EXPECT_FALSE(bullet) << "a wall hit removes the bullet";
        wall.transform().SetPosition({0, 1.5f, d + 5});
        EXPECT_NEAR(mark.position().z, d + 4.9f, 0.05f) << "the mark moves with the wall";
        world.Destroy(&wall);
        Frame();
    }
}

} // namespace
} // namespace projectiletest
