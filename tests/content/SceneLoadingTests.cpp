/*
 * Builds scenes and templates from JSON files and checks the objects that come out, mostly with
 * the fixture scene "Nested". The tests find objects by name or path and follow the references
 * between their components, because a reference that lands on the wrong copy looks fine until its
 * address is compared. Trace holds the order in which components woke and started. The loader
 * keeps one template per name in a world, so tests can compare template pointers directly.
 */
#include "content/ContentTestTypes.hpp"

#include <algorithm>

namespace {

using namespace content_test;
using engine::ContentLibrary;
using engine::ContentLoader;
using engine::GameObject;
using engine::Transform;
using engine::World;

// Each test gets its own world and loader, so templates built by one test are not there in the
// next.
class SceneLoading : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        Trace().clear();
        loader_ = &ContentLoader::Install(world_, std::make_shared<ContentLibrary>(FixturesDir()));
    }
    // Null both when no object has that name and when the object has no Probe.
    Probe* ProbeOf(const std::string& name) {
        GameObject* g = world_.Find(name);
        return g ? g->GetComponent<Probe>() : nullptr;
    }

    World world_;
    ContentLoader* loader_ = nullptr;
};

TEST_F(SceneLoading, BuildsNestedObjectsWithComponentsPosesAndReferences) {
    std::string error;
    ASSERT_TRUE(world_.LoadSceneNow("Nested", &error)) << error;

    GameObject* player = world_.Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->tag, "Player");
    EXPECT_EQ(player->layer(), 7);
    EXPECT_NEAR(player->transform().localPosition().y, 2.0f, 1e-5f);
    EXPECT_NEAR(player->transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(player->transform().localScale().x, 2.0f, 1e-5f);
    // The path is followed child by child from the player: first Hand, then Gun below it.
    Transform* gunT = player->transform().Find("Hand/Gun");
    ASSERT_NE(gunT, nullptr);
    GameObject& gun = gunT->gameObject();

    Probe* p = player->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size.z, 3.0f);
    EXPECT_EQ(p->peer.get(), gun.GetComponent<Probe>()) << "forward reference to a later object";
    // The field's type decides what a reference yields: peer holds a Probe, target a GameObject
    // and anchor a Transform.
    EXPECT_EQ(p->target.get(), world_.Find("Floor"));
    EXPECT_EQ(p->prefab.get(), loader_->Template("Crate")) << "@Name is the template's root";
    EXPECT_TRUE(p->prefab->isTemplate());
    EXPECT_EQ(gun.GetComponent<Probe>()->anchor.get(), player->transform().Find("Hand"));

    Spinner* spinner = gun.GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    // The component is switched off but its fields are still filled in, as the speed shows.
    EXPECT_FALSE(spinner->enabled());
    EXPECT_EQ(spinner->speed, 4.0f);

    Probe* floor = ProbeOf("Floor");
    EXPECT_EQ(world_.Find("Floor")->layer(), 3);
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(floor->peers.size(), 2u);
    EXPECT_EQ(floor->peers[0].get(), p);
    EXPECT_EQ(floor->peers[1].get(), gun.GetComponent<Probe>()) << "\"#id/Type\" picks that component";
    EXPECT_EQ(floor->spinner.get(), spinner);
}

