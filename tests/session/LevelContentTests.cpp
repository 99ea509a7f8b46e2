// Level content: ragdoll colours, the carried object's drop, the kill counter and the tutorial.

#include "session/SessionFixture.hpp"

#include "game/session/CoinsManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace sessiontest {
namespace {

using LevelContentTest = SessionTest;

// Checks what a loaded level does with its contents: which material each ragdoll wears, when the
// carried tray falls, how the kill counter follows deaths, and how the tutorial moves on. Most
// tests set options first, since Load builds the level from them, then add their own objects to
// the world and trigger deaths or frames. Colour choices and progress live in statics and stored
// values, so they outlast a scene reload and have to be set or cleared on purpose.
std::vector<std::string> BodyColours(LevelData& level) {
    std::vector<std::string> names;
    for (auto& r : level.Ragdolls) names.push_back(r->bodyMesh->sharedMaterial()->name);
    return names;
}

TEST_F(LevelContentTest, ColoursRepeatOverTheMaterialLists) {
    options.ragdollsPerLevel = 3;
    Load();
    EXPECT_EQ(BodyColours(*flow()->_leveldata), (std::vector<std::string>{"Body0", "Body1", "Body0"}));
    EXPECT_EQ(flow()->_leveldata->Ragdolls[1]->headMesh->sharedMaterial()->name, "Head1");
    // Three ragdolls over two sets wrap around: indexes 0, 1 and 2 give sets 0, 1 and 0.
    EXPECT_EQ(GlobalThread::ColorIndex, (std::vector<int>{0, 1, 0}));
}

TEST_F(LevelContentTest, ARestartKeepsTheColoursOfThePreviousLoad) {
    options.ragdollsPerLevel = 3;
    Load();
    // The first load stored {0, 1, 0}, so Body1 on the first ragdoll can only come from the
    // restart reading this list instead of choosing again.
    GlobalThread::ColorIndex = {1, 1, 0}; // as a previous load of this level left them
    flow()->RestartClinked();
    Frame();
    Frame();
    EXPECT_EQ(BodyColours(*flow()->_leveldata), (std::vector<std::string>{"Body1", "Body1", "Body0"}));

    // The flag is static and outlives the reload, so it is cleared here by hand; otherwise the
    // next load would still count as a restart.
    GlobalThread::RestartClicked = false; // a plain reload picks the sets afresh
    flow()->Restart();
    Frame();
    Frame();
    EXPECT_EQ(BodyColours(*flow()->_leveldata), (std::vector<std::string>{"Body0", "Body1", "Body0"}));
}

TEST_F(LevelContentTest, ALevelWithoutColourSetsKeepsItsColours) {
    // With no sets there is nothing to wrap an index over, so the meshes stay as they were, here
    // without a material.
    options.bodyMats = 0;
    Load();
    EXPECT_EQ(flow()->_leveldata->Ragdolls[0]->bodyMesh->sharedMaterial(), nullptr);
    EXPECT_TRUE(log->Contains("no colour sets"));
}

TEST_F(LevelContentTest, TheTrayDropsOnceWhenTheLastRagdollDies) {
    options.ragdollsPerLevel = 3;
    Load();
    LevelData& level = *flow()->_leveldata;
    auto& tray = world->CreateObject("ChickenTray", &level.transform());
    auto& body = tray.AddComponent<engine::Rigidbody>();
    body.SetIsKinematic(true);
    body.SetMass(2);
    auto& animator = tray.AddComponent<engine::Animator>();
    // The listeners capture Refs by value instead of the local C++ references, so they do not
    // depend on this function's locals.
    engine::Ref<LevelData> levelRef(&level);
    engine::Ref<engine::GameObject> trayRef(&tray);
    // Each death calls DropChickenTray, three calls in all, so the method itself has to tell
    // whether the last ragdoll is gone.
    for (auto& r : level.Ragdolls)
        r->OnEnemyDeadTask.AddListener([levelRef, trayRef] { levelRef->DropChickenTray(trayRef.get()); });

    // Working on a copy keeps indexes 0 to 2 fixed even if a death changes the level's own list.
    auto ragdolls = level.Ragdolls;
    ragdolls[0]->OnCharacterDead(CharacterDeath::Impact(0));
    ragdolls[1]->OnCharacterDead(CharacterDeath::Impact(0));
    EXPECT_TRUE(body.isKinematic()) << "ragdolls still alive: nothing falls";
    EXPECT_FLOAT_EQ(body.mass(), 2);

    ragdolls[2]->OnCharacterDead(CharacterDeath::Impact(0));
    EXPECT_FALSE(body.isKinematic());
    EXPECT_FLOAT_EQ(body.mass(), 10);
    EXPECT_FALSE(animator.enabled());

    level.DropChickenTray(&tray); // a second death event for the same drop
    EXPECT_FLOAT_EQ(body.mass(), 10);
}

TEST_F(LevelContentTest, TheKillCounterShowsTheNewTotalInTheSameFrame) {
    GlobalThread::SetKilledRagDolls(41);
    options.ragdollsPerLevel = 2;
    Load();
    auto& counterObj = world->CreateObject("KilledCounter");
    auto& gems = world->CreateObject("gems", &counterObj.transform()).AddComponent<engine::Text>();
    // The object stays inactive until gems is set, because the counter fills that text as soon as
    // it is enabled, before a frame has run.
    counterObj.SetActive(false);
    auto& counter = counterObj.AddComponent<CoinsManager>();
    counter.gems = &gems;
    counterObj.SetActive(true);
    EXPECT_EQ(gems.text, "41");

    registry().front()->OnCharacterDead(CharacterDeath::Impact(0));
    EXPECT_EQ(gems.text, "42") << "no frame has passed";

    counterObj.SetActive(false);
    // This kill is still stored and takes the total to 43; only the text stays behind.
    registry().front()->OnCharacterDead(CharacterDeath::Impact(0));
    EXPECT_EQ(gems.text, "42") << "a disabled counter does not follow";
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 43);
}

