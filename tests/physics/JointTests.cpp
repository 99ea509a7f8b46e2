// Configurable joints: limits hold under gravity, drives reach their target, projection pulls
// separated joints back, and jointed objects survive copies and destruction.

#include "physics/PhysicsFixture.hpp"

#include <cmath>

namespace engine::test {
namespace {

// Builds jointed bodies, steps the world and checks the joint in two ways: by the angles it
// reports and by how far its two anchor points have drifted apart. Pendulum makes the usual pair,
// a kinematic block with an arm hanging off it, and the tests then add limits, drives or
// projection before stepping. AnchorError measures the drift from the transforms, independently of
// what the joint says about itself. Tests that loop over cases leave their rigs in the world and
// move the next one 5 m along z, so that rigs don't touch.
class JointTests : public PhysicsTest {
protected:
    // A kinematic anchor block at the origin and an arm 1 m to the side (`side` = +1 or -1),
    // jointed at the anchor's centre. Gravity swings the arm down about world Z.
    struct Rig {
        GameObject* anchor;
        GameObject* arm;
        ConfigurableJoint* joint;
    };
    // The arm's centre is 1 m from the block and its anchor 1 m back along its own x, so the joint
    // pivots at the block's centre. At 1.6 m long the arm begins 0.2 m from that pivot, clear of
    // the block, which reaches only 0.1 m. The connected anchor isn't set here; AnchorError relies
    // on it matching the arm's anchor.
    Rig Pendulum(float side, Vec3 offset = {}) {
        GameObject& anchor = Box("Anchor", offset + Vec3(0, 3, 0), {0.2f, 0.2f, 0.2f});
        Body(anchor).SetIsKinematic(true);
        GameObject& arm = Box("Arm", offset + Vec3(side, 3, 0), {1.6f, 0.2f, 0.2f});
        Body(arm, 1);
        auto& j = arm.AddComponent<ConfigurableJoint>();
        j.SetAnchor({-side, 0, 0});
        j.SetLinearMotion(ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked);
        j.SetConnectedBody(anchor.GetComponent<Rigidbody>());
        return {&anchor, &arm, &j};
    }