TEST_F(SceneLoading, TemplateInstancesAreNamedCopiesWithOverridesAndInnerReferences) {
    std::string error;
    ASSERT_TRUE(world_.LoadSceneNow("Nested", &error)) << error;

    GameObject* crate1 = world_.Find("Crate1");
    ASSERT_NE(crate1, nullptr);
    EXPECT_FALSE(crate1->isTemplate());
    EXPECT_EQ(crate1->tag, "Prop");
    EXPECT_EQ(crate1->layer(), 8);
    EXPECT_NEAR(crate1->transform().localPosition().x, 5.0f, 1e-5f);
    // Looked up from crate1 and not from the world, since the second crate has a child named Lid
    // as well.
    GameObject& lid = crate1->transform().Find("Lid")->gameObject();
    Probe* root = crate1->GetComponent<Probe>();
    Probe* lidProbe = lid.GetComponent<Probe>();
    EXPECT_EQ(root->peer.get(), lidProbe) << "references inside the copy point into the copy";
    EXPECT_EQ(lidProbe->target.get(), crate1);
    EXPECT_EQ(lidProbe->label, "lid override");
    EXPECT_EQ(lidProbe->peer.get(), world_.Find("Player")->GetComponent<Probe>()) << "override refers into the scene";

    // An unnamed instance takes the template's name, without "(Clone)"; it was placed inactive.
    auto all = world_.FindObjectsOfType<Probe>(true);
    // The list was fetched with true, which lets inactive objects in; this crate would be missing
    // otherwise. Matching the object's name picks the crate's root, since the probe on its Lid
    // sits on an object with another name.
    auto second = std::find_if(all.begin(), all.end(),
                               [&](Probe* q) { return q->gameObject().name == "Crate" && &q->gameObject() != crate1; });
    ASSERT_NE(second, all.end());
    EXPECT_FALSE((*second)->gameObject().activeSelf());
    // Still the template's own label: the override placed on the first crate's lid did not leak
    // into the template or its other copies.
    EXPECT_EQ((*second)->gameObject().transform().Find("Lid")->gameObject().GetComponent<Probe>()->label, "lid");

    // The inactive object still has its fields.
    auto hidden = std::find_if(all.begin(), all.end(), [](Probe* q) { return q->label == "hidden"; });
    ASSERT_NE(hidden, all.end());
    EXPECT_EQ((*hidden)->target.get(), crate1);
}

TEST_F(SceneLoading, EveryAwakeRunsAfterAllFieldsAndBeforeAnyStart) {
    std::string error;
    ASSERT_TRUE(world_.LoadSceneNow("Nested", &error)) << error;
    // A reference to the running list, not a copy, so it grows when the world steps below.
    const auto& t = Trace();
    // Awake sees fields set on objects later in the file and template overrides.
    EXPECT_NE(std::find(t.begin(), t.end(), "Awake player peer=gun"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "Awake lid override peer=player"), t.end());
    // Searching backwards from position 0 can only match at the very front, so this asks whether
    // the line starts with "Start".
    EXPECT_TRUE(std::none_of(t.begin(), t.end(), [](const std::string& s) { return s.rfind("Start", 0) == 0; }));
    EXPECT_TRUE(std::none_of(t.begin(), t.end(), [](const std::string& s) { return s.find("hidden") != std::string::npos; }))
        << "an inactive object does not wake";
    const size_t awakes = t.size();
    EXPECT_EQ(awakes, 5u); // player, gun, floor, Crate1 root and lid; the inactive crate sleeps

    world_.Step(1.0 / 60.0);
    // Five Awake lines and five Start lines make 10. The loop then requires entries 5 to 9 to be
    // Start lines, so nothing wakes a second time.
    ASSERT_EQ(t.size(), awakes * 2);
    for (size_t i = awakes; i < t.size(); ++i) EXPECT_EQ(t[i].rfind("Start", 0), 0u) << t[i];
}

