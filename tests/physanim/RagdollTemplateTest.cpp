// The Ragdoll template in content is the character the game plays: built from the file it has
// the structure, tags, layers, bodies and joints of the code builder, and it stands. The game's
// own components on it are checked here as wiring only; the game's tests load it whole.

#include "physanim/RagdollProbe.hpp"

#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/animation/RegisterAnimationTypes.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/physanim/RegisterPhysAnimTypes.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/MeshLibrary.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <string>

using namespace engine;
using namespace engine::humanoid;

namespace {

// The template's game components (the character script and its head look-at) belong to the
// game's own tests; here the file is built with the engine's types only.
const std::set<std::string> kGameTypes = {"characterscript", "animatorIl", "RagDollData"};

// Takes the object by value, filters its component list, recurses into the children and returns
// the result. The caller's JSON stays as it was, so a caller that wants the filtered tree has to
// use the return value. One set is passed through the whole recursion and gathers the dropped type
// names from every level.
nlohmann::json StripGameComponents(nlohmann::json o, std::set<std::string>& stripped) {
    if (o.contains("components")) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& c : o["components"]) {
            if (kGameTypes.count(c["type"].get<std::string>())) stripped.insert(c["type"].get<std::string>());
            else kept.push_back(c);
        }
        // Written back even when everything was dropped, so the key stays, holding an empty array
        // rather than null.
        o["components"] = kept;
    }
    // Here c refers into this call's own copy, so assigning the result back replaces each child in
    // place.
    if (o.contains("children"))
        for (auto& c : o["children"]) c = StripGameComponents(c, stripped);
    return o;
}

// A file that can't be opened gives the parser empty input, which throws; the test then fails at
// once instead of going on with an empty document.
nlohmann::json ReadContent(const std::string& relative) {
    std::ifstream in(std::string(RAGDOLL_CONTENT_DIR) + "/" + relative);
    return nlohmann::json::parse(in);
}

// An object of the template document by id, depth first.
const nlohmann::json* FindById(const nlohmann::json& o, const std::string& id) {
    // An object without an id counts as having an empty one, so it doesn't match a real id. The
    // pointer returned points into the document passed in and is good only while that document
    // lives and is not changed.
    if (o.value("id", "") == id) return &o;
    if (o.contains("children"))
        for (auto& c : o["children"])
            if (auto* f = FindById(c, id)) return f;
    return nullptr;
}

// The base's world exists before this constructor body runs, so the loader can be installed into
// it. The engine's component types are registered here, once for each fixture, ahead of the first
// BuildTemplate call.
struct TemplateWorld : ragdolltest::RagdollWorld {
    ContentLoader* loader = nullptr;
    TemplateWorld() {
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        RegisterAnimationTypes();
        RegisterPhysAnimTypes();
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));
    }
    // The template built from its file, then copied into the scene.
    GameObject* Instance(const char* name, Vec3 at = {}) {
        std::set<std::string> stripped;
        nlohmann::json doc = ReadContent(std::string("templates/") + name + ".json");
        // The filtered root goes back into the document because BuildTemplate takes the whole
        // document, not one object. The set of stripped names is not looked at here; the wiring
        // test checks it.
        doc["objects"][0] = StripGameComponents(doc["objects"][0], stripped);
        std::string error;
        GameObject* t =
            loader->BuildTemplate(doc, DocumentKind::Template, std::string("templates/") + name + ".json", name, error);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. A failed build is reported with the loader's error text and null is returned, so
        // callers must check the result.
        EXPECT_TRUE(t) << error;
        return t ? world.Instantiate(*t, at, Quat::Identity()) : nullptr;
    }
    // A variant file: the template it copies, with its animator overrides applied.
    GameObject* Variant(const char* name, Vec3 at) {
        // Held by value: the parsed document is a temporary that dies at the end of this
        // statement, and a reference into it would dangle.
        nlohmann::json root = ReadContent(std::string("templates/") + name + ".json")["objects"][0];
        GameObject* o = Instance(root["template"].get<std::string>().c_str(), at);
        if (!o) return nullptr;
        // Overrides go onto the scene copy made by Instance, each path being looked up from the
        // copy's root. A path that finds nothing is reported and skipped, and the remaining
        // overrides are still applied.
        for (auto& ov : root["overrides"]) {
            Transform* t = o->transform().Find(ov["path"].get<std::string>());
            EXPECT_TRUE(t) << name << ": " << ov["path"];
            EXPECT_EQ(ov["type"], "Animator") << name;
            if (t && t->gameObject().GetComponent<Animator>()) {
                EXPECT_TRUE(t->gameObject().GetComponent<Animator>()->SetController(
                    ov["fields"]["runtimeAnimatorController"].get<std::string>()));
            }
        }
        return o;
    }
};