    // Takes both anchors to world space, where they coincide while the linear axes hold. The joint
    // must still have a connected body, as it is dereferenced without a check.
    static float AnchorError(const ConfigurableJoint& j) {
        Vec3 mine = j.transform().TransformPoint(j.anchor());
        Vec3 theirs = j.connectedBody()->transform().TransformPoint(j.connectedAnchor());
        return Vec3::Distance(mine, theirs);
    }
};

TEST_F(JointTests, AngularLimitsHoldAgainstGravity) {
    // Joint X along world Z, so the swing is the joint's X angle: down from +X is negative.
    struct Case {
        float side;
        float low, high;
        float restsAt;
    };
    // An arm on +X swings down to its low limit and one on -X to its high limit: side -1 with
    // -20..45 comes to rest at 45. The third case shows that the stop follows the limit, not a
    // fixed angle.
    const Case cases[] = {{1, -20, 45, -20}, {-1, -20, 45, 45}, {1, -60, 10, -60}};
    float z = 0;
    for (const Case& c : cases) {
        Rig r = Pendulum(c.side, {0, 0, z});
        z += 5;
        r.joint->SetAxis({0, 0, 1});
        r.joint->SetAngularMotion(ConfigurableJointMotion::Limited, ConfigurableJointMotion::Locked,
                                  ConfigurableJointMotion::Locked);
        r.joint->SetAngularXLimits(c.low, c.high);
        float worst = 0;
        for (int i = 0; i < 150; ++i) {
            Steps(1);
            float angle = r.joint->currentAngles().x;
            // Checked after every step, so a brief overshoot counts even if the arm settles
            // correctly later. Inside the limits both differences are negative and `worst` stays
            // as it was; at -22 with a low limit of -20 it becomes 2.
            worst = std::max({worst, angle - c.high, c.low - angle});
            ASSERT_LT(AnchorError(*r.joint), 0.05f) << "side " << c.side;
        }
        EXPECT_LT(worst, 3.0f) << "side " << c.side << " overshoot (degrees)";
        EXPECT_NEAR(r.joint->currentAngles().x, c.restsAt, 2.0f) << "side " << c.side;
        // The arm's own pose agrees: its long axis turned by the rest angle about Z.
        Vec3 along = r.arm->transform().right() * c.side;
        // Mirrors the -X arm so that one formula serves both sides. For side -1 at 45 degrees
        // `along` is about (-0.71, -0.71); flipping x makes atan2 give -45, and the last factor
        // turns that into 45.
        float measured = std::atan2(along.y, along.x * c.side) * Mathf::Rad2Deg * c.side;
        EXPECT_NEAR(measured, c.restsAt, 2.5f) << "side " << c.side;
    }
}

TEST_F(JointTests, LockedAxesKeepTwoFallingBodiesTogether) {
    Floor();
    GameObject& upper = Box("Upper", {0, 3, 0}, {0.3f, 1, 0.3f});
    Body(upper);
    GameObject& lower = Box("Lower", {0, 2, 0}, {0.3f, 1, 0.3f});
    Body(lower);
    auto& j = lower.AddComponent<ConfigurableJoint>();
    j.SetConnectedBody(upper.GetComponent<Rigidbody>());
    // The lower box's top, at y = 2.5, is also the underside of the upper one, so the joint starts
    // with its anchors together.
    j.SetAnchor({0, 0.5f, 0});
    j.SetLinearMotion(ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked);
    j.SetAngularMotion(ConfigurableJointMotion::Limited, ConfigurableJointMotion::Limited, ConfigurableJointMotion::Limited);
    j.SetAngularXLimits(-30, 30);
    j.SetAngularYLimit(30);
    j.SetAngularZLimit(30);
    ASSERT_TRUE(j.isActive());
    for (int i = 0; i < 200; ++i) {
        Steps(1);
        ASSERT_LT(AnchorError(j), 0.05f);
        Vec3 a = j.currentAngles();
        // The limits are 30 degrees; the extra 3 allow for solver overshoot on impact.
        ASSERT_LT(std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}), 33.0f);
    }
    EXPECT_LT(upper.transform().position().y, 1.5f); // they did fall, and together
}

TEST_F(JointTests, DriveTurnsTheJointTowardItsTargetRotation) {
    struct Case {
        RotationDriveMode mode;
        Vec3 targetEuler;
    };
    const Case cases[] = {{RotationDriveMode::Slerp, {0, 0, 30}},
                          {RotationDriveMode::XYAndZ, {-25, 0, 0}},
                          {RotationDriveMode::XYAndZ, {0, 20, 0}}};
    float z = 0;
    for (const Case& c : cases) {
        Rig r = Pendulum(1, {0, 0, z});
        z += 5;
        // Without gravity the spring has no load to carry, so the arm can settle on the target
        // itself and not a few degrees below it.
        r.arm->GetComponent<Rigidbody>()->SetUseGravity(false);
        JointDrive d{200, 20, FLT_MAX};
        r.joint->SetRotationDriveMode(c.mode);
        // All three drives get the same values, so the mode alone decides which are used. Each
        // target turns about a single axis, which lets its Euler angles be compared directly with
        // the joint's.
        r.joint->SetSlerpDrive(d);
        r.joint->SetAngularXDrive(d);
        r.joint->SetAngularYZDrive(d);
        r.joint->SetTargetRotation(Quat::Euler(c.targetEuler));
        Steps(150);
        Vec3 a = r.joint->currentAngles();
        EXPECT_NEAR(a.x, c.targetEuler.x, 1.5f) << EnumName(c.mode);
        EXPECT_NEAR(a.y, c.targetEuler.y, 1.5f) << EnumName(c.mode);
        EXPECT_NEAR(a.z, c.targetEuler.z, 1.5f) << EnumName(c.mode);
    }
}

