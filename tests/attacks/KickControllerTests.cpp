// The reach-and-hit cycle of the kick: aim while held, travel on release, strike on arrival,
// hold and return; the kill with the head turns of the others; dead characters and props.

#include "attacks/KickFixture.hpp"

#include "game/effects/LimbFlash.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/attacks/StrikeLimb.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/ui/Button.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

namespace kicktest {
namespace {

// A release on nothing aims at the far end of the 300-unit ray; the limb flies that way for half a
// second, swishes where it is and comes back, so the next aim comes about a second after the
// release, with the shoe and with the quicker fist alike.
TEST_F(KickTest, AReleaseOnNothingSwishesAfterHalfASecondAndIsBackInAboutASecond) {
    for (const bool fist : {false, true}) {
        SCOPED_TRACE(fist ? "the fist" : "the shoe");
        StrikeLimb* look = fist ? AddFist() : nullptr;
        ASSERT_TRUE(!fist || look);
        const float speed = look ? look->moveSpeed : kick->moveSpeed;
        const Vec2 sky{270, 950};
        const Ray ray = camera->ScreenPointToRay(sky);
        const Vec3 home = limb->transform().position();
        const int sounds = shooting->playCount();
        TapAt(sky);
        ASSERT_TRUE(kick->isKicking);
        EXPECT_EQ(kick->currentTarget.get(), nullptr);
        EXPECT_NEAR(Vec3::Distance(ray.origin, kick->targetPosition), 300.0f, 0.01f);
        const Vec3 target = kick->targetPosition;

        // On the way out: along the aim at the look's speed, releases ignored, no sound yet.
        double t = 1.0 / 60;
        for (; t < 0.3; t += 1.0 / 60) Frame();
        TapAt({100, 100});
        t += 2.0 / 60;
        EXPECT_EQ(kick->targetPosition, target);
        while (kick->isKicking && t < 20) {
            EXPECT_EQ(shooting->playCount(), sounds) << "at " << t << " s";
            Frame();
            t += 1.0 / 60;
        }
        EXPECT_NEAR(t, kick->missFlightTime, 1.5 / 60) << "the flight ends short of the far end";
        const Vec3 out = limb->transform().position();
        EXPECT_NEAR(Vec3::Distance(home, out), speed * t, 0.1f * speed);
        EXPECT_GT(Vec3::Dot((out - home).Normalized(), (target - home).Normalized()), 0.9999f) << "along the aim";
        EXPECT_EQ(shooting->playCount(), sounds + 1) << "the miss sound, where the flight ends";
        EXPECT_TRUE(kick->isRetracting);

        // The hold where it stopped, then the way back at 1.25 times the speed.
        for (int i = 0; i < 9; ++i) Frame();
        EXPECT_EQ(limb->transform().position(), out);
        const double back = RunUntilReady();
        EXPECT_NEAR(back, 0.05 + Vec3::Distance(out, home) / (1.25 * speed), 0.05);
        EXPECT_LT(t + 9.0 / 60 + back, 1.2) << "ready for the next aim about a second after the release";
        EXPECT_EQ(limb->transform().position(), home);
        EXPECT_EQ(kick->currentTarget.get(), nullptr);
        EXPECT_EQ(kick->maxRange, 300.0f);
    }
}

TEST_F(KickTest, AKickKillsAtOnceAndTheOthersLookAtTheStruckPart) {
    characterscript* left = AddRagdoll({-1.2f, 0, 2}, "Left");
    characterscript* middle = AddRagdoll({0, 0, 2}, "Middle");
    characterscript* right = AddRagdoll({1.2f, 0, 2}, "Right");
    for (int i = 0; i < 20; ++i) Frame();
    int deadTasks = 0;
    middle->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });

    TapAt(ScreenOf(Bone(*middle, "mixamorig:Spine1").position()));
    ASSERT_TRUE(kick->isKicking);
    EXPECT_EQ(kick->currentTarget.get(), &Bone(*middle, "mixamorig:Spine1"));
    double t = 0;
    while (!middle->IsDead && t < 5) {
        Frame();
        t += 1.0 / 60;
    }
    ASSERT_TRUE(middle->IsDead);
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(deadTasks, 2) << "the kill check's and the kick's own";
    EXPECT_EQ(shooting->playCount(), 1) << "the kick sound";
    EXPECT_EQ(deathAudio->playCount(), 1);
    EXPECT_TRUE(log->Contains("Successfully Hitted The Targeted Enemy ::: Middle"));
    EXPECT_TRUE(left->isLooking() && right->isLooking());