// The ASSERT leaves only this helper, not the test that called it, so the caller goes on to its
// next check. The kind must match exactly; the measurements may differ by up to 1e-4, and all of
// them are compared whatever the kind.
void ExpectSameShape(const Collider* a, const Collider* b, const std::string& where) {
    ASSERT_TRUE(a && b) << where;
    ColliderShape sa = a->Shape(), sb = b->Shape();
    EXPECT_EQ(sa.kind, sb.kind) << where;
    EXPECT_LT(Vec3::Distance(sa.center, sb.center), 1e-4f) << where;
    EXPECT_LT(Vec3::Distance(sa.size, sb.size), 1e-4f) << where;
    EXPECT_NEAR(sa.radius, sb.radius, 1e-4f) << where;
    EXPECT_NEAR(sa.height, sb.height, 1e-4f) << where;
}

} // namespace

// The two ragdolls stand 6 units apart on x, one from the file and one from code. Bones are
// therefore compared by local position, which the offset between the roots does not enter, and the
// test runs no steps that could move them.
TEST(RagdollTemplate, MatchesTheBuilderPartForPart) {
    TemplateWorld w;
    GameObject* instance = w.Instance("Ragdoll", {3, 0, 0});
    ASSERT_TRUE(instance);
    RagdollParts file = FindRagdollParts(*instance);
    RagdollParts code = w.Spawn({-3, 0, 0}, "Idle");

    // The root's children: behaviours, the rig with the bodies, the animated character third.
    ASSERT_EQ(instance->transform().childCount(), 3);
    EXPECT_EQ(instance->transform().GetChild(0)->gameObject().name, "Behaviours");
    EXPECT_EQ(instance->transform().GetChild(1)->gameObject().name, "PuppetMaster");
    EXPECT_EQ(instance->transform().GetChild(2)->gameObject().name, "Character");
    ASSERT_TRUE(file.rig && file.animator && file.eyesAnimator && file.bodyCollider);
    EXPECT_EQ(file.animator->runtimeAnimatorController->name(), "Idle");
    EXPECT_EQ(file.bodyCollider->tag, "FakeTag");

    const int enemy = LayerTable::Global().NameToLayer("Enemy");
    for (int i = 0; i < kPhysicalBoneCount; ++i) {
        GameObject* a = file.bones[static_cast<size_t>(i)];
        GameObject* b = code.bones[static_cast<size_t>(i)];
        ASSERT_TRUE(a) << kPhysicalBones[static_cast<size_t>(i)];
        std::string where(kPhysicalBones[static_cast<size_t>(i)]);
        EXPECT_EQ(a->name, b->name);
        EXPECT_EQ(a->tag, PhysicalBone(i).tag) << where;
        EXPECT_EQ(a->layer(), enemy) << where;
        EXPECT_LT(Vec3::Distance(a->transform().localPosition(), b->transform().localPosition()), 1e-4f) << where;
        auto* ra = a->GetComponent<Rigidbody>();
        ASSERT_TRUE(ra) << where;
        EXPECT_EQ(ra->mass(), b->GetComponent<Rigidbody>()->mass()) << where;
        EXPECT_EQ(ra->collisionDetectionMode(), b->GetComponent<Rigidbody>()->collisionDetectionMode()) << where;
        // The first bone's shape is taken from the separate bodyCollider object; every other bone
        // carries its collider itself.
        ExpectSameShape(i == 0 ? file.bodyCollider->GetComponent<Collider>() : a->GetComponent<Collider>(),
                        i == 0 ? code.bodyCollider->GetComponent<Collider>() : b->GetComponent<Collider>(), where);
        auto* ja = a->GetComponent<ConfigurableJoint>();
        auto* jb = b->GetComponent<ConfigurableJoint>();
        // Both joints must be present or both absent, which is why testing ja alone is enough
        // before jb is used below.
        ASSERT_EQ(ja == nullptr, jb == nullptr) << where;
        if (ja) {
            // Compared by name, since each ragdoll's joints connect to its own bodies and the
            // pointers would differ.
            EXPECT_EQ(ja->connectedBody()->gameObject().name, jb->connectedBody()->gameObject().name) << where;
            EXPECT_EQ(ja->lowAngularXLimit(), jb->lowAngularXLimit()) << where;
            EXPECT_EQ(ja->highAngularXLimit(), jb->highAngularXLimit()) << where;
            EXPECT_EQ(ja->angularYLimit(), jb->angularYLimit()) << where;
            EXPECT_EQ(ja->angularZLimit(), jb->angularZLimit()) << where;
            // The motions are held to fixed modes rather than to the builder's joint, so a change
            // made to both sides alike is still noticed.
            EXPECT_EQ(ja->angularXMotion(), ConfigurableJointMotion::Limited) << where;
            EXPECT_EQ(ja->xMotion(), ConfigurableJointMotion::Locked) << where;
        }
        ASSERT_TRUE(file.webItems[static_cast<size_t>(i)] && file.whipItems[static_cast<size_t>(i)]) << where;
        EXPECT_FALSE(file.webItems[static_cast<size_t>(i)]->activeSelf()) << where;
        EXPECT_FALSE(file.whipItems[static_cast<size_t>(i)]->activeSelf()) << where;
    }
    EXPECT_EQ(file.electricParticles.size(), 2u);
    EXPECT_EQ(file.fireParticles.size(), 2u);
    for (ParticleSystem* p : file.electricParticles) EXPECT_FALSE(p->playOnAwake);
    ASSERT_TRUE(file.bodyRenderer && file.headRenderer);
    auto* body = dynamic_cast<SkinnedMeshRenderer*>(file.bodyRenderer);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->bones.size(), 15u);
    // Pointer equality: the renderer must share the library's mesh, and an equal copy would fail.
    EXPECT_EQ(body->sharedMesh, MeshLibrary::Global().Find("HumanoidBody")) << "the skinned body, made in code";
}

