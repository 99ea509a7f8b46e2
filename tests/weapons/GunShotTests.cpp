// The regular guns' input: the pump's spread, the rifle's burst, the bazooka's rockets, the
// machine gun's press, run and stops, and the overlap test of the crosshair and the next-gun
// button.

#include "weapons/GunFixture.hpp"

#include "platform/math/Mathf.hpp"

#include <algorithm>
#include <cmath>

namespace guntest {
namespace {

constexpr Vec2 kAim{270, 600}; // a point on the scene, clear of the HUD

// The rotation of a pellet as an offset from the spawn point's: its yaw about the world
// vertical and its pitch about the world X axis, in degrees.
struct Spread {
    float yaw, pitch;
};
Spread OffsetOf(Quat pellet, Quat spawn) {
    const Quat q = pellet * spawn.Inverse();
    const Vec3 f = q * Vec3{0, 0, 1};
    return {std::atan2(f.x, f.z) * Mathf::Rad2Deg, -std::asin(std::clamp(f.y, -1.0f, 1.0f)) * Mathf::Rad2Deg};
}

TEST_F(GunTest, APumpReleaseFiresFivePelletsNarrowSidewaysAndWideUpAndDown) {
    Select(GunType::Pump);
    // The spawn point turned a little, as the pivot follows the aim: the spread stays about the
    // world's axes after that turn.
    spawn->SetRotation(Quat::Euler(4, -12, 0));
    TapAt(kAim);

    const std::vector<GameObject*> pellets = Copies("PumpPellet");
    ASSERT_EQ(pellets.size(), 5u);
    struct Case {
        float yaw, pitch;
    };
    const Case expected[] = {{0, 0}, {0.6f, 0}, {-0.6f, 0}, {0, -10}, {0, 10}};
    for (size_t i = 0; i < pellets.size(); ++i) {
        SCOPED_TRACE(i);
        const Quat rotation = pellets[i]->transform().rotation();
        const Spread s = OffsetOf(rotation, spawn->rotation());
        EXPECT_NEAR(s.yaw, expected[i].yaw, 0.01f);
        EXPECT_NEAR(s.pitch, expected[i].pitch, 0.01f);
        EXPECT_LT(Vec3::Distance(pellets[i]->transform().position(), spawn->position()), 1e-4f);
        const Vec3 v = pellets[i]->GetComponent<Rigidbody>()->velocity();
        EXPECT_LT(Vec3::Distance(v, rotation * Vec3{0, 0, 12}), 1e-3f);
    }
    EXPECT_TRUE(muzzles[0]->activeSelf());
    EXPECT_EQ(shooting->playCount(), 1) << "one pump sound for the five";
    EXPECT_TRUE(gunAnimator->enabled()) << "the gun kicks";
}

// The five pellets leave from one point, their spheres overlapping: they must not push each other
// off their lines (nor stop one another), so each flies on along its own spread.
TEST_F(GunTest, APumpsPelletsFlyOnAlongTheirSpreadUnhinderedByEachOther) {
    Select(GunType::Pump);
    TapAt(kAim);
    const std::vector<GameObject*> pellets = Copies("PumpPellet");
    ASSERT_EQ(pellets.size(), 5u);
    std::vector<Vec3> lines;
    for (GameObject* p : pellets) lines.push_back(p->transform().rotation() * Vec3{0, 0, 12});
    Run(0.25);
    for (size_t i = 0; i < pellets.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec3 v = pellets[i]->GetComponent<Rigidbody>()->velocity();
        EXPECT_LT(Vec3::Distance(v, lines[i]), 1e-2f) << "knocked off its line";
        const Vec3 travelled = pellets[i]->transform().position() - spawn->position();
        EXPECT_GT(Vec3::Dot(travelled, lines[i].Normalized()), 2.5f) << "held back";
    }
}

TEST_F(GunTest, APistolReleaseFiresOneBulletAlongTheSpawnPointAndAPressAloneNothing) {
    Select(GunType::Pistol);
    input().Press(kAim.x, kAim.y);
    Run(0.5);
    EXPECT_TRUE(Copies("PistolBullet").empty());
    input().Release(kAim.x, kAim.y);
    Frame();
    ASSERT_EQ(Copies("PistolBullet").size(), 1u);
    EXPECT_EQ(gun->currentBullet.get(), gun->_bulletPrefab.get());
    EXPECT_EQ(shooting->playCount(), 1);
}

TEST_F(GunTest, ARifleReleaseFiresThreeBullets50msApartAndASecondReleaseDuringTheBurstNothing) {
    Select(GunType::AKm);
    constexpr double dt = 1.0 / 200;
    input().Press(kAim.x, kAim.y);
    Frame(dt);
    input().Release(kAim.x, kAim.y);
    std::vector<double> times;
    size_t seen = 0;
    for (double t = 0; t < 0.4; t += dt) {
        Frame(dt);
        if (t > 0.02 && t < 0.025) input().Press(kAim.x, kAim.y); // a second tap during the burst
        if (t > 0.03 && t < 0.035) input().Release(kAim.x, kAim.y);
        for (; seen < Copies("RifleBullet").size(); ++seen) times.push_back(t);
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], 0.05, dt + 1e-9);
    EXPECT_NEAR(times[2] - times[1], 0.05, dt + 1e-9);
    EXPECT_EQ(akm->playCount(), 3);
    EXPECT_FALSE(gun->isCounting);

