/*
 * Drives level loading, placing and releasing in a World that is stepped by hand. A test asks
 * LevelAssets for a level by name, steps until the callback has run, then checks what arrived, in
 * which frame, and what the world still holds afterwards. Load hands over a stored template that
 * its caller must release, while Place builds live objects and keeps no level template. Callbacks
 * write into Outcome locals, so those locals have to outlive the steps that deliver to them. The
 * last test writes its own content files, because it depends on exactly which template uses which.
 */
#include "content/ContentTestTypes.hpp"

#include "platform/content/LevelAssets.hpp"

namespace {

using namespace content_test;
using engine::ContentLibrary;
using engine::ContentLoader;
using engine::GameObject;
using engine::LevelAssets;
using engine::Ref;
using engine::World;

// Calls is what tells "not yet" from "failed", since level is null in both cases. The frame stays
// at -1 until a callback made by Record runs.
struct Outcome {
    int calls = 0;
    GameObject* level = nullptr;
    std::string error;
    int64_t frame = -1;
};

// GoogleTest builds a new fixture for each test, so the world and its levels start empty. Trace is
// reached through a free function instead of the world, which is why SetUp clears it by hand.
class LevelLoading : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        Trace().clear();
        ContentLoader::Install(world_, std::make_shared<ContentLibrary>(FixturesDir()));
        levels_ = world_.GetSystem<LevelAssets>();
        // A fatal failure in SetUp keeps the test body from running, so the tests use levels_
        // without checking it again.
        ASSERT_NE(levels_, nullptr);
    }
    // The callback keeps a reference to out and the fixture's this pointer. Declare the Outcome
    // before the call and keep it in scope until the callback has run.
    LevelAssets::Callback Record(Outcome& out) {
        return [this, &out](GameObject* level, const std::string& error) {
            ++out.calls;
            out.level = level;
            out.error = error;
            // Read when the callback runs, not when Record is called, so a test can compare it
            // with the frame in which it asked.
            out.frame = world_.time().frameCount;
        };
    }

    World world_;
    LevelAssets* levels_ = nullptr;
};

TEST_F(LevelLoading, CompletesInALaterFrameWithATemplateTheGameInstantiates) {
    world_.Step(1.0 / 60.0);
    const int64_t asked = world_.time().frameCount;
    Outcome out;
    levels_->Load("Level1", Record(out));
    EXPECT_EQ(out.calls, 0) << "never from inside Load";
    EXPECT_TRUE(levels_->IsLoading("Level1"));
    EXPECT_FALSE(levels_->IsLoaded("Level1"));

    // The wait watches calls and not level, so a load that fails ends it too and the checks below
    // can print the error.
    ASSERT_TRUE(StepUntil(world_, [&] { return out.calls > 0; }));
    EXPECT_EQ(out.calls, 1);
    // If asked is 7, frame must be 8: a 7 would mean delivery within the asking frame, a 9 a frame
    // too late.
    EXPECT_EQ(out.frame, asked + 1) << "the next frame";
    ASSERT_NE(out.level, nullptr) << out.error;
    EXPECT_TRUE(out.error.empty());
    EXPECT_TRUE(out.level->isTemplate());
    EXPECT_EQ(out.level->name, "Level1");
    EXPECT_TRUE(levels_->IsLoaded("Level1"));
    EXPECT_FALSE(levels_->IsLoading("Level1"));
    EXPECT_EQ(levels_->Get("Level1"), out.level);
    EXPECT_TRUE(Trace().empty()) << "a loaded level is storage: nothing wakes";

    GameObject* level = world_.Instantiate(*out.level);
    ASSERT_NE(level, nullptr);
    Probe* data = level->GetComponent<Probe>();
    ASSERT_EQ(data->peers.size(), 2u);
    // The expected probe is looked up from the copy, so a reference still pointing into the
    // template would fail here.
    EXPECT_EQ(data->peers[0].get(), level->transform().Find("CrateA")->gameObject().GetComponent<Probe>());
    EXPECT_EQ(level->transform().Find("Spawn")->gameObject().GetComponent<Probe>()->target.get(), level);
    // Trace was empty just before the copy was made, so this line comes from the copy waking.
    EXPECT_NE(std::find(Trace().begin(), Trace().end(), "Awake level peer=-"), Trace().end());

    // The Ref turns false once its object is destroyed. The raw pointer in out.level would keep
    // its old value and could not show that.
    Ref<GameObject> stored = out.level;
    levels_->Release("Level1");
    EXPECT_FALSE(stored) << "Release destroys the loaded template";
    EXPECT_FALSE(levels_->IsLoaded("Level1"));
    EXPECT_EQ(levels_->Get("Level1"), nullptr);
    EXPECT_TRUE(engine::IsAlive(level)) << "copies stay";
    levels_->Release("Level1"); // releasing again is harmless
}

