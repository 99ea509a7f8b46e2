// The player's controls: the arsenal (equipping, cycling, store cards, gun power, the gun's
// animator), the controls flag with its delayed switch-on, and the aim that follows one finger.

#include "modes/ModesFixture.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace modestest {
namespace {

// Adds an arsenal to the shared fixture. The index in `guns` is the gun's number, the same one
// used for the store cards, the video buttons and the unlock keys.
class PlayerTest : public ModesTest {
protected:
    engine::GameObject* pivot = nullptr;
    std::vector<engine::GameObject*> guns;

    // The session in the guns mode and a player with all eight gun objects under the pivot, a
    // store-card marker and a rewarded-video button per gun.
    void BuildArsenal() {
        // Only the session is built, so the mode screen plays no part here and the guns mode has
        // to be set by hand. The lists must be filled before the closing Frame, which is the
        // player's first step.
        BuildSession();
        session->CurrentGameMode = GameMode::Guns;
        pivot = &Make("Pivot");
        player->Pivot = &pivot->transform();
        player->PivotStartpos = {0.4f, -0.3f, 1};
        for (int g = 0; g < kGunTypeCount; ++g) {
            guns.push_back(&Make("Gun" + std::to_string(g), pivot));
            player->Guns.emplace_back(guns.back());
            player->StoreBuyCards.emplace_back(&Make("Equipped" + std::to_string(g)).AddComponent<engine::Image>());
            player->AdGetButton.emplace_back(&Make("Video" + std::to_string(g)).AddComponent<engine::Image>());
        }
        Frame();
    }
    // Returns the lowest gun whose object is active, or -1 when none is. It doesn't notice a
    // second active gun.
    int Equipped() const {
        for (size_t g = 0; g < guns.size(); ++g)
            if (guns[g]->activeSelf()) return static_cast<int>(g);
        return -1;
    }
};

TEST_F(PlayerTest, NextGunCyclesThroughTheUnlockedGunsAndEndsAtThePistol) {
    BuildArsenal();
    // Guns 1 and 3 are unlocked through their keys. Gun 0 gets no key, yet the cycle still comes
    // back to it.
    Prefs::SetInt(keys::UnclockGun(1), 1);
    Prefs::SetInt(keys::UnclockGun(3), 1);
    struct Case {
        int from, to;
    };
    // Each case names a starting gun, then asks for the next with -1. From 1 the search passes
    // locked gun 2 and stops at 3; from 3, 4 or 5 nothing higher is unlocked, so it returns to 0.
    for (Case c : {Case{3, 0}, Case{0, 1}, Case{1, 3}, Case{4, 0}, Case{5, 0}, Case{2, 3}}) {
        player->NextGun(c.from);
        player->NextGun(-1);
        EXPECT_EQ(Equipped(), c.to) << "from " << c.from;
        EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), c.to) << "from " << c.from;
    }
    EXPECT_TRUE(player->IsGameOver) << "controls off while a gun is changed";
    // 33 frames, just past the half second, so the check doesn't depend on the exact frame in
    // which the delay ends.
    Run(0.55);
    EXPECT_FALSE(player->IsGameOver) << "back 0.5 s later";
}

TEST_F(PlayerTest, EquippingOutsideTheSpecialModesStopsAtTheBazooka) {
    BuildArsenal();
    // Gun 6 is asked for while SpecialGuns is off. The limit has to show in three places that must
    // agree: the active object, the stored number and the CurrentGun transform.
    player->CycleGun(6);
    EXPECT_EQ(Equipped(), 4);
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), 4);
    EXPECT_EQ(player->CurrentGun.get(), &guns[4]->transform());
    session->SpecialGuns = true;
    player->CycleGun(6);
    EXPECT_EQ(Equipped(), 6) << "the special modes reach every gun";
}

TEST_F(PlayerTest, EachGunBringsItsPowerAndItsAnimator) {
    BuildArsenal();
    session->SpecialGuns = true;
    auto& cannonAnimator = Make("CannonBarrel", guns[5]).AddComponent<engine::Animator>();
    // Switched off beforehand, so that the later enabled() check proves that equipping the cannon
    // turned it on.
    cannonAnimator.SetEnabled(false);
    auto& machineAnimator = guns[2]->AddComponent<engine::Animator>();
    // Indexed by gun number. Going through the guns in order also shows that the power is cleared
    // again: gun 4 must read 0 straight after gun 3 set it to 2.
    const int power[] = {0, 2, 3, 2, 0, 0, 0, 0};
    for (int g = 0; g < kGunTypeCount; ++g) {
        player->CycleGun(g);
        EXPECT_EQ(PlayerController::GunPowerToHit, power[g]) << "gun " << g;
    }
    player->CycleGun(2);
    EXPECT_EQ(player->gunAnimator.get(), &machineAnimator);
    player->CycleGun(5);
    EXPECT_EQ(player->gunAnimator.get(), &cannonAnimator) << "the cannon's is on its first child";
    EXPECT_TRUE(cannonAnimator.enabled());
    EXPECT_TRUE(log->Contains("Got Gun Animator"));
    // Gun 0 has no animator, so the pointer left by the cannon has to be cleared, not kept.
    player->CycleGun(0);
    EXPECT_EQ(player->gunAnimator.get(), nullptr);
    EXPECT_TRUE(log->Contains("Animator Not Found"));
}

