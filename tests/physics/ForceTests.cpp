// Force modes, the explosion impulse, drag and waking: the velocity changes they make.

#include "physics/PhysicsFixture.hpp"

namespace engine::test {
namespace {

// Pushes bodies by force, impulse, explosion and torque and compares the resulting velocity with
// one worked out by hand. FreeBody builds a sphere and passes it to the fixture's Body with
// gravity off, so a known mass and push give a known speed; the sleeping test keeps gravity and a
// floor instead. Impulses and explosions are partly read back at once, while continuous force,
// drag and the spin cap are read after Steps has run the world.
class ForceTests : public PhysicsTest {
protected:
    // A free body without gravity, so only the pushes change its velocity.
    Rigidbody& FreeBody(float mass, Vec3 position = {}) {
        GameObject& o = world.CreateObject("Body");
        o.transform().SetPosition(position);
        o.AddComponent<SphereCollider>().SetRadius(0.5f);
        return Body(o, mass, false);
    }
};

TEST_F(ForceTests, EachForceModeChangesVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float mass;
        Vec3 force;
        Vec3 expected; // velocity after one step
    };
    // Force gives F * dt / m = 10 * 0.02 / 2 = 0.1 m/s, Acceleration leaves the mass out and gives
    // 0.2, Impulse is F / m = 5 without dt, and VelocityChange uses neither.
    const Case cases[] = {
        {ForceMode::Force, 2, {10, 0, 0}, {10 * kDt / 2, 0, 0}}, {ForceMode::Acceleration, 2, {10, 0, 0}, {10 * kDt, 0, 0}},
        {ForceMode::Impulse, 2, {10, 0, -4}, {5, 0, -2}},        {ForceMode::VelocityChange, 2, {0, 3, 0}, {0, 3, 0}},
        {ForceMode::Impulse, 0.5f, {0, 0, 1}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        Rigidbody& rb = FreeBody(c.mass, {0, 0, 0});
        rb.AddForce(c.force, c.mode);
        Steps(1);
        Vec3 v = rb.velocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << EnumName(c.mode);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << EnumName(c.mode);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << EnumName(c.mode);
        // The cases share the origin, so a body left behind would overlap the next one and disturb
        // its velocity. `rb` dangles from here on.
        world.DestroyImmediate(&rb.gameObject());
    }
}

TEST_F(ForceTests, AContinuousForceActsForOneStepOnly) {
    Rigidbody& rb = FreeBody(1);
    rb.AddForce({50, 0, 0});
    Steps(3);
    // The first step uses the force up: 50 * 0.02 = 1 m/s at 1 kg. Acting through all three steps
    // it would reach 3.
    EXPECT_NEAR(rb.velocity().x, 50 * kDt, 1e-4f);
}

TEST_F(ForceTests, ExplosionFallsOffLinearlyToZeroAtTheRadius) {
    const float force = 500, radius = 4, mass = 2;
    struct Case {
        float distance;
        float expectedSpeed;
    };
    // Speed is force * (1 - distance / radius) / mass: 500 * 0.5 / 2 = 125 at 2 m, 62.5 at 3 m,
    // and zero from 4 m outwards. The first case stays 1 mm off the centre so that the push has a
    // direction.
    const Case cases[] = {
        {0.001f, force * (1 - 0.001f / radius) / mass},
        {radius / 2, force * 0.5f / mass},
        {radius * 0.75f, force * 0.25f / mass},
        {radius, 0},
        {radius + 1, 0},
    };
    for (const Case& c : cases) {
        Rigidbody& rb = FreeBody(mass, {c.distance, 0, 0});
        rb.AddExplosionForce(force, {0, 0, 0}, radius, 0, ForceMode::Impulse);
        Vec3 v = rb.velocity();
        EXPECT_NEAR(v.Length(), c.expectedSpeed, 1e-2f) << "distance " << c.distance;
        if (c.expectedSpeed > 0) {
            EXPECT_NEAR(v.Normalized().x, 1, 1e-4f) << "pushed straight away at " << c.distance;
        }
        world.DestroyImmediate(&rb.gameObject());
    }
}

TEST_F(ForceTests, ExplosionPushesFromBelowTheCentreWithTheUpwardsModifier) {
    // Body 2 m to the side; the push starts 1 m below the centre, so it points up and out.
    Rigidbody& rb = FreeBody(1, {2, 0, 0});
    rb.AddExplosionForce(100, {0, 0, 0}, 4, 1, ForceMode::Impulse);
    Vec3 v = rb.velocity();
    Vec3 dir = Vec3(2, 1, 0).Normalized();
    float expected = 100 * (1 - 2.0f / 4); // fall-off by the distance to the real centre
    EXPECT_NEAR(v.x, dir.x * expected, 1e-3f);
    EXPECT_NEAR(v.y, dir.y * expected, 1e-3f);
    EXPECT_NEAR(v.z, 0, 1e-4f);

    // Right at the centre it lifts straight up.
    Rigidbody& centre = FreeBody(1, {10, 0, 0});
    centre.AddExplosionForce(100, {10, 0, 0}, 4, 1, ForceMode::Impulse);
    EXPECT_NEAR(centre.velocity().y, 100, 1e-3f);
}

TEST_F(ForceTests, ExplosionAimsAtTheCentreOfMassOfAnOffsetCollider) {
    GameObject& o = world.CreateObject("Offset");
    auto& col = o.AddComponent<BoxCollider>();
    col.SetCenter({0, 0, 2});
    Rigidbody& rb = Body(o, 1, false);
    // The object and the explosion both sit at the origin, so aiming at the object's position
    // would give no direction. A velocity along +z shows that the push goes to the centre of mass.
    EXPECT_NEAR(rb.worldCenterOfMass().z, 2, 1e-4f);
    rb.AddExplosionForce(10, {0, 0, 0}, 0, 0, ForceMode::VelocityChange); // radius 0: no fall-off
    EXPECT_NEAR(rb.velocity().z, 10, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 0, 1e-4f);
}

TEST_F(ForceTests, KinematicAndInactiveBodiesIgnoreForces) {
    Rigidbody& rb = FreeBody(1);
    rb.SetIsKinematic(true);
    rb.AddForce({0, 10, 0}, ForceMode::Impulse);
    rb.AddExplosionForce(100, {0, -1, 0}, 5);
    Steps(1);
    EXPECT_EQ(rb.velocity(), Vec3());
    EXPECT_EQ(rb.gameObject().transform().position(), Vec3());

    Rigidbody& off = FreeBody(1, {5, 0, 0});
    off.gameObject().SetActive(false);
    // A push on an inactive object must be dropped, not stored: after reactivation a step still
    // leaves the body at rest.
    off.AddForce({0, 10, 0}, ForceMode::Impulse);
    off.gameObject().SetActive(true);
    Steps(1);
    EXPECT_EQ(off.velocity(), Vec3());
}

TEST_F(ForceTests, PushingASleepingBodyWakesIt) {
    Floor();
    GameObject& box = Box("Box", {0, 0.5f, 0});
    Rigidbody& rb = Body(box);
    // Four seconds for the box to settle on the floor's top at y = 0 and fall asleep.
    Steps(200);
    ASSERT_TRUE(rb.IsSleeping());
    rb.AddForce({0, 5, 0}, ForceMode::Impulse);
    EXPECT_FALSE(rb.IsSleeping());
    Steps(5);
    EXPECT_GT(box.transform().position().y, 0.7f);
}

TEST_F(ForceTests, DragSlowsABodyEachStep) {
    Rigidbody& rb = FreeBody(1);
    rb.SetDrag(5);
    rb.SetAngularDrag(5);
    rb.SetVelocity({10, 0, 0});
    rb.SetAngularVelocity({0, 2, 0});
    Steps(1);
    // Drag divides by (1 + drag * dt): 10 / 1.1 = 9.09. Multiplying by (1 - drag * dt) would give
    // 9.0, which the tolerance tells apart.
    EXPECT_NEAR(rb.velocity().x, 10 / (1 + 5 * kDt), 1e-3f);
    EXPECT_NEAR(rb.angularVelocity().y, 2 / (1 + 5 * kDt), 1e-3f);
    // Changed between steps, it holds from the next one, from none at all to some too.
    rb.SetDrag(0);
    rb.SetAngularDrag(0);
    float v = rb.velocity().x, w = rb.angularVelocity().y;
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, v, 1e-4f);
    EXPECT_NEAR(rb.angularVelocity().y, w, 1e-4f);
    rb.SetDrag(10);
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, v / (1 + 10 * kDt), 1e-3f);
}