// The expected text is only a fragment to search for, so an entry can stop where the JSON parser's
// own wording begins, as the one ending in "4:3: " does.
struct FailingLevel {
    const char* name;
    const char* expected;
};

TEST_F(LevelLoading, FailuresCallBackWithAMessageNamingTheFile) {
    // Each case stops at a different stage: no such file, text that does not parse, a field of the
    // wrong shape, and a name that is refused as a level name.
    const FailingLevel cases[] = {
        {"Missing", "fixtures/levels/Missing.json: file not found"},
        {"BadJson", "fixtures/levels/BadJson.json:4:3: "},
        {"BadField", "fixtures/levels/BadField.json: objects[0].components[0].fields.size: expected an array of 3 numbers"},
        {"../Level1", "'../Level1' is not a valid level name"},
    };
    for (const FailingLevel& c : cases) {
        Outcome out;
        // Taken anew for each case, because the cases share one world and the earlier ones have
        // already stepped it.
        const int64_t asked = world_.time().frameCount;
        levels_->Load(c.name, Record(out));
        ASSERT_TRUE(StepUntil(world_, [&] { return out.calls > 0; })) << c.name;
        // Holds for the refused name as well: even that failure is reported in a later frame and
        // not from inside Load.
        EXPECT_GT(out.frame, asked) << c.name;
        EXPECT_EQ(out.level, nullptr) << c.name;
        EXPECT_NE(out.error.find(c.expected), std::string::npos) << out.error;
        EXPECT_FALSE(levels_->IsLoaded(c.name));
        EXPECT_FALSE(levels_->IsLoading(c.name));
    }
    EXPECT_TRUE(LiveRoots(world_).empty());
    // LiveRoots leaves templates out, so roots() is searched as well: a half-built level left
    // behind as a template would show up only here.
    for (GameObject* r : world_.roots()) EXPECT_NE(r->name, "BadField") << "nothing of a failed level remains";
}

// The frame a level lands on is fixed by the game's clock: the next one, whether the worker is
// done long before it (the first load sleeps before stepping) or not yet (the second steps at
// once, and the main thread waits for the read there).
TEST_F(LevelLoading, ALoadLandsOnTheNextFrameHoweverLongTheReadTakes) {
    // Both passes run in one world, so asked is read again each time.
    for (bool workerDoneFirst : {true, false}) {
        Outcome out;
        const int64_t asked = world_.time().frameCount;
        levels_->Load("Level1", Record(out));
        // No check relies on the read being done after 200 ms. On a slow machine this pass would
        // merely repeat the other case.
        if (workerDoneFirst) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        world_.mainThread().Drain(world_.time().unscaledTime); // a drain of this frame's clock takes nothing
        EXPECT_EQ(out.calls, 0);
        // A single step instead of StepUntil, because the claim is that exactly one frame is
        // enough.
        world_.Step(1.0 / 60.0);
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.frame, asked + 1);
        EXPECT_NE(out.level, nullptr) << out.error;
        // Without this the second pass would find the template already loaded and there would be
        // no read to wait for.
        levels_->Release("Level1");
    }
}

TEST_F(LevelLoading, RepeatedLoadsShareOneTemplate) {
    Outcome a, b, c;
    levels_->Load("Level1", Record(a));
    // Asked while the first load is still pending, so both requests have to end in the same
    // template.
    levels_->Load("Level1", Record(b));
    ASSERT_TRUE(StepUntil(world_, [&] { return a.calls > 0 && b.calls > 0; }));
    ASSERT_NE(a.level, nullptr) << a.error;
    EXPECT_EQ(a.level, b.level);

    const int64_t asked = world_.time().frameCount;
    // The level is already loaded by now, yet the callback still waits for a later frame, so
    // callers see one order of events in both cases.
    levels_->Load("Level1", Record(c));
    EXPECT_EQ(c.calls, 0);
    ASSERT_TRUE(StepUntil(world_, [&] { return c.calls > 0; }));
    EXPECT_EQ(c.level, a.level);
    EXPECT_GT(c.frame, asked);
}

// The names of a tree, depth first, indented by depth.
std::vector<std::string> Shape(GameObject& root) {
    std::vector<std::string> out{root.name};
    // Each return from the recursion puts two more spaces in front, so a root R with child A that
    // holds B gives "R", "  A", "    B".
    for (engine::Transform* t : root.transform().children())
        for (std::string& s : Shape(t->gameObject())) out.push_back("  " + s);
    return out;
}