    TapAt(kAim); // after the burst: a new one
    Run(0.3);
    EXPECT_EQ(Copies("RifleBullet").size(), 6u);
}

TEST_F(GunTest, TwoBazookaReleasesInQuickSuccessionFireTwoRockets) {
    Select(GunType::Bazooka);
    TapAt(kAim);
    TapAt(kAim);
    EXPECT_EQ(Copies("Rocket").size(), 2u);
    EXPECT_EQ(bazooka->playCount(), 2);
    EXPECT_TRUE(muzzles[3]->activeSelf());
}

TEST_F(GunTest, AMachineGunPressBeforeTheAimMovedOnlyArmsIt) {
    struct Case {
        const char* name;
        bool movedNextFrame;
        size_t bulletsAfterHalfASecond;
    };
    for (const Case& c : {Case{"moved by the next frame", true, 3}, Case{"not moved by the next frame", false, 0}}) {
        SCOPED_TRACE(c.name);
        Select(GunType::MachineGun);
        gun->ResetData();
        Frame();
        const size_t before = Copies("MachineGunBullet").size();
        input().Press(kAim.x, kAim.y);
        Frame();
        EXPECT_TRUE(gun->isPressed) << "armed";
        EXPECT_FALSE(gun->machineGunFire);
        EXPECT_FALSE(gun->reset) << "the press clears the reset";
        gun->IsCurserMoved = c.movedNextFrame; // as the player controller reports it
        Frame();
        EXPECT_EQ(gun->machineGunFire, c.movedNextFrame);
        EXPECT_EQ(log->Contains("Auto Calling"), c.movedNextFrame);
        // A move after the press was dropped starts nothing: a new press is needed.
        gun->IsCurserMoved = true;
        Run(0.45);
        EXPECT_EQ(Copies("MachineGunBullet").size() - before, c.bulletsAfterHalfASecond);
        input().Release(kAim.x, kAim.y);
        Run(0.5);
        log->Clear();
    }
}

TEST_F(GunTest, ReleasingTheMachineGunStopsTheSoundAtOnceAndTheFiringWithinOneStep) {
    Select(GunType::MachineGun);
    gun->IsCurserMoved = true;
    input().Press(kAim.x, kAim.y);
    Frame();
    ASSERT_TRUE(gun->machineGunFire);
    EXPECT_TRUE(log->Contains("Mouse Down Calling"));
    EXPECT_TRUE(machineLoop->isPlaying());
    EXPECT_TRUE(muzzles[1]->activeSelf());
    Run(1.0);
    const size_t fired = Copies("MachineGunBullet").size();
    EXPECT_GE(fired, 5u);
    EXPECT_LE(fired, 7u) << "one bullet every 0.2 s";

    input().Release(kAim.x, kAim.y);
    Frame();
    EXPECT_FALSE(machineLoop->isPlaying()) << "the loop stops with the release";
    EXPECT_FALSE(gun->machineGunFire);
    Run(0.2);
    EXPECT_LE(Copies("MachineGunBullet").size(), fired + 1) << "at most the step under way";
    EXPECT_FALSE(gun->isPressed) << "the routine's end reset everything";
    EXPECT_FALSE(gun->IsCurserMoved);
    EXPECT_TRUE(gun->reset);
    EXPECT_FALSE(gunAnimator->enabled());
    const size_t after = Copies("MachineGunBullet").size();
    Run(1.0);
    EXPECT_EQ(Copies("MachineGunBullet").size(), after);
}

TEST_F(GunTest, DraggingTheCrosshairOntoTheNextGunButtonStopsARunningMachineGun) {
    Select(GunType::MachineGun);
    gun->IsCurserMoved = true;
    input().Press(kAim.x, kAim.y);
    Run(0.5);
    ASSERT_TRUE(gun->machineGunFire);
    // The finger stays off the button; the crosshair's box reaches onto it.
    crosshair->gameObject().GetComponent<RectTransform>()->anchoredPosition = {410, 110};
    Frame();
    EXPECT_FALSE(gun->machineGunFire);
    EXPECT_FALSE(gun->machineGunFireStarted);
    EXPECT_FALSE(machineLoop->isPlaying());
    EXPECT_FALSE(gunAnimator->enabled());
    Run(0.3);
    const size_t fired = Copies("MachineGunBullet").size();
    Run(1.0);
    EXPECT_EQ(Copies("MachineGunBullet").size(), fired);
}

TEST_F(GunTest, ImagesOverlapOnlyWhenTheirBoxesShareMoreThanAnEdge) {
    Transform* root = crosshair->transform().parent();
    GameObject& a = world.CreateObject("A", root);
    Place(a, {100, 100}, {50, 50});
    Image& imageA = a.AddComponent<Image>();
    struct Case {
        const char* name;
        Vec2 corner, size;
        bool overlap;
    };
    const Case cases[] = {
        {"inside", {110, 110}, {10, 10}, true},
        {"one pixel over the right edge", {149, 100}, {50, 50}, true},
        {"sharing the right edge", {150, 100}, {50, 50}, false},
        {"sharing the left edge", {50, 100}, {50, 50}, false},
        {"sharing the top edge", {100, 150}, {50, 50}, false},
        {"sharing the bottom edge", {100, 50}, {50, 50}, false},
        {"touching at a corner", {150, 150}, {20, 20}, false},
        {"covering it", {90, 90}, {80, 80}, true},
        {"far off", {300, 300}, {50, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& b = world.CreateObject("B", root);
        Place(b, c.corner, c.size);
        Image& imageB = b.AddComponent<Image>();
        EXPECT_EQ(gun->AreImagesOverlapping(&imageA, &imageB), c.overlap);
        EXPECT_EQ(gun->AreImagesOverlapping(&imageB, &imageA), c.overlap);
        world.DestroyImmediate(&b);
    }
    EXPECT_FALSE(gun->AreImagesOverlapping(&imageA, nullptr));
}

// A prompt's button that hides itself on its click, as "No thanks" does before the scene reloads.
TEST_F(GunTest, ATapOnAButtonThatHidesItselfFiresNoGunAndATouchFromTheSceneStaysTheScenes) {
    GameObject& prompt = world.CreateObject("NoThanks", nextGun->transform().parent());
    Place(prompt, {170, 300}, {200, 80});
    prompt.AddComponent<Image>();
    prompt.AddComponent<Button>().onClick.AddListener([&] { prompt.SetActive(false); });
    const Vec2 onButton{270, 340};

    const struct {
        GunType gun;
        const char* bullet;
    } cases[] = {{GunType::Pistol, "PistolBullet"}, {GunType::Pump, "PumpPellet"}, {GunType::AKm, "RifleBullet"},
                 {GunType::Bazooka, "Rocket"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(EnumName(c.gun));
        Select(c.gun);
        prompt.SetActive(true);
        TapAt(onButton);
        Run(0.3);
        EXPECT_FALSE(prompt.activeSelf()) << "the click ran";
        EXPECT_TRUE(Copies(c.bullet).empty());

        // Down on the button, dragged onto the scene, up there: still the button's touch.
        prompt.SetActive(true);
        input().Press(onButton.x, onButton.y);
        Frame();
        input().Move(kAim.x, kAim.y);
        Frame();
        input().Release(kAim.x, kAim.y);
        Run(0.3);
        EXPECT_TRUE(Copies(c.bullet).empty());

        // Down on the scene, up on the button: the scene's shot.
        input().Press(kAim.x, kAim.y);
        Frame();
        input().Move(onButton.x, onButton.y);
        Frame();
        input().Release(onButton.x, onButton.y);
        Run(0.3);
        EXPECT_FALSE(Copies(c.bullet).empty());
    }
}

TEST_F(GunTest, NoShotWhileTheControlsAreOffOrOutsideTheGunsMode) {
    Select(GunType::Pistol);
    player->IsGameOver = true;
    TapAt(kAim);
    player->IsGameOver = false;
    session->CurrentGameMode = GameMode::Kicking;
    TapAt(kAim);
    EXPECT_TRUE(Copies("PistolBullet").empty());
    session->CurrentGameMode = GameMode::Guns;
    TapAt(kAim);
    EXPECT_EQ(Copies("PistolBullet").size(), 1u);
}

} // namespace
} // namespace guntest

namespace guntest {
namespace {

// At 64 frames a second a frame is exactly 1/64 s, so the hold's frames add up to 0.5 s exactly.
constexpr double kCannonFrame = 1.0 / 64;

TEST_F(GunTest, ACannonTapFiresOneBallAndAHoldOfHalfASecondThreeWithTheChargeFromThen) {
    struct Case {
        const char* name;
        int heldFrames; // frames the finger is down, the press frame included
        size_t balls;
        int chargeFrom; // the held frame in which the charge effect starts; 0 for none
    };
    const Case cases[] = {
        {"a 0.49 s tap", 31, 1, 0},
        {"a 0.5 s hold", 32, 3, 32},
        {"a 1 s hold", 64, 3, 32},
    };
    Select(GunType::Cannon);
    ASSERT_NE(gunAnimator, nullptr) << "the cannon's animator is its first child's";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Copies("Ball").size();
        cannonBlast->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
        gun->IsCurserMoved = true;
        int chargeFrom = 0;
        input().Press(kAim.x, kAim.y);
        for (int f = 1; f <= c.heldFrames; ++f) {
            Frame(kCannonFrame);
            if (!chargeFrom && charge->isPlaying()) chargeFrom = f;
            EXPECT_TRUE(gunAnimator->GetBool("CannonSingle") || gunAnimator->GetBool("CannonMultiple"));
        }
        EXPECT_EQ(chargeFrom, c.chargeFrom);
        EXPECT_EQ(Copies("Ball").size(), before) << "nothing while held";
        input().Release(kAim.x, kAim.y);
        Frame(kCannonFrame);
        EXPECT_EQ(Copies("Ball").size() - before, c.balls);
        EXPECT_FALSE(charge->isPlaying());
        EXPECT_FALSE(gunAnimator->GetBool("CannonSingle"));
        EXPECT_FALSE(gunAnimator->GetBool("CannonMultiple"));
        EXPECT_EQ(cannonBlast->isPlaying(), c.balls == 1) << "the blast is the single shot's";
        EXPECT_EQ(gun->holdTime, 0.0f);
        Run(1.0, kCannonFrame);
    }
}

TEST_F(GunTest, CannonInputBeforeTheAimMovedDoesNothingNotEvenTheHoldTimer) {
    Select(GunType::Cannon);
    gun->ResetData();
    input().Press(kAim.x, kAim.y);
    Run(1.0, kCannonFrame);
    EXPECT_EQ(gun->holdTime, 0.0f);
    EXPECT_FALSE(charge->isPlaying());
    input().Release(kAim.x, kAim.y);
    Frame(kCannonFrame);
    EXPECT_TRUE(Copies("Ball").empty());
}

TEST_F(GunTest, ACannonTapOnAButtonFiresNoBall) {
    Select(GunType::Cannon);
    gun->IsCurserMoved = true;
    const Vec2 onButton{480, 120}; // the next-gun button, here without a binding
    TapAt(onButton);
    Run(0.2, kCannonFrame);
    EXPECT_TRUE(Copies("Ball").empty());
    EXPECT_FALSE(gun->isFiringCannon);
    TapAt(kAim);
    Run(0.2, kCannonFrame);
    EXPECT_FALSE(Copies("Ball").empty()) << "a tap on the scene fires";
}

} // namespace
} // namespace guntest
