/*
 * Builds a physics-driven humanoid as a tree of objects, and finds the parts of an existing one
 * again. A per-bone table gives each body its shape, mass, tag and joint limits. BuildRagdoll puts
 * those bodies side by side under one child, held together by joints alone, and an animated
 * skeleton under another; the muscle rig, added last, pulls the first after the second.
 * FindRagdollParts relies on the child order and the names that BuildRagdoll sets, so the two must
 * change together. Primitive meshes come from a cache shared between ragdolls, while materials are
 * made anew for each build.
 */
#include "platform/physanim/RagdollBuilder.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physanim/HumanoidLook.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshFilter.hpp"
#include "platform/render/MeshLibrary.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <initializer_list>
#include <string>
#include <unordered_map>

namespace engine::humanoid {

namespace {

using S = BodyShape;
// A 62 kg, 1.8 m body. Limits cover every pose of the game's animation sets with a margin.
const BoneBody kBodies[kPhysicalBoneCount] = {
    /* Hips          */ {S::Box, {0, -0.01f, 0}, {0.30f, 0.20f, 0.18f}, 0, 0, 10, "stomach", 0, 0, 0, 0},
    /* LeftUpLeg     */ {S::Capsule, {0, -0.21f, 0}, {}, 0.07f, 0.40f, 7, "leftknee", -120, 40, 30, 40},
    /* LeftLeg       */ {S::Capsule, {0, -0.20f, 0}, {}, 0.055f, 0.38f, 4, "leftknee", -2, 150, 5, 5},
    /* Foot Collider_L */ {S::Box, {0, -0.04f, 0.06f}, {0.09f, 0.07f, 0.24f}, 0, 0, 1, "leftfoot", -45, 40, 10, 20},
    /* RightUpLeg    */ {S::Capsule, {0, -0.21f, 0}, {}, 0.07f, 0.40f, 7, "rightknee", -120, 40, 30, 40},
    /* RightLeg      */ {S::Capsule, {0, -0.20f, 0}, {}, 0.055f, 0.38f, 4, "rightknee", -2, 150, 5, 5},
    /* Foot Collider */ {S::Box, {0, -0.04f, 0.06f}, {0.09f, 0.07f, 0.24f}, 0, 0, 1, "rightfoot", -45, 40, 10, 20},
    /* Spine1        */ {S::Box, {0, 0.07f, 0}, {0.30f, 0.42f, 0.20f}, 0, 0, 14, "stomach", -30, 60, 35, 30},
    /* Head          */ {S::Sphere, {0, 0.11f, 0.02f}, {}, 0.11f, 0, 5, "head", -50, 50, 75, 35},
    /* LeftArm       */ {S::Capsule, {0, -0.14f, 0}, {}, 0.045f, 0.26f, 2.5f, "leftforearm", -150, 60, 70, 130},
    /* LeftForeArm   */ {S::Capsule, {0, -0.13f, 0}, {}, 0.04f, 0.24f, 1.5f, "leftforearm", -150, 2, 40, 8},
    /* LeftHand      */ {S::Box, {0, -0.08f, 0}, {0.04f, 0.16f, 0.09f}, 0, 0, 0.5f, "lefthand", -70, 70, 20, 30},
    /* RightArm      */ {S::Capsule, {0, -0.14f, 0}, {}, 0.045f, 0.26f, 2.5f, "rightforearm", -150, 60, 70, 130},
    /* RightForeArm  */ {S::Capsule, {0, -0.13f, 0}, {}, 0.04f, 0.24f, 1.5f, "rightforearm", -150, 2, 40, 8},
    /* RightHand     */ {S::Box, {0, -0.08f, 0}, {0.04f, 0.16f, 0.09f}, 0, 0, 0.5f, "righthand", -70, 70, 20, 30},
};

// Returns a new material on each call, even for a name used before, so recolouring one ragdoll's
// material leaves the others as they are. Sharing within a ragdoll happens where the caller passes
// the same pointer to several renderers.
std::shared_ptr<Material> MakeMaterial(const char* name, Color color, BlendMode blend = BlendMode::Opaque,
                                       Color emission = Color::Black()) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = color;
    m->blend = blend;
    m->emission = emission;
    return m;
}

// Every ragdoll's meshes have the same sizes, so they are made once and shared, as the copies
// of a template share theirs; a renderer that changes its mesh gets its own copy (MeshFilter).
// Besides the memory, this keeps the many ragdolls' per-step data close together.
template <class Make>
std::shared_ptr<Mesh> SharedMesh(const std::string& key, Make make) {
    // Lives until the program ends and keeps a reference to each mesh, so a mesh outlives the
    // ragdolls that used it. There is no lock: calls must not overlap between threads.
    static std::unordered_map<std::string, std::shared_ptr<Mesh>> made;
    // One lookup serves both cases: a new key inserts an empty pointer and sets `fresh`, and the
    // mesh is then made in place; a known key returns the stored mesh without calling `make`.
    auto [it, fresh] = made.try_emplace(key);
    if (fresh) it->second = make();
    return it->second;
}

// The key must hold every value that shapes the mesh, since two requests with equal keys get the
// same mesh. The kind comes first so that a cylinder and a sphere with the same numbers stay
// apart.
std::string MeshKey(const char* kind, std::initializer_list<float> sizes) {
    std::string key = kind;
    for (float f : sizes) key += Concat(" ", f);
    return key;
}

std::shared_ptr<Mesh> SphereMesh(float radius, int segments = 20, int rings = 12) {
    // Segments and rings belong in the key: the fine eye (0.022, 14, 9) and its coarse form
    // (0.022, 8, 6) have the same radius and would otherwise share one mesh.
    return SharedMesh(MeshKey("sphere", {radius, static_cast<float>(segments), static_cast<float>(rings)}),
                      [&] { return Mesh::Sphere(radius, segments, rings); });
}

std::shared_ptr<Mesh> CylinderMesh(float radius, float height) {
    return SharedMesh(MeshKey("cylinder", {radius, height}), [&] { return Mesh::Cylinder(radius, height); });
}

// Reads only the table fields that the shape uses: size for a box, radius for a sphere, radius and
// height for a capsule. The fields left at zero in the table are the ones its shape ignores. The
// centre is relative to the object given, so that object must sit at the bone's origin.
void AddCollider(GameObject& o, const BoneBody& b) {
    switch (b.shape) {
    case S::Box: {
        auto& c = o.AddComponent<BoxCollider>();
        c.SetSize(b.size);
        c.SetCenter(b.center);
        break;
    }
    case S::Sphere: {
        auto& c = o.AddComponent<SphereCollider>();
        c.SetRadius(b.radius);
        c.SetCenter(b.center);
        break;
    }
    case S::Capsule: {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.SetRadius(b.radius);
        c.SetHeight(b.height);
        c.SetDirection(1);
        c.SetCenter(b.center);
        break;
    }
    }
}

// Makes a child object with a mesh and a renderer. `out` and `renderer` are optional and receive
// pointers to the object and its renderer; a null `coarse` leaves the renderer without a coarse
// mesh.
void AddMesh(World& world, Transform& parent, const char* name, Vec3 at, std::shared_ptr<Mesh> mesh,
             std::shared_ptr<Material> material, bool active, GameObject** out = nullptr, Renderer** renderer = nullptr,
             std::shared_ptr<Mesh> coarse = nullptr) {
    GameObject& o = world.CreateObject(name, &parent);
    o.transform().SetLocalPosition(at);
    o.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
    auto& r = o.AddComponent<MeshRenderer>();
    r.coarseMesh = std::move(coarse);
    r.SetSharedMaterial(std::move(material));
    o.SetActive(active);
    if (out) *out = &o;
    if (renderer) *renderer = &r;
}

// Makes a looping effect that does not start by itself; whoever holds the returned reference
// starts it. The object keeps the parent's origin, so the effect is centred on the bone.
ParticleSystem& AddParticles(World& world, Transform& parent, const char* name, bool fire) {
    GameObject& o = world.CreateObject(name, &parent);
    auto& p = o.AddComponent<ParticleSystem>();
    p.playOnAwake = false;
    p.looping = true;
    // World space leaves particles where they were emitted, so they trail behind a moving body
    // instead of being carried along with it.
    p.simulationSpace = ParticleSystemSimulationSpace::World;
    p.shape = ParticleSystemShapeType::Sphere;
    p.shapeRadius = 0.18f;
    // Well above what steady emission needs: fire at 60 a second living at most 0.7 s keeps about
    // 42 alive, sparks at 90 a second and 0.18 s about 16. Raising a rate or lifetime far enough
    // would make this cap cut the emission.
    p.maxParticles = 200;
    if (fire) {
        o.transform().SetLocalRotation(Quat::Euler(-90, 0, 0)); // emit upward
        p.startLifetime = MinMaxCurve(0.35f, 0.7f);
        p.startSpeed = MinMaxCurve(0.6f, 1.4f);
        p.startSize = MinMaxCurve(0.10f, 0.22f);
        p.startColor = MinMaxGradient(Color(1.0f, 0.55f, 0.1f, 1), Color(1.0f, 0.85f, 0.2f, 1));
        // Negative, so gravity pushes the flames up instead of pulling them down.
        p.gravityModifier = -0.15f;
        p.rateOverTime = MinMaxCurve(60);
        p.sizeOverLifetimeEnd = 0.2f;
        p.alphaOverLifetimeEnd = 0;
        p.material = MakeMaterial("RagdollFire", Color(1, 0.6f, 0.2f, 1), BlendMode::Additive, Color(1, 0.4f, 0.1f, 1));
    } else {
        p.startLifetime = MinMaxCurve(0.08f, 0.18f);
        p.startSpeed = MinMaxCurve(0.5f, 2.5f);
        p.startSize = MinMaxCurve(0.03f, 0.08f);
        p.startColor = MinMaxGradient(Color(0.55f, 0.8f, 1.0f, 1), Color(1, 1, 1, 1));
        p.rateOverTime = MinMaxCurve(90);
        p.alphaOverLifetimeEnd = 0;
        p.material = MakeMaterial("RagdollSpark", Color(0.6f, 0.85f, 1, 1), BlendMode::Additive, Color(0.4f, 0.7f, 1, 1));
    }
    return p;
}

} // namespace

