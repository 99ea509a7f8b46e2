// The Ragdoll template in content is the character the game plays: built from the file it has
// the structure, tags, layers, bodies and joints of the code builder, and it stands.

#include "animation/RagdollProbe.hpp"

#include "game/ragdoll/RegisterRagdollTypes.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/animation/RegisterAnimationTypes.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::humanoid;

namespace {

// Holds template instances and code-built ragdolls in one world: Instance makes the first kind,
// and Spawn, from the base, the second.
struct TemplateWorld : ragdolltest::RagdollWorld {
    ContentLoader* loader = nullptr;
    TemplateWorld() {
        // All four groups of types are registered before the loader is installed, and so before
        // any template is asked for.
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        RegisterAnimationTypes();
        game::RegisterRagdollTypes();
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));
    }
    // Places a copy of the named template at the given point, unrotated. When the template does
    // not load, it records the failure with the loader's message and returns null, so callers
    // assert on the result before using it.
    GameObject* Instance(const char* name, Vec3 at = {}) {
        std::string error;
        GameObject* t = loader->Template(name, &error);
        // An EXPECT, because gtest's ASSERT macros can only be used in functions that return void.
        EXPECT_TRUE(t) << error;
        return t ? world.Instantiate(*t, at, Quat::Identity()) : nullptr;
    }
};

// The ASSERT ends only this helper, not the test that called it, so the remaining checks for that
// bone still run. The label names the bone in each message.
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

TEST(RagdollTemplate, MatchesTheBuilderPartForPart) {
    TemplateWorld w;
    // The two ragdolls stand 6 apart on x. The comparison is not affected, since it uses local
    // positions, and the world is not run in this test.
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
    // One index serves for everything here: the bones, their names, the web items and the whip
    // items all follow the order of kPhysicalBones.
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
        // Masses must be equal to the last bit, while positions and shapes may differ by 1e-4.
        EXPECT_EQ(ra->mass(), b->GetComponent<Rigidbody>()->mass()) << where;
        EXPECT_EQ(ra->collisionDetectionMode(), b->GetComponent<Rigidbody>()->collisionDetectionMode()) << where;
        // Bone 0 is the exception: its collider is taken from the separate bodyCollider object,
        // not from the bone.
        ExpectSameShape(i == 0 ? file.bodyCollider->GetComponent<Collider>() : a->GetComponent<Collider>(),
                        i == 0 ? code.bodyCollider->GetComponent<Collider>() : b->GetComponent<Collider>(), where);
        auto* ja = a->GetComponent<ConfigurableJoint>();
        auto* jb = b->GetComponent<ConfigurableJoint>();
        // Either both bones have a joint or neither has. Because this is asserted, the null check
        // on ja below covers jb too.
        ASSERT_EQ(ja == nullptr, jb == nullptr) << where;
        if (ja) {
            // Compared by name, since each ragdoll's joints connect to its own bodies and the
            // pointers always differ.
            EXPECT_EQ(ja->connectedBody()->gameObject().name, jb->connectedBody()->gameObject().name) << where;
            EXPECT_EQ(ja->lowAngularXLimit(), jb->lowAngularXLimit()) << where;
            EXPECT_EQ(ja->highAngularXLimit(), jb->highAngularXLimit()) << where;
            EXPECT_EQ(ja->angularYLimit(), jb->angularYLimit()) << where;
            EXPECT_EQ(ja->angularZLimit(), jb->angularZLimit()) << where;
            // These two are checked against fixed values, not against the builder: the bone may
            // turn about x within its limits but may not slide along it.
            EXPECT_EQ(ja->angularXMotion(), ConfigurableJointMotion::Limited) << where;
            EXPECT_EQ(ja->xMotion(), ConfigurableJointMotion::Locked) << where;
        }
        // Each bone has one web item and one whip item, both present but switched off at the
        // start.
        ASSERT_TRUE(file.webItems[static_cast<size_t>(i)] && file.whipItems[static_cast<size_t>(i)]) << where;
        EXPECT_FALSE(file.webItems[static_cast<size_t>(i)]->activeSelf()) << where;
        EXPECT_FALSE(file.whipItems[static_cast<size_t>(i)]->activeSelf()) << where;
    }
    EXPECT_EQ(file.electricParticles.size(), 2u);
    EXPECT_EQ(file.fireParticles.size(), 2u);
    for (ParticleSystem* p : file.electricParticles) EXPECT_FALSE(p->playOnAwake);
    ASSERT_TRUE(file.bodyRenderer && file.headRenderer);
    EXPECT_EQ(dynamic_cast<SkinnedMeshRenderer*>(file.bodyRenderer)->bones.size(), 14u);

    // The character component on the root is wired to all of it.
    auto* c = instance->GetComponent<game::characterscript>();
    ASSERT_TRUE(c);
    // These checks compare object identity. The parts were found under this instance, so a
    // reference that still pointed into the template would fail, even if the object there looked
    // the same.
    EXPECT_EQ(c->anim.get(), file.animator);
    EXPECT_EQ(c->eyes_Anim.get(), file.eyesAnimator);
    EXPECT_EQ(c->MuscleRig.get(), file.rig);
    // Bone 8 is the head; the standing test below compares it with mixamorig:Head.
    EXPECT_EQ(c->affectedBone.get(), &file.bones[8]->transform());
    // The sizes are asserted first, because the loop indexes all three lists up to 14.
    ASSERT_EQ(c->Ragdoll_Rb.size(), 15u);
    ASSERT_EQ(c->WebItems.size(), 15u);
    ASSERT_EQ(c->WhipItems.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(c->Ragdoll_Rb[i].get(), file.bones[i]->GetComponent<Rigidbody>());
        EXPECT_EQ(c->WebItems[i].get(), file.webItems[i]);
        EXPECT_EQ(c->WhipItems[i].get(), file.whipItems[i]);
    }
    EXPECT_EQ(c->ElectricDeathParticles.size(), 2u);
    // Both sides are compared as Renderer pointers, the type in which the parts hold them.
    EXPECT_EQ(static_cast<Renderer*>(c->bodyMesh.get()), file.bodyRenderer);
    EXPECT_EQ(static_cast<Renderer*>(c->headMesh.get()), file.headRenderer);
    EXPECT_TRUE(c->IKAnim);
}

