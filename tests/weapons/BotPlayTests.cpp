// The bot plays every weapon but the kick and the punch in the shipped game, through the input
// feed: a returning player with the mode unlocked and chosen stays in it (a gun mode with its
// gun), wins levels and kills with the mode's own weapon (never the kick's).

#include "game/attacks/Bullet.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "support/BotGame.hpp"

#include <algorithm>
#include <limits>
#include <vector>
#include <string>

namespace weapontest {
namespace {

struct ModeCase {
    const char* name;      // the test's name
    int card;              // the mode card's position
    const char* key;       // its stored unlock key
    game::GameMode mode;   // what the session runs
    int firstGun, lastGun; // a gun mode: the stored gun stays in this range
    const char* line;      // a line only this weapon writes when it is used or kills
    double seconds;        // of play
};

class BotPlaysWeapon : public teststage::BotGame<::testing::TestWithParam<ModeCase>> {};

TEST_P(BotPlaysWeapon, StaysInTheModeWinsLevelsAndKillsWithItsWeapon) {
    const ModeCase& mc = GetParam();
    Start({{"FirstUse", 1}, {mc.key, 1}, {std::string(mc.key) + "C", 1}, {"SelectedMode", mc.card}}, 7);
    Play(mc.seconds);
    auto* session = game::GamePlayManager::Instance.get();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->CurrentGameMode, mc.mode);
    EXPECT_EQ(app->store().GetInt("SelectedMode"), mc.card);
    if (mc.mode == game::GameMode::Guns) {
        const int gun = app->store().GetInt("CurrentGun");
        EXPECT_GE(gun, mc.firstGun);
        EXPECT_LE(gun, mc.lastGun);
    }
    EXPECT_GE(app->store().GetInt("LevelNum"), 1) << "at least one level won";
    EXPECT_GE(app->store().GetInt("KilledRagdolls"), 1);
    EXPECT_TRUE(log->Contains(mc.line));
    EXPECT_FALSE(log->Contains("Successfully Hitted The Targeted Enemy")) << "no kick";
}

using game::GameMode;
INSTANTIATE_TEST_SUITE_P(
    Modes, BotPlaysWeapon,
    ::testing::Values(ModeCase{"Guns", 1, "GunsMode", GameMode::Guns, 0, 4, "with the Pistol", 30},
                      ModeCase{"Cannon", 5, "Cannon", GameMode::Guns, 5, 5, "autoplay: aims the Cannon", 30},
                      ModeCase{"Electric", 6, "Electric Gun", GameMode::Guns, 6, 6, "with the electric gun", 30},
                      ModeCase{"Flame", 7, "Flame Thrower", GameMode::Guns, 7, 7, "autoplay: aims the Fire", 30},
                      ModeCase{"Web", 2, "Web Shooter", GameMode::Webing, 0, 0, "Applying webbing force.", 25},
                      ModeCase{"Hunter", 8, "Hunter", GameMode::Hunter, 0, 0, "Grabbing Object Condition met", 25},
                      ModeCase{"Knife", 9, "Knife", GameMode::Knife, 0, 0, "autoplay: throws a knife", 25},
                      ModeCase{"Shuriken", 10, "Shuriken", GameMode::shuriken, 0, 0, "autoplay: throws a shuriken", 25}),
    [](const auto& p) { return std::string(p.param.name); });

// The bazooka's rockets are slow (about 2 s across a level): every one the bot fires ends on a
// ragdoll (its blast kills the ragdolls around it), none flies on past a body an earlier rocket
// blew away to come down on the floor behind.
class BotShootsRockets : public teststage::BotGame<> {
protected:
    // The distance from `at` to the nearest body part of any ragdoll of the scene, living or dead.
    float NearestRagdoll(engine::Vec3 at) {
        float nearest = std::numeric_limits<float>::infinity();
        for (game::characterscript* c : app->world().FindObjectsOfType<game::characterscript>())
            for (const auto& body : c->Ragdoll_Rb)
                if (body) nearest = std::min(nearest, engine::Vec3::Distance(at, body->transform().position()));
        return nearest;
    }
};

TEST_F(BotShootsRockets, EveryRocketEndsOnARagdoll) {
    Start({{"FirstUse", 1}, {"GunsMode", 1}, {"GunsModeC", 1}, {"SelectedMode", 1}, {"UnclockGun4", 1}, {"CurrentGun", 4}}, 7);
    struct Rocket {
        engine::Ref<game::Bullet> bullet;
        float nearest; // its distance to a ragdoll in the last frame it was there
    };
    std::vector<Rocket> rockets;
    int ended = 0;
    for (int frame = 0; frame < 25 * 60; ++frame) {
        Play(1.0 / 60);
        std::erase_if(rockets, [&](const Rocket& r) {
            if (r.bullet) return false;
            ++ended;
            EXPECT_LT(r.nearest, 1.5f) << "rocket " << ended << " ended that far from every ragdoll";
            return true;
        });
        for (game::Bullet* b : app->world().FindObjectsOfType<game::Bullet>()) {
            if (!b->isRocket || b->isKnife) continue;
            auto seen = std::find_if(rockets.begin(), rockets.end(), [&](const Rocket& r) { return r.bullet.get() == b; });
            if (seen == rockets.end()) seen = rockets.insert(rockets.end(), Rocket{engine::Ref<game::Bullet>(b), 0});
            seen->nearest = NearestRagdoll(b->transform().position());
        }
    }
    EXPECT_GE(ended, 4) << "the bot shot the bazooka";
    EXPECT_GE(app->store().GetInt("LevelNum"), 3);
}

} // namespace
} // namespace weapontest
