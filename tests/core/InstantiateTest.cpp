/*
 * Checks that World::Instantiate carries reflected fields over to a copied object tree and turns
 * references within the tree towards the matching parts of the copy, and that the same field table
 * reads values from JSON. Linker is the main subject: its Reflect supplies the fields for both
 * paths, and EnumNames supplies the texts for its enum. The copying tests build an original,
 * instantiate it and compare the two. The others work directly with TypeInfo, FieldCodec and the
 * registry, where a failed read returns false and leaves its reason in the FieldReadContext.
 */
#include "Probe.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

enum class Kind { Small, Large };

class Linker : public Component {
public:
    Ref<GameObject> target;
    Ref<Transform> bone;
    Ref<Probe> probe;
    Ref<GameObject> outside;
    std::vector<Ref<Transform>> bones;
    float speed = 1;
    Kind kind = Kind::Small;
    std::string runtimeOnly; // not a designer field: a copy starts without it

    // The quoted names are the keys that FindField matches, so changing one breaks lookups by text
    // even when the member keeps its name.
    static void Reflect(TypeBuilder<Linker>& t) {
        t.Field("target", &Linker::target);
        t.Field("bone", &Linker::bone);
        t.Field("probe", &Linker::probe);
        t.Field("outside", &Linker::outside);
        t.Field("bones", &Linker::bones);
        t.Field("speed", &Linker::speed);
        t.Field("kind", &Linker::kind);
    }
};

} // namespace

template <>
struct engine::EnumNames<Kind> {
    // JSON text is matched against these names, and the error for an unknown one lists them in
    // this order, as "Small Large".
    static constexpr std::pair<Kind, std::string_view> values[] = {{Kind::Small, "Small"}, {Kind::Large, "Large"}};
};