// Placing builds the level as live objects straight under its parent: the same tree, fields and
// wake-up order as a copy of the loaded template placed there, and no template kept.
TEST_F(LevelLoading, APlacedLevelIsWhatACopyOfItsTemplateWouldBeAndNothingIsKept) {
    GameObject& byCopy = world_.CreateObject("ByCopy");
    Outcome loaded;
    levels_->Load("Level1", Record(loaded));
    ASSERT_TRUE(StepUntil(world_, [&] { return loaded.calls > 0; }));
    ASSERT_NE(loaded.level, nullptr) << loaded.error;
    GameObject* copy = world_.Instantiate(*loaded.level, &byCopy.transform());
    ASSERT_NE(copy, nullptr);
    // Dropped before Place is called, so the placed level cannot lean on this template and the
    // IsLoaded check at the end speaks for Place alone. The copy lives on.
    levels_->Release("Level1");
    world_.Step(1.0 / 60.0);
    // Copied by value, since Trace is cleared next and then filled by the placed level.
    const std::vector<std::string> copyTrace = Trace(); // awake, then started

    Trace().clear();
    GameObject& byPlace = world_.CreateObject("ByPlace");
    Outcome placed;
    levels_->Place("Level1", &byPlace.transform(), Record(placed));
    EXPECT_EQ(placed.calls, 0) << "never from inside Place";
    ASSERT_TRUE(StepUntil(world_, [&] { return placed.calls > 0; }));
    ASSERT_NE(placed.level, nullptr) << placed.error;
    // The copy was given one extra step after it was made. The placed level gets the same, so that
    // both traces include the Start lines.
    world_.Step(1.0 / 60.0);
    EXPECT_FALSE(placed.level->isTemplate());
    EXPECT_EQ(placed.level->transform().parent(), &byPlace.transform());
    EXPECT_EQ(Shape(*placed.level), Shape(*copy));
    EXPECT_EQ(Trace(), copyTrace) << "the same components wake in the same order";
    Probe* data = placed.level->GetComponent<Probe>();
    ASSERT_EQ(data->peers.size(), 2u);
    EXPECT_EQ(data->peers[0].get(), placed.level->transform().Find("CrateA")->gameObject().GetComponent<Probe>());
    EXPECT_FALSE(levels_->IsLoaded("Level1"));
    EXPECT_FALSE(levels_->IsLoading("Level1"));
}

TEST_F(LevelLoading, APlaceGoneBeforeTheLevelArrivesGetsNothingBuilt) {
    GameObject& place = world_.CreateObject("Place");
    Outcome out;
    levels_->Place("Level1", &place.transform(), Record(out));
    // No step has run since Place, so the level is still on its way when its parent goes.
    world_.DestroyImmediate(&place);
    ASSERT_TRUE(StepUntil(world_, [&] { return out.calls > 0; }));
    EXPECT_EQ(out.level, nullptr);
    EXPECT_NE(out.error.find("fixtures/levels/Level1.json"), std::string::npos) << out.error;
    EXPECT_TRUE(Trace().empty()) << "nothing of the level woke";
    // Searches for the name inside each root's name instead of comparing whole names, so a root
    // with something added to "Level1" is caught as well.
    for (GameObject* r : world_.roots()) EXPECT_EQ(r->name.find("Level1"), std::string::npos) << r->name;
}

// Two users of one level (the game's flow and a tool, say): the first to let go must not pull it
// from under the other, loaded or still loading.
TEST_F(LevelLoading, EachLoadHoldsTheLevelUntilItsOwnRelease) {
    // Two loads make two holds, dropped one by one from 2 to 1 to 0. The passes differ only in
    // whether the first drop comes before or after delivery.
    for (bool releaseWhileLoading : {false, true}) {
        Outcome a, b;
        levels_->Load("Level1", Record(a));
        levels_->Load("Level1", Record(b));
        if (releaseWhileLoading) levels_->Release("Level1");
        // Both callbacks are awaited even when one hold was dropped during loading: a release does
        // not cancel a callback.
        ASSERT_TRUE(StepUntil(world_, [&] { return a.calls > 0 && b.calls > 0; }));
        ASSERT_NE(b.level, nullptr) << b.error;
        Ref<GameObject> level(b.level);
        if (!releaseWhileLoading) levels_->Release("Level1");
        EXPECT_TRUE(level) << "the other load still holds it";
        EXPECT_TRUE(levels_->IsLoaded("Level1"));
        levels_->Release("Level1");
        EXPECT_FALSE(level) << "the last release destroys it";
        EXPECT_FALSE(levels_->IsLoaded("Level1"));
    }
}

TEST_F(LevelLoading, ReleasingWhileLoadingAbandonsTheLoad) {
    Outcome out;
    levels_->Load("Level1", Record(out));
    // This drops the only hold. IsLoading turns false at once, but the callback is still owed and
    // arrives on a later step with a null level and the reason.
    levels_->Release("Level1");
    EXPECT_FALSE(levels_->IsLoading("Level1"));
    ASSERT_TRUE(StepUntil(world_, [&] { return out.calls > 0; }));
    EXPECT_EQ(out.level, nullptr);
    EXPECT_NE(out.error.find("fixtures/levels/Level1.json: released before it finished loading"), std::string::npos) << out.error;
    EXPECT_FALSE(levels_->IsLoaded("Level1"));
    for (GameObject* r : world_.roots()) EXPECT_NE(r->name, "Level1");
}