// Works on the raw JSON without building a world, because the game's component types are not
// registered here.
TEST(RagdollTemplate, CharacterComponentIsWiredToTheParts) {
    nlohmann::json root = ReadContent("templates/Ragdoll.json")["objects"][0];
    std::set<std::string> stripped;
    // Called only to fill the set. The result is dropped, and root still holds the character
    // script that is searched for next.
    StripGameComponents(root, stripped);
    // Set equality fails on a missing type, but repeats merge, so it doesn't tell how often each
    // type occurs.
    EXPECT_EQ(stripped, kGameTypes)
        << "the character script on the root, the head look-at and the look list's entry beside the animator";
    const nlohmann::json* script = nullptr;
    for (auto& c : root["components"])
        if (c["type"] == "characterscript") script = &c["fields"];
    ASSERT_TRUE(script);
    // A reference is a string with one leading character before the id, so "xAB" gives "AB".
    auto idOf = [](const nlohmann::json& ref) { return ref.get<std::string>().substr(1); };
    // A reference that leads nowhere yields "(missing)", which keeps it apart from an object that
    // has no name and shows up in the failure message.
    auto nameOf = [&](const nlohmann::json& ref) {
        const nlohmann::json* o = FindById(root, idOf(ref));
        return o ? o->value("name", "") : std::string("(missing)");
    };
    EXPECT_EQ(nameOf((*script)["anim"]), "Character");
    EXPECT_EQ(nameOf((*script)["IKAnim"]), "Character");
    EXPECT_EQ(nameOf((*script)["eyes_Anim"]), "Eyes");
    EXPECT_EQ(nameOf((*script)["MuscleRig"]), "PuppetMaster");
    EXPECT_EQ(nameOf((*script)["affectedBone"]), "mixamorig:Head");
    EXPECT_EQ(nameOf((*script)["bodyMesh"]), "Body");
    EXPECT_EQ(nameOf((*script)["headMesh"]), "HeadMesh");
    ASSERT_EQ((*script)["Ragdoll_Rb"].size(), 15u);
    ASSERT_EQ((*script)["WebItems"].size(), 15u);
    ASSERT_EQ((*script)["WhipItems"].size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        // The order of the array matters: entry i must be physical bone i, as the web and whip
        // lists are matched to it by index.
        EXPECT_EQ(nameOf((*script)["Ragdoll_Rb"][i]), kPhysicalBones[i]);
        EXPECT_EQ(nameOf((*script)["WebItems"][i]), "Web");
        EXPECT_EQ(nameOf((*script)["WhipItems"][i]), "Whip");
        // Piece i sits on bone i.
        const nlohmann::json* bone = FindById(root, idOf((*script)["Ragdoll_Rb"][i]));
        ASSERT_TRUE(bone);
        // All webs share one name, so the name can't show which bone a piece belongs to. Searching
        // from the bone instead of the root proves the piece lies under it.
        EXPECT_TRUE(FindById(*bone, idOf((*script)["WebItems"][i]))) << kPhysicalBones[i];
        EXPECT_TRUE(FindById(*bone, idOf((*script)["WhipItems"][i]))) << kPhysicalBones[i];
    }
    EXPECT_EQ((*script)["ElectricDeathParticles"].size(), 2u);
    EXPECT_EQ((*script)["FireDeathParticles"].size(), 2u);
    for (auto& p : (*script)["ElectricDeathParticles"]) EXPECT_EQ(nameOf(p), "ElectricParticles");
    for (auto& p : (*script)["FireDeathParticles"]) EXPECT_EQ(nameOf(p), "FireParticles");
}