TEST_F(PlayerTest, StoreCardsMarkTheEquippedGunAndDropUnlockedGunsVideoButtons) {
    BuildArsenal();
    Prefs::SetInt(keys::UnclockGun(2), 1);
    // Tried in both ways: first as another gun's entry while gun 2 is equipped, then as the entry
    // of the equipped gun itself, when CycleGun(1) runs below.
    player->StoreBuyCards[1] = nullptr; // an empty entry is skipped
    player->CycleGun(2);
    for (int g = 0; g < kGunTypeCount; ++g) {
        if (g != 1) {
            EXPECT_EQ(player->StoreBuyCards[g]->gameObject().activeSelf(), g == 2) << g;
        }
        // The video button depends on the unlock key, not on what is equipped. Only gun 2 has its
        // key set, so the other seven buttons stay, gun 0's among them.
        EXPECT_EQ(player->AdGetButton[g]->gameObject().activeSelf(), g != 2) << g;
    }
    player->CycleGun(1);
    EXPECT_EQ(Equipped(), 1);
}

TEST_F(PlayerTest, ControlsAskedOnThenOffWithinTheDelayEndUpOn) {
    BuildArsenal();
    player->IsGameOver = true;
    player->EnableControls(true);
    Run(0.05);
    // Comes three frames after the request to switch on, before that delay has run out. Switching
    // off acts at once but doesn't cancel the pending start, so the controls are on again by 0.2
    // s.
    player->EnableControls(false);
    EXPECT_TRUE(player->IsGameOver) << "off at once";
    Run(0.15);
    EXPECT_FALSE(player->IsGameOver) << "the delayed start still runs";
}

TEST_F(PlayerTest, TheAimFollowsExactlyOneFinger) {
    // The shared fixture registers no physics or render types, and this test needs both: a camera
    // to turn the touch into a ray and a collider for the ray to meet.
    engine::RegisterPhysicsTypes();
    engine::RegisterRenderTypes();
    world->System<engine::PhysicsSystem>();
    world->System<engine::RenderSystem>();
    auto& input = world->System<engine::InputSystem>();
    auto& camera = Make("Camera");
    // The object called "Main Camera" in BuildSession has neither this tag nor a Camera component,
    // so this is the only real camera in the scene.
    camera.tag = "MainCamera";
    camera.AddComponent<engine::Camera>();
    auto& wall = Make("Wall");
    // Centred at z = 6 and 0.2 deep, so the near face lies at 5.9, the depth expected of the hit
    // point further down.
    wall.transform().SetPosition({0, 0, 6});
    wall.AddComponent<engine::BoxCollider>().SetSize({4, 4, 0.2f});
    BuildArsenal();
    auto& hints = Make("GamePlayButtons");
    session->GamePlayButtons = &hints;
    player->pointer_2D = &Make("Pointer").AddComponent<engine::RectTransform>();
    player->IsGameOver = false;

    // Taken after the arsenal's first frame, so that any turn the start itself gives the pivot is
    // not mistaken for aiming.
    const engine::Quat rest = pivot->transform().rotation();
    input.Press(270, 480, 0);
    input.Press(300, 500, 1);
    Frame();
    EXPECT_EQ(pivot->transform().rotation(), rest) << "two fingers: no aim";
    EXPECT_TRUE(hints.activeSelf());

    input.Release(1);
    Frame(); // the lifted finger still counts in the frame it ends
    input.Move(300, 520, 0);
    Frame();
    EXPECT_EQ(player->pointer_2D->transform().position(), (engine::Vec3{300, 520, 0}));
    // Both vectors have length one, so a dot product of 1 means that the pivot points straight at
    // the hit.
    const engine::Vec3 toHit = (player->mouseWorldPosition() - pivot->transform().position()).Normalized();
    EXPECT_NEAR(engine::Vec3::Dot(pivot->transform().forward(), toHit), 1.0f, 1e-4f);
    EXPECT_NEAR(player->mouseWorldPosition().z, 5.9f, 1e-3f);
    EXPECT_FALSE(hints.activeSelf()) << "the first aimed touch hides the hints";

    const engine::Quat aimed = pivot->transform().rotation();
    // The marker still follows the finger, but with no hit there is no new target, so the pivot
    // keeps its last aim.
    input.Move(5, 955, 0); // above the wall: the ray meets nothing
    Frame();
    EXPECT_EQ(player->pointer_2D->transform().position(), (engine::Vec3{5, 955, 0}));
    EXPECT_EQ(pivot->transform().rotation(), aimed);
}

} // namespace
} // namespace modestest