    // The shipped ragdolls are on the session's look list, so its reset reaches them: 0.5 s after
    // the kick their animators run again, while the heads are still turned.
    EXPECT_EQ(session->RagDollLookatList.size(), 3u);
    EXPECT_FLOAT_EQ(left->anim->speed, 0) << "frozen by the head turn";

    // The heads turn toward the struck part for a moment and are back in their pose about 0.7 s
    // after the kick, each in the frame its turn ends.
    const double struck = world.time().unscaledTime;
    for (int i = 0; i < 18; ++i) Frame();
    for (characterscript* other : {left, right})
        EXPECT_GT(Quat::Angle(other->affectedBone->rotation(), other->_originalRotationOfHeadBone), 5.0f) << "turned";
    for (int i = 0; i < 15; ++i) Frame(); // 0.55 s
    for (characterscript* other : {left, right}) {
        EXPECT_TRUE(other->isLooking());
        EXPECT_FLOAT_EQ(other->anim->speed, 1) << "the session's look reset";
    }
    std::map<characterscript*, double> back;
    for (int i = 0; i < 60 && back.size() < 2; ++i) {
        Frame();
        for (characterscript* other : {left, right})
            if (!other->isLooking() && !back.count(other)) {
                back[other] = world.time().unscaledTime - struck;
                EXPECT_LT(Quat::Angle(other->affectedBone->rotation(), other->_originalRotationOfHeadBone), 0.01f);
                EXPECT_FLOAT_EQ(other->anim->speed, 1);
            }
    }
    ASSERT_EQ(back.size(), 2u);
    for (auto& [other, seconds] : back) EXPECT_NEAR(seconds, 0.7, 3.0 / 60) << other->gameObject().name;
    RunUntilReady();
    EXPECT_EQ(limb->transform().position(), kick->originalPosition);
}

// A kick that lands shows it: the struck part flashes, the camera shakes, an impact mark pops.
TEST_F(KickTest, AKickThatLandsFlashesTheStruckPartAndShakesTheCamera) {
    GameObject& cameraRig = world.CreateObject("CameraRig");
    Animator& shake = cameraRig.AddComponent<Animator>();
    std::string why;
    shake.runtimeAnimatorController = AnimationLibrary::Global().Load("CameraShake", &why);
    ASSERT_TRUE(shake.runtimeAnimatorController) << why;
    session->CameraAnim = &shake;
    characterscript* target = AddRagdoll({0, 0, 2}, "Target");
    for (int i = 0; i < 20; ++i) Frame();
    Transform& chest = Bone(*target, "mixamorig:Spine1");

    TapAt(ScreenOf(chest.position()));
    for (double t = 0; !target->IsDead && t < 5; t += 1.0 / 60) Frame();
    ASSERT_TRUE(target->IsDead);
    LimbFlash* flash = chest.gameObject().GetComponent<LimbFlash>();
    ASSERT_TRUE(flash);
    EXPECT_GT(flash->strength(), 0.5f) << "this frame's hit";
    EXPECT_TRUE(shake.GetTrigger("shake") || shake.GetCurrentAnimatorStateInfo(0).IsName("Shake")) << "the camera shakes";
}

TEST_F(KickTest, ACharacterAlreadyDeadOnlyGetsTheKickSound) {
    characterscript* victim = AddRagdoll({0, 0, 2}, "Victim");
    characterscript* bystander = AddRagdoll({1.4f, 0, 2}, "Bystander");
    for (int i = 0; i < 20; ++i) Frame();
    victim->OnCharacterDead(CharacterDeath::Impact(0)); // an explosion got there first
    int deadTasks = 0;
    victim->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });
    const int pulses = haptics->pulses;

    TapAt(ScreenOf(Bone(*victim, "mixamorig:Spine1").position()));
    ASSERT_NE(kick->currentTarget.get(), nullptr);
    RunUntilReady();
    EXPECT_EQ(shooting->playCount(), 1) << "the kick sound and nothing else";
    EXPECT_EQ(deathAudio->playCount(), 1) << "no second death sound";
    EXPECT_EQ(haptics->pulses, pulses);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(deadTasks, 0);
    EXPECT_FALSE(bystander->isLooking());
    EXPECT_FALSE(log->Contains("Successfully Hitted"));
}