TEST(RagdollTemplate, StandsAndItsVariantsPlayTheirSets) {
    TemplateWorld w;
    GameObject* standing = w.Instance("Ragdoll", {0, 0, 0});
    GameObject* waving = w.Instance("RagdollWaving", {2, 0, 0});
    GameObject* dancing = w.Instance("RagdollDancing", {-2, 0, 0});
    GameObject* sitting = w.Instance("RagdollSitting", {4, 0, 0});
    ASSERT_TRUE(standing && waving && dancing && sitting);
    // The sitting variant is checked only for its set. It is left out of the loop below, whose
    // head height of 1.45 is for figures on their feet.
    EXPECT_EQ(FindRagdollParts(*sitting).animator->runtimeAnimatorController->name(), "Sitting");
    w.Run(4.0f);
    for (GameObject* g : {standing, waving, dancing}) {
        RagdollParts r = FindRagdollParts(*g);
        ASSERT_TRUE(ragdolltest::AllFinite(r));
        // The head of the animated character, which the physical head is measured against.
        Transform& animatedHead = *r.animator->transform().FindDeep("mixamorig:Head");
        EXPECT_LT(Vec3::Distance(r.bones[8]->transform().position(), animatedHead.position()), 0.05f) << g->name;
        // Staying close to the animated head is not enough to prove that the figure stands, so the
        // height is checked on its own.
        EXPECT_GT(r.bones[8]->transform().position().y, 1.45f) << g->name;
    }
    RagdollParts wave = FindRagdollParts(*waving);
    // Read once, after 4 s, at whatever point of the wave that falls. Bone 14 must be at least 5
    // cm above the head.
    EXPECT_GT(wave.bones[14]->transform().position().y, wave.bones[8]->transform().position().y + 0.05f) << "the hand waves over the head";
}