// The index is not checked: it must lie in 0..kPhysicalBoneCount-1. The reference is to a constant
// table and stays valid for the whole run.
const BoneBody& PhysicalBone(int muscle) { return kBodies[muscle]; }

// Goes from the muscle to the name of the animated bone it follows, then to that bone's skeleton
// index and rest position. Bodies placed here start on their targets, which is the pose the rig
// measures from.
Vec3 PhysicalBoneRestPosition(int muscle) { return RestPosition(SkeletonIndex(TargetBoneOf(muscle))); }

// The order matters: the skeleton and bodies first, then the looks that hang from them, the rig at
// the end. The result holds plain pointers to objects and components made in `world`, and they are
// good only as long as those exist.
RagdollParts BuildRagdoll(World& world, const RagdollOptions& opt) {
    // Stays in scope until the return, so everything below, down to the rig's targetRoot, is set
    // up within this one batch.
    World::LoadBatch batch(world);
    RagdollParts parts;
    GameObject& root = opt.asTemplate ? world.CreateTemplateObject(opt.name) : world.CreateObject(opt.name);
    root.transform().SetPositionAndRotation(opt.position, opt.rotation);
    parts.root = &root;
    // The next three children must be made in this order: FindRagdollParts takes Behaviours,
    // PuppetMaster and Character by position 0, 1 and 2.
    parts.behaviours = &world.CreateObject("Behaviours", &root.transform());
    GameObject& puppet = world.CreateObject("PuppetMaster", &root.transform());
    GameObject& character = world.CreateObject("Character", &root.transform());
    humanoid::BuildSkeleton(world, character.transform());

    const int enemy = LayerTable::Global().NameToLayer("Enemy");
    // Body and head look alike but have separate materials, so one can be changed without the
    // other. The web and whip materials are shared by the pieces on every bone of this ragdoll.
    auto skin = MakeMaterial("RagdollBody", Color(0.36f, 0.56f, 0.86f, 1));
    auto headSkin = MakeMaterial("RagdollHead", Color(0.36f, 0.56f, 0.86f, 1));
    auto web = MakeMaterial("Web", Color(0.95f, 0.95f, 0.95f, 1));
    auto whip = MakeMaterial("Whip", Color(0.45f, 0.28f, 0.12f, 1));

    for (int i = 0; i < kPhysicalBoneCount; ++i) {
        const BoneBody& boneBody = kBodies[i];
        GameObject& bone = world.CreateObject(std::string(kPhysicalBones[static_cast<size_t>(i)]), &puppet.transform());
        // Each bone is a direct child of the puppet, not of its parent bone, so a moving body does
        // not drag others through the hierarchy. It also means the rest position can be used as
        // the local position unchanged.
        bone.transform().SetLocalPosition(PhysicalBoneRestPosition(i));
        bone.tag = std::string(boneBody.tag);
        bone.SetLayer(enemy);
        parts.bones[static_cast<size_t>(i)] = &bone;

        auto& rb = bone.AddComponent<Rigidbody>();
        rb.SetMass(boneBody.mass);
        rb.SetMaxAngularVelocity(20);
        // Limbs are thin and a falling body is fast: swept tests keep them out of the floor.
        rb.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
        // The hips are the root muscle and get no joint; the rig pins their rotation directly,
        // which it does only for a muscle with neither parent nor joint. Their collider sits on a
        // child object, from which MuscleRig::MuscleIndexOf still reaches the hips by climbing the
        // parents.
        if (i == 0) {
            // The hips' collider stands for the whole character.
            GameObject& whole = world.CreateObject("BodyCollider", &bone.transform());
            whole.tag = "FakeTag";
            whole.SetLayer(enemy);
            AddCollider(whole, boneBody);
            parts.bodyCollider = &whole;
        } else {
            AddCollider(bone, boneBody);
            auto& j = bone.AddComponent<ConfigurableJoint>();
            // The parent's body must already exist, so the bone table has to list each parent
            // before its children; the left foot at 3, for instance, comes after its leg at 2.
            j.SetConnectedBody(parts.bones[static_cast<size_t>(ParentMuscle(i))]->GetComponent<Rigidbody>());
            // These axes make the joint's frame line up with the bone's own axes, so the X limits
            // below bend the bone about its local x. MuscleRig reads the same axes to build its
            // drive frame.
            j.SetAxis(Vec3::Right());
            j.SetSecondaryAxis(Vec3::Up());
            using M = ConfigurableJointMotion;
            // With position locked, a joint can only turn; the rotation must be Limited, not Free,
            // for the limits below to count.
            j.SetLinearMotion(M::Locked, M::Locked, M::Locked);
            j.SetAngularMotion(M::Limited, M::Limited, M::Limited);
            // X takes a separate low and high bound, Y and Z one value each. LeftLeg uses -2 to
            // 150 with 5 and 5: a knee that folds one way and hardly twists or sways.
            j.SetAngularXLimits(boneBody.lowX, boneBody.highX);
            j.SetAngularYLimit(boneBody.limitY);
            j.SetAngularZLimit(boneBody.limitZ);
        }
        // The pieces a web or whip grab shows on this bone.
        float r = boneBody.shape == S::Box ? std::max(boneBody.size.x, boneBody.size.z) * 0.5f : boneBody.radius;
        // The pieces must stand outside the body to be seen. For the hips r is max(0.30, 0.18) / 2
        // = 0.15, giving a web sphere of 0.18 and a whip ring of 0.165; for LeftArm r is its
        // radius 0.045, giving 0.075 and 0.06.
        if (opt.renderers) {
            AddMesh(world, bone.transform(), "Web", boneBody.center, SphereMesh(r + 0.03f), web, false,
                    &parts.webItems[static_cast<size_t>(i)]);
            AddMesh(world, bone.transform(), "Whip", boneBody.center, CylinderMesh(r + 0.015f, 0.06f), whip, false,
                    &parts.whipItems[static_cast<size_t>(i)]);
        } else {
            // Without renderers, empty objects with the same names and the same inactive start
            // fill these slots, so code that switches them on or off needs no special case.
            parts.webItems[static_cast<size_t>(i)] = &world.CreateObject("Web", &bone.transform());
            parts.webItems[static_cast<size_t>(i)]->SetActive(false);
            parts.whipItems[static_cast<size_t>(i)] = &world.CreateObject("Whip", &bone.transform());
            parts.whipItems[static_cast<size_t>(i)]->SetActive(false);
        }
    }

    // These indices follow the order of the bone table: 0 Hips, 7 Spine1, 8 Head. Reordering the
    // table means changing them too.
    Transform& hips = parts.bones[0]->transform();
    Transform& chest = parts.bones[7]->transform();
    Transform& head = parts.bones[8]->transform();
    if (opt.effects) {
        // The chest comes first, so in both lists built here entry 0 is on the chest and entry 1
        // on the hips.
        for (Transform* at : {&chest, &hips}) {
            parts.electricParticles.push_back(&AddParticles(world, *at, "ElectricParticles", false));
            parts.fireParticles.push_back(&AddParticles(world, *at, "FireParticles", true));
        }
    }
    if (opt.renderers) {
        // Must come before the Find calls below, which look these meshes up by name.
        RegisterHumanoidMeshes();
        MeshLibrary& meshes = MeshLibrary::Global();
        AddMesh(world, head, "HeadMesh", kBodies[8].center, meshes.Find("HumanoidHead"), headSkin, true, nullptr,
                &parts.headRenderer, meshes.Find("HumanoidHeadCoarse"));
        GameObject& body = world.CreateObject("Body", &character.transform());
        auto& skinned = body.AddComponent<SkinnedMeshRenderer>();
        skinned.SetSharedMaterial(skin);
        skinned.sharedMesh = meshes.Find("HumanoidBody");
        skinned.shadowMesh = meshes.Find("HumanoidBodyShadow");
        // The skin's object sits under Character, but its bones are the physical bodies, so it
        // shows the simulated pose, not the animated one. They are added in muscle order, and the
        // mesh's bone indices have to match it.
        for (int i = 0; i < kPhysicalBoneCount; ++i) skinned.bones.push_back(&parts.bones[static_cast<size_t>(i)]->transform());
        parts.bodyRenderer = &skinned;
    }
    if (opt.eyes) {
        // The face, as in the template: eyes with pupils and a glint, dark lids that rest above
        // them as brows and come down when the eye animator blinks, and a smile.
        GameObject& eyes = world.CreateObject("Eyes", &head);
        eyes.transform().SetLocalPosition({0, 0.13f + kHeadDrop, 0.115f});
        auto white = MakeMaterial("EyeWhite", Color(1, 1, 1, 1));
        auto dark = MakeMaterial("Pupil", Color(0.1f, 0.07f, 0.07f, 1));
        auto lid = MakeMaterial("Lid", Color(0.1f, 0.07f, 0.07f, 1));
        // -1 is the left eye and 1 the right, placed at x = -0.04 and 0.04. The pupil hangs from
        // the eye and the glint from the pupil, while the lid hangs beside the eye so it can move
        // on its own.
        for (float side : {-1.0f, 1.0f}) {
            bool left = side < 0;
            GameObject* eye = nullptr;
            AddMesh(world, eyes.transform(), left ? "EyeL" : "EyeR", {0.04f * side, 0.002f, -0.003f}, SphereMesh(0.022f, 14, 9),
                    white, true, &eye, nullptr, SphereMesh(0.022f, 8, 6));
            GameObject* pupil = nullptr;
            AddMesh(world, eye->transform(), left ? "PupilL" : "PupilR", {0, -0.002f, 0.018f}, SphereMesh(0.0115f, 12, 7), dark,
                    true, &pupil, nullptr, SphereMesh(0.0115f, 8, 5));
            // Halving the depth makes a shallow disc that still shows: it reaches z = 0.018 +
            // 0.0115 * 0.5 = 0.02375, just past the eye's radius of 0.022. The glint is a child,
            // so its depth and its z offset are halved too.
            pupil->transform().SetLocalScale({1, 1, 0.5f});
            AddMesh(world, pupil->transform(), "Glint", {0.004f, 0.005f, 0.006f}, SphereMesh(0.0035f, 6, 4),
                    MakeMaterial("EyeGlint", Color(1, 1, 1, 1)), true, nullptr, nullptr, SphereMesh(0.0035f, 4, 3));
            GameObject* lidObject = nullptr;
            AddMesh(world, eyes.transform(), left ? "LidL" : "LidR", {0.04f * side, 0.034f, -0.003f}, SphereMesh(0.026f, 12, 7),
                    lid, true, &lidObject, nullptr, SphereMesh(0.026f, 8, 5));
            // Flattened to a half height of 0.026 * 0.32, about 0.0083, the lid ends near y =
            // 0.0257 at rest, just above the eye's top at 0.002 + 0.022 = 0.024. Changing the
            // scale or the offset alone can make it cover the open eye.
            lidObject->transform().SetLocalScale({1, 0.32f, 0.9f});
        }
        AddMesh(world, eyes.transform(), "Mouth", {0, -0.066f, 0.009f}, MeshLibrary::Global().Find("HumanoidSmile"),
                MakeMaterial("Mouth", Color(0.42f, 0.1f, 0.1f, 1)), true, nullptr, nullptr,
                MeshLibrary::Global().Find("HumanoidSmileCoarse"));
        // Too small to show in the sun's shadow map.
        for (Renderer* r : eyes.GetComponentsInChildren<Renderer>()) r->castShadows = false;
        // This animator is separate from the character's, so blinking runs independently of the
        // body's animation set.
        parts.eyesAnimator = &eyes.AddComponent<Animator>();
        parts.eyesAnimator->SetController("Blink");
    }

    parts.animator = &character.AddComponent<Animator>();
    // With no set named, the animator is still made but gets no controller here.
    if (!opt.animationSet.empty()) parts.animator->SetController(opt.animationSet);
    // Comes after the bodies, joints and skeleton because a waking rig with an empty muscle list
    // looks the bones up by name below this object and records how each body sits relative to its
    // target. Both must still be in the rest pose at that moment.
    parts.rig = &puppet.AddComponent<MuscleRig>();
    // Naming the target here spares the rig its search among the puppet's siblings for one that
    // carries an Animator.
    parts.rig->targetRoot = &character.transform();
    return parts;
}