// The props of the levels, from their templates: a kicked panel breaks, a kicked balloon pops,
// a kicked barrel goes off; a charge on something not tagged "Barrel" does not.
TEST_F(KickTest, StruckPropsReactByTheirKind) {
    struct Case {
        const char* name;
        const char* tag; // null: the template's own
        Vec3 at;
    };
    const Case cases[] = {{"BreakablePanel", nullptr, {0, 1.0f, 2}},
                          {"Balloon", nullptr, {0, 1.2f, 2}},
                          {"ExplosiveBarrel", "Untagged", {0, 0, 2}},
                          {"ExplosiveBarrel", nullptr, {0, 0, 2}}};
    int sounds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.tag ? std::string(" tagged ") + c.tag : ""));
        std::string error;
        GameObject* tmpl = loader->Template(c.name, &error);
        ASSERT_TRUE(tmpl) << error;
        GameObject& prop = *world.Instantiate(*tmpl, c.at, Quat::Identity());
        if (c.tag) prop.tag = c.tag;
        Frame();
        const size_t blasts = log->Count("Explode func called...");
        const Vec3 aim = std::string(c.name) == "ExplosiveBarrel" ? c.at + Vec3{0, 0.5f, 0} : c.at;
        TapAt(ScreenOf(aim));
        ASSERT_EQ(kick->currentTarget.get(), &prop.transform());
        RunUntilReady();
        EXPECT_EQ(shooting->playCount(), ++sounds) << "the miss sound";
        if (auto* breakable = prop.GetComponent<BreakableObjectHandler>()) {
            EXPECT_TRUE(breakable->isBroken());
        }
        if (auto* handler = prop.GetComponent<EffectingObjectsHandler>()) {
            EXPECT_EQ(handler->hits(), 1);
        }
        if (std::string(c.name) == "Balloon") {
            EXPECT_TRUE(prop.transform().GetChild(1)->gameObject().activeSelf()) << "popped";
        }
        if (auto* charge = prop.GetComponent<ExplosiveBarrel>()) {
            const bool barrel = prop.CompareTag("Barrel");
            EXPECT_EQ(charge->hasExploded, barrel);
            EXPECT_EQ(log->Count("Explode func called..."), blasts + (barrel ? 1 : 0));
        }
        world.Destroy(&prop);
        Frame();
    }
}

// The kick's push as the gameplay scene sets it.
float ShippedKickForce() {
    std::ifstream in(std::string(RAGDOLL_CONTENT_DIR) + "/scenes/Gameplay.json");
    const nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& o : scene.at("objects")) {
        if (!o.contains("components")) continue;
        for (const auto& c : o.at("components"))
            if (c.at("type").get<std::string>() == "KickController") return c.at("fields").at("kickForce").get<float>();
    }
    ADD_FAILURE() << "no KickController in the gameplay scene";
    return 0;
}

// The kick's own push: a standing ragdoll struck on the chest is thrown back along the strike, a
// metre and more further than the death impulses alone would take it.
TEST_F(KickTest, AKickedRagdollIsThrownBackAlongTheStrike) {
    auto travel = [&](float kickForce, float x) {
        kick->kickForce = kickForce;
        characterscript* target = AddRagdoll({x, 0, 2}, "Target");
        for (int i = 0; i < 30; ++i) Frame();
        Transform& hips = Bone(*target, "mixamorig:Hips");
        const Vec3 before = hips.position();
        TapAt(ScreenOf(Bone(*target, "mixamorig:Spine1").position()));
        double t = 0;
        while (!target->IsDead && t < 5) {
            Frame();
            t += 1.0 / 60;
        }
        EXPECT_TRUE(target->IsDead);
        for (int i = 0; i < 120; ++i) Frame();
        RunUntilReady();
        const Vec3 moved = hips.position() - before;
        world.Destroy(&target->gameObject());
        Frame();
        return moved;
    };
    AddRagdoll({3, 0, 8}, "Bystander"); // keeps the level going between the two kicks
    const Vec3 unpushed = travel(0, 0);
    const Vec3 pushed = travel(ShippedKickForce(), 0);
    EXPECT_GT(pushed.z, 1.0f) << "away from the camera, the way the limb flew";
    EXPECT_GT(pushed.z - unpushed.z, 1.0f) << "the kick's impulse adds a metre and more";
}

