// The bot's cannon against a ragdoll behind a low wall: a ball is heavy and falls on its way, so
// a part whose straight line just clears the wall is out of its reach. The bot aims where the
// falling ball still clears the wall, and no ball it fires meets the wall.

#include "weapons/GunFixture.hpp"

#include "game/bot/BotHand.hpp"
#include "game/bot/GunPlayStyle.hpp"
#include "platform/core/Random.hpp"
#include "platform/physics/Collision.hpp"

#include <set>

namespace guntest {
namespace {

// The balls that touched the object it is on, coming from the cannon's side (a ball that fell off
// the ragdoll and rolls back against the wall's far side is not one the wall stopped).
class BallsMet : public Component {
public:
    std::set<GameObject*> balls;
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject && c.gameObject->name == "HeavyBall(Clone)" && c.gameObject->transform().position().z < transform().position().z)
            balls.insert(c.gameObject);
    }
};

TEST_F(GunTest, TheBotsCannonBallsFallOverALowWallOntoTheRagdollNeverIntoIt) {
    // A slow ball (20 m/s, with gravity) and the cannon turned to the aim like the game's pivot.
    GameObject& ball = world.CreateTemplateObject("HeavyBall");
    ball.AddComponent<Rigidbody>().SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    ball.AddComponent<SphereCollider>().SetRadius(0.2f);
    cannon->projectilePrefab = &ball;
    cannon->fireForce = 1000;
    player->Pivot = &cannon->transform();
    player->pointer_2D = crosshair->gameObject().GetComponent<RectTransform>(); // so the aim counts as moved

    characterscript* target = AddRagdoll({0, 0, 2}, "Ragdoll1");
    ASSERT_NE(target, nullptr);
    // 0.7 m high, 2 m in front of it: the camera sees the whole body over it, and the straight
    // line from the muzzle clears it for the hips, the hands and the chest, where a falling ball
    // meets it.
    GameObject& wall = world.CreateObject("Wall");
    wall.transform().SetPosition({0, 0.35f, 0});
    wall.AddComponent<BoxCollider>().SetSize({4, 0.7f, 0.2f});
    auto& wallMet = wall.AddComponent<BallsMet>();
    auto& ragdollMet = target->gameObject().AddComponent<BallsMet>();
    std::vector<BallsMet*> partsMet;
    for (const auto& body : target->Ragdoll_Rb)
        if (body) partsMet.push_back(&body->gameObject().AddComponent<BallsMet>());
    Select(GunType::Cannon);

    bot::BotHand hand(world);
    Random random(7);
    bot::BotContext ctx{world, hand, random};
    bot::GunPlayStyle style;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        hand.Advance();
        if (!hand.busy()) style.Play(ctx);
        Frame();
    }
    std::set<GameObject*> landed = ragdollMet.balls;
    for (BallsMet* part : partsMet) landed.insert(part->balls.begin(), part->balls.end());
    ASSERT_GE(style.shots(), 4);
    EXPECT_GE(Copies("HeavyBall").size(), 4u);
    EXPECT_TRUE(wallMet.balls.empty()) << wallMet.balls.size() << " balls met the wall";
    EXPECT_GE(landed.size(), 4u) << "the balls land on the ragdoll";
}

} // namespace
} // namespace guntest