// Gathers the same pointers as BuildRagdoll by walking the tree, for a ragdoll that was not just
// built, such as a copy of a template. It creates and changes nothing, and a piece that is not
// found is skipped.
RagdollParts FindRagdollParts(GameObject& root) {
    RagdollParts parts;
    parts.root = &root;
    Transform& t = root.transform();
    // With fewer than three children the fixed positions below do not exist, so only `root` is
    // filled in. Callers have to check the other pointers before using them.
    if (t.childCount() < 3) return parts;
    parts.behaviours = &t.GetChild(0)->gameObject();
    parts.rig = t.GetChild(1)->gameObject().GetComponent<MuscleRig>();
    parts.animator = t.GetChild(2)->gameObject().GetComponent<Animator>();
    for (int i = 0; i < kPhysicalBoneCount; ++i) {
        Transform* bone = t.GetChild(1)->FindDeep(kPhysicalBones[static_cast<size_t>(i)]);
        // A missing bone leaves its slot unfilled but does not shift the others, so the slots stay
        // aligned with muscle indices.
        if (!bone) continue;
        parts.bones[static_cast<size_t>(i)] = &bone->gameObject();
        if (Transform* w = bone->Find("Web")) parts.webItems[static_cast<size_t>(i)] = &w->gameObject();
        if (Transform* w = bone->Find("Whip")) parts.whipItems[static_cast<size_t>(i)] = &w->gameObject();
    }
    // The whole-body collider is a child of the hips only, so there is nothing to look for when
    // the hips are missing.
    if (GameObject* hips = parts.bones[0])
        if (Transform* b = hips->transform().Find("BodyCollider")) parts.bodyCollider = &b->gameObject();
    // Effects, head mesh and eyes are recognised by name among each bone's direct children,
    // whichever bone carries them. Bones are visited in index order, so the particle lists come
    // out here with the hips before the chest.
    for (GameObject* bone : parts.bones) {
        if (!bone) continue;
        for (Transform* c : bone->transform().children()) {
            if (c->gameObject().name == "ElectricParticles")
                if (auto* p = c->gameObject().GetComponent<ParticleSystem>()) parts.electricParticles.push_back(p);
            if (c->gameObject().name == "FireParticles")
                if (auto* p = c->gameObject().GetComponent<ParticleSystem>()) parts.fireParticles.push_back(p);
            if (c->gameObject().name == "HeadMesh") parts.headRenderer = c->gameObject().GetComponent<Renderer>();
            if (c->gameObject().name == "Eyes") parts.eyesAnimator = c->gameObject().GetComponent<Animator>();
        }
    }
    // The skin is under Character, not under a bone, so the loop above cannot meet it. A ragdoll
    // built without renderers has no such child.
    if (Transform* body = t.GetChild(2)->Find("Body")) parts.bodyRenderer = body->gameObject().GetComponent<Renderer>();
    return parts;
}

} // namespace engine::humanoid