TEST_F(KickTest, NothingHappensOutsideTheModeOrWithTheControlsOff) {
    characterscript* target = AddRagdoll({0, 0, 2}, "Target");
    const Vec2 at = ScreenOf(Bone(*target, "mixamorig:Spine1").position());
    player->IsGameOver = true;
    TapAt(at);
    EXPECT_TRUE(kick->isReady());
    player->IsGameOver = false;
    session->CurrentGameMode = GameMode::Guns;
    TapAt(at);
    EXPECT_TRUE(kick->isReady());

    // Back in the mode, a held finger turns the limb toward the point under it.
    session->CurrentGameMode = GameMode::Kicking;
    world.System<InputSystem>().Press(at.x, at.y);
    Frame();
    const Vec3 toTarget = (kick->targetPosition - limb->transform().position()).Normalized();
    EXPECT_NEAR(Vec3::Dot(limb->transform().forward(), toTarget), 1.0f, 1e-4f);
    EXPECT_TRUE(kick->isReady()) << "holding only aims";
}

// A touch that goes down on a HUD button is the button's: no kick on its release, even where the
// button hid itself on the click or the finger slid off onto a ragdoll.
TEST_F(KickTest, ATouchThatWentDownOnTheUiKicksNothing) {
    GameObject& field = AddHudControl("Level", {14, 16}, {110, 44});
    field.AddComponent<Button>().onClick.AddListener([&] { field.SetActive(false); });
    const Vec2 onButton{60, 38};

    characterscript* target = AddRagdoll({0, 0, 2}, "Target");
    const Vec2 at = ScreenOf(Bone(*target, "mixamorig:Spine1").position());
    TapAt(onButton);
    EXPECT_FALSE(field.activeSelf()) << "the click ran";
    EXPECT_TRUE(kick->isReady());

    field.SetActive(true);
    auto& input = world.System<InputSystem>();
    input.Press(onButton.x, onButton.y);
    Frame();
    input.Move(at.x, at.y);
    Frame();
    input.Release(at.x, at.y);
    Frame();
    EXPECT_TRUE(kick->isReady());

    TapAt(at);
    EXPECT_TRUE(kick->isKicking) << "a touch on the scene still kicks";
}

// A mode switch in the middle of a strike ends it: when the kick comes back the limb is home in
// its rest pose and the next release strikes, whatever part of the strike the switch met.
TEST_F(KickTest, AModeSwitchMidStrikeLeavesTheKickReadyForTheNext) {
    session->mainCamera = &kick->gameObject();
    session->KickObject = limb;
    StrikeLimb* look = AddFist();
    ASSERT_TRUE(look);
    session->ChangeController(3); // the punch: the fist's animator tells the strike
    const Vec3 home = limb->transform().position();
    const Quat rest = limb->transform().rotation();
    struct Case {
        const char* when;
        bool atNothing;
        double after; // seconds from the release, or from the landing, to the switch
    };
    const Case cases[] = {
        {"on the way out to a ragdoll", false, 0.05},
        {"holding where it struck", false, 0.0},
        {"on the way back", false, 0.22}, // the hold is 0.2 s
        {"flying out at nothing", true, 0.2},
    };
    AddRagdoll({3, 0, 8}, "Bystander"); // keeps the level going
    std::vector<GameObject*> struck;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        for (GameObject* body : struck) world.Destroy(body);
        struck.clear();
        characterscript* target = AddRagdoll({0, 0, 2}, c.when);
        const Vec2 chest = ScreenOf(Bone(*target, "mixamorig:Spine1").position());
        TapAt(c.atNothing ? Vec2{270, 950} : chest);
        ASSERT_TRUE(kick->isKicking);
        double t = 1.0 / 60;
        if (!c.atNothing && c.after != 0.05) {
            while (kick->isKicking && t < 2) Frame(), t += 1.0 / 60; // the strike lands
            ASSERT_TRUE(target->IsDead);
            struck.push_back(&target->gameObject());
            target = AddRagdoll({1, 0, 2}, std::string(c.when) + " again");
        }
        for (double s = 0; s < c.after; s += 1.0 / 60) Frame();
        ASSERT_FALSE(kick->isReady()) << "the switch comes mid-strike";
        EXPECT_TRUE(look->striking());

        session->ChangeController(1);
        Frames(10);
        session->ChangeController(3);
        EXPECT_TRUE(kick->isReady());
        EXPECT_EQ(limb->transform().position(), home);
        EXPECT_LT(Quat::Angle(limb->transform().rotation(), rest), 0.01f);
        EXPECT_EQ(kick->currentTarget.get(), nullptr);
        EXPECT_EQ(kick->maxRange, 300.0f);
        EXPECT_FALSE(look->striking()) << "the fist back on guard";

        // The next release strikes.
        const Vec2 next = ScreenOf(Bone(*target, "mixamorig:Spine1").position());
        TapAt(next);
        EXPECT_TRUE(kick->isKicking);
        for (int i = 0; i < 120 && !target->IsDead; ++i) Frame();
        EXPECT_TRUE(target->IsDead) << "the next strike lands";
        struck.push_back(&target->gameObject());
        RunUntilReady();
    }
}