TEST_F(JointTests, MotorTurnsTheJointAtItsTargetAngularVelocity) {
    Rig r = Pendulum(1);
    r.arm->GetComponent<Rigidbody>()->SetUseGravity(false);
    r.joint->SetAngularMotion(ConfigurableJointMotion::Free, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked);
    // Spring and damper are both zero, so nothing pulls toward an angle; the joint must still run
    // at the target velocity set below.
    r.joint->SetAngularXDrive({0, 0, 1000});
    r.joint->SetTargetAngularVelocity({2, 0, 0}); // rad/s about the joint's X
    // Gives the motor time to reach its speed; the turn is then measured from here. Ten steps at 2
    // rad/s make 0.4 rad, or about 22.9 degrees.
    Steps(10);
    float a0 = r.joint->currentAngles().x;
    Steps(10);
    float turned = r.joint->currentAngles().x - a0;
    EXPECT_NEAR(turned, 2 * 10 * kDt * Mathf::Rad2Deg, 1.5f);
}

TEST_F(JointTests, ProjectionPullsASeparatedJointBackWithinTheDistance) {
    struct Case {
        JointProjectionMode mode;
        bool withinDistance;
    };
    const Case cases[] = {{JointProjectionMode::PositionAndRotation, true}, {JointProjectionMode::None, false}};
    float z = 0;
    for (const Case& c : cases) {
        Rig r = Pendulum(1, {0, 0, z});
        z += 5;
        r.joint->SetProjectionMode(c.mode);
        r.joint->SetProjectionDistance(0.1f);
        // 180 degrees keeps the angle from triggering projection, which leaves the distance as the
        // only cause.
        r.joint->SetProjectionAngle(180);
        Steps(1);
        // Something drags the arm far off (as a grab does).
        r.arm->transform().SetPosition(r.arm->transform().position() + Vec3(2, 1, 0));
        Steps(1);
        // Compares two truth values, so the None case must fail to close the gap: it shows that
        // the solver alone can't undo a shift of over 2 m in one step.
        EXPECT_EQ(AnchorError(*r.joint) <= 0.1f + 1e-3f, c.withinDistance) << EnumName(c.mode);
    }
}

TEST_F(JointTests, RotationProjectionTurnsABodyBackInsideItsLimits) {
    struct Case {
        ConfigurableJointMotion x;
        float turn;      // degrees about the joint's X (world Z)
        float expectedX; // where projection leaves it
    };
    // Projection turns the arm to the nearest allowed angle: -90 goes to -20 and 80 to 45, while
    // 30 is already inside and stays. A locked axis goes to 0 even though limits are set on it
    // too.
    const Case cases[] = {{ConfigurableJointMotion::Locked, -90, 0},
                          {ConfigurableJointMotion::Limited, -90, -20},
                          {ConfigurableJointMotion::Limited, 80, 45},
                          {ConfigurableJointMotion::Limited, 30, 30}};
    float z = 0;
    for (const Case& c : cases) {
        Rig r = Pendulum(1, {0, 0, z});
        z += 5;
        r.arm->GetComponent<Rigidbody>()->SetUseGravity(false);
        r.joint->SetAxis({0, 0, 1});
        r.joint->SetAngularMotion(c.x, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked);
        r.joint->SetAngularXLimits(-20, 45);
        r.joint->SetProjectionMode(JointProjectionMode::PositionAndRotation);
        r.joint->SetProjectionAngle(5);
        Steps(1);
        // Turning about the block's centre moves the arm along with its rotation, so the anchors
        // still meet and only the angle is wrong.
        r.arm->transform().RotateAround(r.anchor->transform().position(), Vec3::Forward(), c.turn);
        Steps(1);
        Vec3 a = r.joint->currentAngles();
        // The body may be left up to the projection angle of 5 degrees off; the other 0.5 is
        // slack.
        EXPECT_NEAR(a.x, c.expectedX, 5.5f) << "turn " << c.turn;
        EXPECT_LT(std::max(std::fabs(a.y), std::fabs(a.z)), 1.0f) << "turn " << c.turn;
        EXPECT_LT(AnchorError(*r.joint), 0.1f) << "turn " << c.turn;
    }
}