TEST(RagdollTemplate, StandsAndItsVariantsPlayTheirSets) {
    TemplateWorld w;
    GameObject* standing = w.Instance("Ragdoll", {0, 0, 0});
    GameObject* waving = w.Variant("RagdollWaving", {2, 0, 0});
    GameObject* dancing = w.Variant("RagdollDancing", {-2, 0, 0});
    GameObject* sitting = w.Variant("RagdollSitting", {4, 0, 0});
    ASSERT_TRUE(standing && waving && dancing && sitting);
    // The seated variant is checked by its controller's name only; the loop below leaves it out
    // because its height limit is meant for upright bodies.
    EXPECT_EQ(FindRagdollParts(*sitting).animator->runtimeAnimatorController->name(), "Sitting");
    w.Run(4.0f);
    for (GameObject* g : {standing, waving, dancing}) {
        RagdollParts r = FindRagdollParts(*g);
        ASSERT_TRUE(ragdolltest::AllFinite(r));
        Transform& animatedHead = *r.animator->transform().FindDeep("mixamorig:Head");
        // Bone 8 is the physical head, which has to stay within 0.05 of the animated one.
        EXPECT_LT(Vec3::Distance(r.bones[8]->transform().position(), animatedHead.position()), 0.05f) << g->name;
        // The distance alone would also pass if the animated character sank together with the
        // body, so the height is checked as well.
        EXPECT_GT(r.bones[8]->transform().position().y, 1.45f) << g->name;
    }
    RagdollParts wave = FindRagdollParts(*waving);
    // Bone 14 is the hand. Both heights are read from the physical bodies at the single moment the
    // run ends, not as a peak over the wave.
    EXPECT_GT(wave.bones[14]->transform().position().y, wave.bones[8]->transform().position().y + 0.05f)
        << "the hand waves over the head";
}