TEST_F(SceneLoading, InstantiatingALoadedTemplateKeepsReferencesInsideTheCopy) {
    GameObject* crate = loader_->Template("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->isTemplate());
    EXPECT_EQ(crate->name, "Crate");
    EXPECT_EQ(loader_->Template("Crate"), crate) << "one template per world";

    GameObject* copy = world_.Instantiate(*crate);
    ASSERT_NE(copy, nullptr);
    Probe* root = copy->GetComponent<Probe>();
    Probe* lid = copy->transform().Find("Lid")->gameObject().GetComponent<Probe>();
    // Compared with the lid found inside the copy: a plain copy of the pointer would still lead to
    // the template's lid.
    EXPECT_EQ(root->peer.get(), lid);
    EXPECT_EQ(root->anchor.get(), &lid->transform());
    EXPECT_EQ(lid->target.get(), copy);
    // Copying must not rewire the source, or the next copy would be made from references into this
    // one.
    EXPECT_NE(crate->GetComponent<Probe>()->peer.get(), lid) << "the template keeps its own references";
}

TEST_F(SceneLoading, SceneSwitchReplacesTheSceneAndKeepsTemplates) {
    std::string error;
    ASSERT_TRUE(world_.LoadSceneNow("Nested", &error)) << error;
    // Fetched before the switch, so that the same address can be expected afterwards.
    GameObject* crate = loader_->Template("Crate");
    world_.LoadScene("Nested");
    // LoadScene only asks for the switch and the step carries it out, whereas LoadSceneNow is done
    // when it returns. The two together make the load count 2.
    world_.Step(1.0 / 60.0);
    EXPECT_EQ(world_.sceneLoadCount(), 2);
    // Five is the number of active probes in one "Nested" scene; ten would mean that the old scene
    // was still there.
    EXPECT_EQ(world_.FindObjectsOfType<Probe>().size(), 5u) << "the old scene is gone, the new one in";
    EXPECT_TRUE(engine::IsAlive(crate));
    EXPECT_EQ(loader_->Template("Crate"), crate);
}

TEST_F(SceneLoading, TemplatesMayReferToThemselvesAndBeVariantsOfOthers) {
    TempContent content;
    // BigCrate is built on Crate, and this world reads from the temporary folder alone, so the
    // base file has to be copied there.
    content.Copy(FixturesDir() / "templates/Crate.json", "templates/Crate.json");
    // A projectile that spawns more of itself, and a big crate that is a crate with a new scale.
    content.Write("templates/Shot.json",
                  R"({"objects":[{"components":[{"type":"Probe","fields":{"label":"shot","prefab":"@Shot"}}]}]})");
    content.Write("templates/BigCrate.json",
                  R"({"objects":[{"template":"Crate","name":"BigCrate","scale":[3,3,3],
                      "overrides":[{"type":"Probe","fields":{"label":"big"}}]}]})");
    World world;
    ContentLoader& loader = ContentLoader::Install(world, std::make_shared<ContentLibrary>(content.root()));
    std::string error;
    GameObject* shot = loader.Template("Shot", &error);
    ASSERT_NE(shot, nullptr) << error;
    // The reference leads back to the very template being built, so building it must not start
    // another Shot.
    EXPECT_EQ(shot->GetComponent<Probe>()->prefab.get(), shot);

    GameObject* big = loader.Template("BigCrate", &error);
    ASSERT_NE(big, nullptr) << error;
    EXPECT_TRUE(big->isTemplate());
    // Being a template applies to the whole tree, including the child taken over from Crate.
    EXPECT_TRUE(big->transform().Find("Lid")->gameObject().isTemplate());
    EXPECT_EQ(big->transform().parent(), nullptr);
    EXPECT_EQ(big->GetComponent<Probe>()->label, "big");
    // The variant's references point to its own Lid and not to the one in the Crate template.
    EXPECT_EQ(big->GetComponent<Probe>()->peer.get(), big->transform().Find("Lid")->gameObject().GetComponent<Probe>());
    EXPECT_TRUE(LiveRoots(world).empty()) << "building templates makes no live objects";
}

TEST_F(SceneLoading, CheckAllReportsEveryBrokenFile) {
    // The fixtures hold two broken levels on purpose.
    std::vector<std::string> errors = loader_->CheckAll();
    // The checks below rely on the order of the errors, BadField before BadJson. Another broken
    // file among the fixtures would change this count.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("levels/BadField.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("levels/BadJson.json:4:3"), std::string::npos) << errors[1];
    EXPECT_TRUE(LiveRoots(world_).empty());
    EXPECT_TRUE(Trace().empty()) << "checking wakes nothing";
}

} // namespace