TEST_F(JointTests, JointWaitsForItsBodiesAndLetsGoWhenTheConnectedBodyIsDestroyed) {
    Rig r = Pendulum(1);
    EXPECT_TRUE(r.joint->isActive());
    EXPECT_EQ(physics().jointCount(), 1);
    r.anchor->SetActive(false);
    EXPECT_FALSE(r.joint->isActive());
    r.anchor->SetActive(true);
    EXPECT_TRUE(r.joint->isActive());

    // `r.anchor` dangles from here on; the arm and its joint live on and are all that is used
    // below.
    world.DestroyImmediate(r.anchor);
    EXPECT_FALSE(r.joint->isActive());
    float y = r.arm->transform().position().y;
    Steps(25);
    EXPECT_LT(r.arm->transform().position().y, y - 0.5f); // falls freely
}

TEST_F(JointTests, InstantiateCopiesJointsWithReferencesIntoTheCopy) {
    GameObject& tpl = world.CreateTemplateObject("Limb");
    tpl.AddComponent<BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    Body(tpl).SetIsKinematic(true);
    GameObject& child = world.CreateTemplateObject("Arm", &tpl.transform());
    child.transform().SetLocalPosition({1, 0, 0});
    child.AddComponent<BoxCollider>().SetSize({1.6f, 0.2f, 0.2f});
    Body(child, 3);
    auto& j = child.AddComponent<ConfigurableJoint>();
    j.SetAnchor({-1, 0, 0});
    j.SetConnectedBody(tpl.GetComponent<Rigidbody>());
    j.SetLinearMotion(ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked);
    j.SetProjectionMode(JointProjectionMode::PositionAndRotation);

    GameObject* copy = world.Instantiate(tpl, Vec3(0, 5, 0), Quat::Identity());
    ASSERT_NE(copy, nullptr);
    GameObject& arm = copy->transform().GetChild(0)->gameObject();
    auto* cj = arm.GetComponent<ConfigurableJoint>();
    ASSERT_NE(cj, nullptr);
    // The reference must point at the copy's own body. Left on the template's, the limb would hang
    // on an object that takes no part in the simulation.
    EXPECT_EQ(cj->connectedBody(), copy->GetComponent<Rigidbody>());
    EXPECT_EQ(cj->projectionMode(), JointProjectionMode::PositionAndRotation);
    EXPECT_EQ(arm.GetComponent<Rigidbody>()->mass(), 3);
    EXPECT_TRUE(copy->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(arm.GetComponent<BoxCollider>()->size(), Vec3(1.6f, 0.2f, 0.2f));
    EXPECT_TRUE(cj->isActive());
    Steps(50);
    EXPECT_LT(AnchorError(*cj), 0.05f);
    EXPECT_FALSE(j.isActive()); // the template itself never simulates
}

TEST_F(JointTests, ContentFillsDrivesAndMotionsByName) {
    const TypeInfo* type = TypeRegistry::Global().Find("ConfigurableJoint");
    ASSERT_NE(type, nullptr);
    GameObject& o = world.CreateTemplateObject("J");
    auto& j = o.AddComponent<ConfigurableJoint>();
    FieldReadContext ctx;
    ASSERT_TRUE(type->FindField("slerpDrive")->read(j, nlohmann::json{{"positionSpring", 120}, {"positionDamper", 4}}, ctx));
    // The JSON gives no third value, so it stays at FLT_MAX.
    EXPECT_EQ(j.slerpDrive(), (JointDrive{120, 4, FLT_MAX}));
    ASSERT_TRUE(type->FindField("angularXMotion")->read(j, "Limited", ctx));
    EXPECT_EQ(j.angularXMotion(), ConfigurableJointMotion::Limited);
    // A negative spring and a key that isn't known are both refused, and the error text has to say
    // which problem it was.
    EXPECT_FALSE(type->FindField("slerpDrive")->read(j, nlohmann::json{{"positionSpring", -1}}, ctx));
    EXPECT_NE(ctx.error.find("positionSpring"), std::string::npos);
    EXPECT_FALSE(type->FindField("slerpDrive")->read(j, nlohmann::json{{"spring", 1}}, ctx));
    EXPECT_NE(ctx.error.find("unknown"), std::string::npos);

    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"})
        EXPECT_NE(TypeRegistry::Global().Find(name), nullptr) << name;
    EXPECT_NE(TypeRegistry::Global().Find("BoxCollider")->FindField("isTrigger"), nullptr);
}

} // namespace
} // namespace engine::test