// Plain pointers to objects owned by the world, valid only while that world exists.
struct TutorialObjects {
    TutorialManager* manager;
    engine::GameObject* store;
    engine::GameObject* hint;
};

// Both panels start inactive, so one found active later was switched on by the manager. The fields
// are set before the first Frame, in which the manager registers itself and shows the hint.
TutorialObjects AddTutorial(engine::World& world) {
    auto& obj = world.CreateObject("Tutorial");
    auto& manager = obj.AddComponent<TutorialManager>();
    auto& store = world.CreateObject("Store");
    store.SetActive(false);
    auto& hint = world.CreateObject("TapToShootPanel");
    hint.SetActive(false);
    manager.Store = &store;
    manager.TapToShootPanel = &hint;
    return {&manager, &store, &hint};
}

TEST_F(LevelContentTest, TheHintShowsUntilTheFirstHitThenTheStoreInTheGunsMode) {
    Load();
    // Controller 1 selects the guns mode, the case in which the store follows the hint.
    session()->ChangeController(1);
    auto t = AddTutorial(*world);
    Frame();
    EXPECT_EQ(TutorialManager::Instance.get(), t.manager);
    EXPECT_TRUE(t.hint->activeSelf());
    EXPECT_FALSE(t.store->activeSelf());
    t.manager->UpdateTutorial();
    EXPECT_EQ(TutorialManager::Tutorial(), 1);
    EXPECT_FALSE(t.hint->activeSelf());
    EXPECT_TRUE(t.store->activeSelf());
}

TEST_F(LevelContentTest, ACompletedLevelEndsTheTutorial) {
    // A level without ragdolls has nothing left to kill and completes by itself during Run.
    options.ragdollsPerLevel = 0;
    Load();
    auto t = AddTutorial(*world);
    Frame();
    Run(0.75);
    EXPECT_EQ(TutorialManager::Tutorial(), 6) << "set to 5, then one update";
    EXPECT_FALSE(t.hint->activeSelf());
}

TEST_F(LevelContentTest, ALaterLaunchNeverRegistersTheTutorial) {
    // A stored step of 2 means the tutorial was already under way before this launch, so no
    // manager registers. Completion overwrites the 2 with 5, and the further step to 6 does not
    // happen.
    TutorialManager::SetTutorial(2);
    options.ragdollsPerLevel = 0;
    Load();
    auto t = AddTutorial(*world);
    Frame();
    EXPECT_FALSE(TutorialManager::Instance);
    EXPECT_FALSE(t.hint->activeSelf());
    Run(0.75);
    EXPECT_EQ(TutorialManager::Tutorial(), 5) << "completion stores 5 and finds no manager to update";
}

} // namespace
} // namespace sessiontest