TEST_F(LevelLoading, LoadedLevelsOutliveSceneLoadsAndTheWorldWaitsForRunningReads) {
    Outcome out;
    levels_->Load("Level1", Record(out));
    ASSERT_TRUE(StepUntil(world_, [&] { return out.calls > 0; }));
    ASSERT_TRUE(world_.LoadSceneNow("Nested"));
    EXPECT_TRUE(levels_->IsLoaded("Level1"));
    EXPECT_TRUE(engine::IsAlive(out.level));

    // A world torn down with a read in flight neither crashes nor calls back.
    Outcome late;
    {
        World other;
        ContentLoader::Install(other, std::make_shared<ContentLibrary>(FixturesDir()));
        // This world is never stepped, so the load is still undelivered when the block ends and
        // the world is destroyed. The counter lives outside the block, so it can be read
        // afterwards.
        other.GetSystem<LevelAssets>()->Load("Level1", [&](GameObject*, const std::string&) { ++late.calls; });
    }
    EXPECT_EQ(late.calls, 0);
}

} // namespace

namespace {

// Templates that only placed levels use go once no level alive or being placed uses them; what a
// level on screen, code or a scene asked for stays.
TEST(PlacedLevelTemplates, GoOnceNoLevelAliveUsesThemAndTheRestStay) {
    RegisterTestTypes();
    TempContent content;
    // Gives the text of a template with one Probe: probe("shot") ends in "fields": {"label":
    // "shot"}}]}]}. The second argument lands right after the label, so it must begin with a
    // comma.
    auto probe = [](const std::string& label, const std::string& more = "") {
        return R"({"objects": [{"components": [{"type": "Probe", "fields": {"label": ")" + label + "\"" + more + "}}]}]}";
    };
    content.Write("templates/Shared.json", probe("shared"));
    content.Write("templates/Shot.json", probe("shot"));
    // No level lists Shot. It is loaded only because Gun refers to it, so it has to come and go
    // with Gun.
    content.Write("templates/Gun.json", probe("gun", R"(, "prefab": "@Shot")"));
    content.Write("templates/Kept.json", probe("kept"));
    // The order matters: Gun is the second child, and the test reaches it below as children()[1].
    content.Write("levels/WithGun.json", R"({"objects": [{"children": [{"template": "Shared"}, {"template": "Gun"}]}]})");
    content.Write("levels/Plain.json", R"({"objects": [{"children": [{"template": "Shared"}]}]})");
    World world;
    ContentLoader& loader = ContentLoader::Install(world, std::make_shared<ContentLibrary>(content.root()));
    LevelAssets& levels = *world.GetSystem<LevelAssets>();
    ASSERT_TRUE(loader.Template("Kept")) << "asked for by code";
    // Waits for delivery before returning, as the callback writes into this call's own Outcome.
    // Returns null when the level failed, so callers check the result.
    auto place = [&](const std::string& name) {
        Outcome out;
        levels.Place(name, nullptr, [&](GameObject* level, const std::string& error) {
            ++out.calls;
            out.level = level;
            out.error = error;
        });
        EXPECT_TRUE(StepUntil(world, [&] { return out.calls > 0; }));
        EXPECT_NE(out.level, nullptr) << out.error;
        return out.level;
    };
    // Sorted so that the comparisons do not depend on the order in which the loader lists its
    // templates.
    auto loaded = [&] {
        std::vector<std::string> names = loader.LoadedTemplateNames();
        std::sort(names.begin(), names.end());
        return names;
    };

    GameObject* withGun = place("WithGun");
    ASSERT_NE(withGun, nullptr);
    Probe* gun = withGun->transform().children()[1]->gameObject().GetComponent<Probe>();
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Gun", "Kept", "Shared", "Shot"}));

    GameObject* plain = place("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Gun", "Kept", "Shared", "Shot"})) << "the gun's level is still on screen";
    EXPECT_TRUE(gun->prefab) << "what it fires is still there";

    // Gun and Shot lose their last user here, while the first Plain level still uses Shared and
    // Kept was asked for by code. The list is read again only after another level has been placed.
    world.DestroyImmediate(withGun);
    ASSERT_NE(place("Plain"), nullptr);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Kept", "Shared"}));

    ASSERT_NE(place("WithGun"), nullptr) << "a template let go is built again when a level needs it";
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Gun", "Kept", "Shared", "Shot"}));
}

} // namespace