TEST_F(ForceTests, CopiesOfATemplateKeepItsDragAndSpinCap) {
    GameObject& tpl = world.CreateTemplateObject("Drifter");
    tpl.AddComponent<SphereCollider>().SetRadius(0.5f);
    Rigidbody& settings = Body(tpl, 1, false);
    settings.SetDrag(5);
    settings.SetMaxAngularVelocity(2);
    GameObject* copy = world.Instantiate(tpl, Vec3(0, 5, 0), Quat::Identity());
    ASSERT_NE(copy, nullptr);
    Rigidbody& rb = *copy->GetComponent<Rigidbody>();
    // Only the copy is given speeds, so its drag and cap must have come from the template: one
    // step leaves 9.09 m/s and cuts the spin from 30 to 2 rad/s.
    rb.SetVelocity({10, 0, 0});
    rb.SetAngularVelocity({0, 30, 0});
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, 10 / (1 + 5 * kDt), 1e-3f);
    EXPECT_NEAR(rb.angularVelocity().Length(), 2, 1e-3f);
}

TEST_F(ForceTests, AngularVelocityIsCappedByMaxAngularVelocity) {
    Rigidbody& rb = FreeBody(1);
    rb.AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
    Steps(1);
    // No cap was set on this body, so this pins the default of 7 rad/s.
    EXPECT_NEAR(rb.angularVelocity().Length(), 7, 1e-3f);
    rb.SetMaxAngularVelocity(50);
    rb.AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_NEAR(rb.angularVelocity().Length(), 50, 1e-3f);
}

} // namespace
} // namespace engine::test