// The fist of the punching look, from its template, on the limb: it cocks back while the finger
// is held, snaps out on the release, flies at its own speed on the end of an arm that reaches
// back to the shoulder, sounds its own strike in place of the kick's and kills all the same.
TEST_F(KickTest, TheFistStrikesWithItsOwnSpeedSoundAndMotion) {
    StrikeLimb* look = AddFist();
    ASSERT_TRUE(look && look->animator && look->arm);
    GameObject* fist = &look->gameObject();
    GameObject& shoulder = world.CreateObject("Shoulder");
    shoulder.transform().SetPosition({0.5f, 0.4f, -5.5f});
    look->shoulder = &shoulder.transform();
    int punchSounds = 0;
    look->onStrikeBody.AddListener([&] { ++punchSounds; });
    ASSERT_GT(look->moveSpeed, 2 * kick->moveSpeed) << "a jab is quicker than a kick";

    characterscript* target = AddRagdoll({0, 0, 2}, "Target");
    const Vec3 home = limb->transform().position();
    const Vec2 chest = ScreenOf(Bone(*target, "mixamorig:Spine1").position());
    auto& input = world.System<InputSystem>();
    input.Press(chest.x, chest.y);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(kick->look(), look);
    EXPECT_TRUE(look->animator->GetBool(StrikeLimb::kAimingBool));
    EXPECT_TRUE(look->animator->GetCurrentAnimatorStateInfo(0).IsName("Cock")) << "drawn back while aiming";
    EXPECT_LT(fist->transform().localPosition().z, -0.05f);

    input.Release(chest.x, chest.y);
    Frame();
    ASSERT_TRUE(kick->isKicking);
    const double trip = Vec3::Distance(home, kick->targetPosition) / look->moveSpeed;
    double t = 1.0 / 60;
    bool jabbed = false;
    while (!target->IsDead && t < 5) {
        Frame();
        t += 1.0 / 60;
        jabbed |= look->animator->GetCurrentAnimatorStateInfo(0).IsName("Jab") && fist->transform().localPosition().z > 0.1f;
        // The arm runs from the wrist to the shoulder wherever the fist is.
        const Vec3 wrist = look->arm->position();
        const Vec3 toShoulder = shoulder.transform().position() - wrist;
        EXPECT_NEAR(look->arm->lossyScale().y, toShoulder.Length(), 0.01f);
        EXPECT_GT(Vec3::Dot(look->arm->up(), toShoulder.Normalized()), 0.999f);
    }
    ASSERT_TRUE(target->IsDead) << "the punched ragdoll dies";
    EXPECT_NEAR(t, trip, 0.05) << "at the fist's own speed";
    EXPECT_TRUE(jabbed) << "the fist snaps out on the release";
    EXPECT_EQ(punchSounds, 1);
    EXPECT_EQ(shooting->playCount(), 0) << "no kick sound for a punch";
    EXPECT_TRUE(log->Contains("Successfully Hitted The Targeted Enemy ::: Target"));

    const double back = RunUntilReady();
    EXPECT_NEAR(back, 0.2 + Vec3::Distance(limb->transform().position(), home) / (1.25 * look->moveSpeed), 0.3);
    EXPECT_EQ(limb->transform().position(), home);
    EXPECT_FALSE(look->animator->GetBool(StrikeLimb::kStrikingBool)) << "back on guard once home";
}

} // namespace
} // namespace kicktest
