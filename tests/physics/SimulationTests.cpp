// Bodies under gravity, resting contact, teleports, layers and the kinematic switch.

#include "physics/PhysicsFixture.hpp"

namespace engine::test {
namespace {

class SimulationTests : public PhysicsTest {};

TEST_F(SimulationTests, ABoxDroppedOnTheFloorComesToRestOnIt) {
    Floor();
    GameObject& box = Box("Box", {0, 3, 0});
    Rigidbody& rb = Body(box);
    float lowest = 10;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        lowest = std::min(lowest, box.transform().position().y);
    }
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_GT(lowest, 0.3f); // sank in on impact at most, never through
    EXPECT_LT(rb.velocity().Length(), 0.05f);
    EXPECT_TRUE(rb.IsSleeping());
}

TEST_F(SimulationTests, AFallingBodyFollowsGravityAndWritesItsPoseBack) {
    GameObject& box = Box("Box", {0, 10, 0});
    Rigidbody& rb = Body(box);
    Steps(50); // one second
    EXPECT_NEAR(rb.velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(box.transform().position().y, 10 - 0.5f * 9.81f, 0.15f);
}

} // namespace
} // namespace engine::test