TEST(Instantiate, CopiesComponentsAndPointsReferencesIntoTheCopy) {
    World world;
    GameObject& tpl = world.CreateTemplateObject("Ragdoll");
    GameObject& head = world.CreateTemplateObject("Head", &tpl.transform());
    head.transform().SetLocalPosition({0, 1.7f, 0});
    head.tag = "head";
    head.SetLayer(7);
    auto& probe = head.AddComponent<Probe>();
    probe.label = "head-probe";
    GameObject& scene = world.CreateObject("Scene");
    auto& link = tpl.AddComponent<Linker>();
    link.target = &head;
    link.bone = &head.transform();
    link.probe = &probe;
    link.outside = &scene;
    // Head first, then root: the copy has to keep the order of the list as well as redirect each
    // entry.
    link.bones = {&head.transform(), &tpl.transform()};
    link.speed = 4;
    link.kind = Kind::Large;
    link.runtimeOnly = "set at runtime";

    EXPECT_FALSE(tpl.activeInHierarchy()) << "templates never run";
    GameObject* copy = world.Instantiate(tpl, Vec3{5, 0, 0}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Ragdoll(Clone)");
    EXPECT_TRUE(copy->activeInHierarchy());
    auto* l = copy->GetComponent<Linker>();
    ASSERT_NE(l, nullptr);
    GameObject* copiedHead = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(l->target.get(), copiedHead);
    EXPECT_EQ(l->bone.get(), &copiedHead->transform());
    EXPECT_EQ(l->probe.get(), copiedHead->GetComponent<Probe>());
    EXPECT_EQ(l->outside.get(), &scene) << "references outside the original stay as they are";
    ASSERT_EQ(l->bones.size(), 2u);
    EXPECT_EQ(l->bones[0].get(), &copiedHead->transform());
    EXPECT_EQ(l->bones[1].get(), &copy->transform());
    EXPECT_EQ(l->speed, 4);
    EXPECT_EQ(l->kind, Kind::Large);
    EXPECT_TRUE(l->runtimeOnly.empty());
    EXPECT_EQ(copiedHead->tag, "head");
    EXPECT_EQ(copiedHead->layer(), 7);
    EXPECT_EQ(copiedHead->GetComponent<Probe>()->label, "head-probe");
    // The root was placed at (5, 0, 0) without rotation and the head sits at (0, 1.7, 0) below it,
    // so the head ends up at x 5 and y 1.7 in the world.
    EXPECT_NEAR(copiedHead->transform().position().x, 5, 1e-5);
    EXPECT_NEAR(copiedHead->transform().position().y, 1.7, 1e-5);
}

TEST(Instantiate, CopyWakesAfterAllItsFieldsAreSet) {
    struct WakeReader : Component {
        Ref<GameObject> other;
        bool hadOtherInAwake = false;
        // The reference is sampled inside Awake because a check after Instantiate returns would
        // also pass if the field were filled in too late.
        void Awake() override { hadOtherInAwake = static_cast<bool>(other); }
        static void Reflect(TypeBuilder<WakeReader>& t) { t.Field("other", &WakeReader::other); }
    };
    World world;
    GameObject& tpl = world.CreateTemplateObject("T");
    GameObject& child = world.CreateTemplateObject("child", &tpl.transform());
    tpl.AddComponent<WakeReader>().other = &child;
    GameObject* copy = world.Instantiate(tpl);
    EXPECT_TRUE(copy->GetComponent<WakeReader>()->hadOtherInAwake);
}

TEST(Instantiate, InactiveOriginalGivesAnInactiveCopy) {
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    GameObject& original = world.CreateObject("o");
    auto& p = original.AddComponent<Probe>();
    p.journal = &j;
    p.label = "o";
    // Switched off before the copy is made, so the copy has to take over the object's own flag.
    original.SetActive(false);
    GameObject* copy = world.Instantiate(original);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(j.Count("o.Awake"), 0);
}

TEST(Instantiate, FieldsReadFromJsonThroughTheRegistry) {
    World world;
    GameObject& go = world.CreateObject("go");
    auto& l = go.AddComponent<Linker>();
    const TypeInfo& type = l.GetType();
    FieldReadContext ctx;
    ASSERT_TRUE(type.FindField("speed")->read(l, 2.5, ctx));
    // 2.5 has an exact float form, so plain equality holds after the conversion from double.
    EXPECT_EQ(l.speed, 2.5f);
    ASSERT_TRUE(type.FindField("kind")->read(l, "Large", ctx));
    EXPECT_EQ(l.kind, Kind::Large);
    EXPECT_FALSE(type.FindField("kind")->read(l, "Huge", ctx));
    EXPECT_NE(ctx.error.find("Small Large"), std::string::npos);
    EXPECT_FALSE(type.FindField("speed")->read(l, "fast", ctx));
    // The context is reused after the enum failure, and comparing the whole text shows that the
    // new message replaces the old one.
    EXPECT_EQ(ctx.error, "expected a number");
    EXPECT_FALSE(type.FindField("target")->read(l, "#nobody", ctx)) << "no resolver outside content";
}

TEST(Registry, TypesAreFoundByTheirClassName) {
    // Registering first lets Find succeed whichever tests ran before this one.
    TypeRegistry::Global().Ensure<Linker>();
    const TypeInfo* t = TypeRegistry::Global().Find("Linker");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->FindField("bones"), nullptr);
    EXPECT_EQ(t->FindField("runtimeOnly"), nullptr);
    EXPECT_TRUE(static_cast<bool>(t->create));
}

TEST(Registry, LayerMasksReadFromNames) {
    LayerMask m;
    FieldReadContext ctx;
    // An array combines the layers it names: Enemy is layer 7 and Default is layer 0, so the mask
    // contains both but not 6.
    ASSERT_TRUE(FieldCodec<LayerMask>::Read(nlohmann::json::array({"Enemy", "Default"}), m, ctx));
    EXPECT_TRUE(m.Contains(LayerTable::Global().NameToLayer("Enemy")));
    EXPECT_TRUE(m.Contains(0));
    EXPECT_FALSE(m.Contains(6));
    // A lone string is read as a single layer name, so the error quotes the whole of it.
    EXPECT_FALSE(FieldCodec<LayerMask>::Read("Nowhere", m, ctx));
    EXPECT_EQ(ctx.error, "unknown layer 'Nowhere'");
    EXPECT_EQ(LayerTable::Global().NameToLayer("Enemy"), 7);
}
