#include "platform/physanim/HumanoidLook.hpp"

#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/render/BlendedBody.hpp"
#include "platform/render/MeshLibrary.hpp"

#include <cmath>

namespace engine::humanoid {

namespace {

enum Bone { Hips, LeftUpLeg, LeftLeg, LeftFoot, RightUpLeg, RightLeg, RightFoot, Spine, Head, LeftArm, LeftForeArm,
            LeftHand, RightArm, RightForeArm, RightHand };

// The pose the body is made in, as each bone's turn from standing.
constexpr float kArmDownDegrees = 48; // from straight out (0) to hanging (90)
constexpr float kLegApartDegrees = 5;

const Color kCloth = Color::White();
const Color kTrousers{0.64f, 0.64f, 0.7f, 1};
const Color kShoe{0.30f, 0.28f, 0.28f, 1};

BodyPart Part(int bone, Vec3 a, Vec3 b, float ra, float rb, Color color = kCloth, Vec3 squash = {1, 1, 1}) {
    BodyPart p;
    p.bone = bone;
    p.a = a;
    p.b = b;
    p.radiusA = ra;
    p.radiusB = rb;
    p.color = color;
    p.squash = squash;
    return p;
}

std::vector<BodyPart> BodyParts() {
    std::vector<BodyPart> p;
    // Pelvis and belly on the hips, chest and shoulders on the spine: broader than deep, a
    // little narrower at the waist.
    p.push_back(Part(Hips, {-0.037f, -0.035f, 0}, {0.037f, -0.035f, 0}, 0.106f, 0.106f, kTrousers, {1, 1, 0.88f}));
    p.push_back(Part(Hips, {0, 0.03f, 0.004f}, {0, 0.2f, 0}, 0.128f, 0.13f, kCloth, {1, 1, 0.78f}));
    p.push_back(Part(Spine, {0, 0.0f, 0}, {0, 0.15f, 0.004f}, 0.13f, 0.155f, kCloth, {1, 1, 0.72f}));
    p.push_back(Part(Spine, {-0.135f, 0.205f, -0.012f}, {0.135f, 0.205f, -0.012f}, 0.068f, 0.068f, kCloth, {1, 1, 0.85f}));
    // Short and strong, the neck rises from sloping shoulders into the head (drawn on its own).
    p.push_back(Part(Spine, {0, 0.2f, -0.012f}, {0, 0.285f, -0.008f}, 0.09f, 0.072f));
    p.push_back(Part(Head, {0, -0.1f, -0.006f}, {0, 0.03f, 0.004f}, 0.07f, 0.064f));
    for (float s : {-1.0f, 1.0f}) {
        const bool left = s < 0;
        const int arm = left ? LeftArm : RightArm, fore = left ? LeftForeArm : RightForeArm, hand = left ? LeftHand : RightHand;
        const int thigh = left ? LeftUpLeg : RightUpLeg, shin = left ? LeftLeg : RightLeg, foot = left ? LeftFoot : RightFoot;
        p.push_back(Part(arm, {0, 0, 0}, {0, -0.27f, 0}, 0.056f, 0.043f));
        p.push_back(Part(arm, {s * 0.006f, -0.02f, 0}, {s * 0.004f, -0.12f, 0.004f}, 0.06f, 0.049f));
        p.push_back(Part(fore, {0, 0, 0}, {0, -0.245f, 0}, 0.045f, 0.032f));
        p.push_back(Part(fore, {0, -0.03f, 0.002f}, {0, -0.12f, 0.002f}, 0.048f, 0.04f));
        // A mitten of a hand, flat across the palm (which faces the body), and a thumb forward.
        p.push_back(Part(hand, {0, -0.03f, 0.006f}, {0, -0.085f, 0.008f}, 0.042f, 0.042f, kCloth, {0.56f, 1, 1}));
        p.push_back(Part(hand, {0, -0.09f, 0.008f}, {0, -0.14f, 0.004f}, 0.036f, 0.029f, kCloth, {0.52f, 1, 1}));
        p.push_back(Part(hand, {s * 0.004f, -0.035f, 0.03f}, {s * 0.008f, -0.075f, 0.058f}, 0.016f, 0.014f));
        p.push_back(Part(thigh, {0, 0, 0}, {0, -0.41f, 0}, 0.088f, 0.058f, kTrousers));
        p.push_back(Part(shin, {0, 0, 0}, {0, -0.39f, 0}, 0.056f, 0.04f, kTrousers));
        p.push_back(Part(shin, {0, -0.06f, -0.012f}, {0, -0.2f, -0.008f}, 0.06f, 0.05f, kTrousers));
        // A shoe from heel to toe, lower than wide, its sole at the ground.
        p.push_back(Part(foot, {0, -0.035f, -0.035f}, {0, -0.045f, 0.14f}, 0.046f, 0.04f, kShoe, {1, 0.78f, 1}));
    }
    return p;
}

} // namespace

std::vector<BodyBone> BodyBindPose() {
    std::vector<BodyBone> bones(kPhysicalBoneCount);
    const float armRad = kArmDownDegrees * 3.14159265f / 180.0f;
    for (int i = 0; i < kPhysicalBoneCount; ++i) {
        const int parent = ParentMuscle(i);
        const Vec3 local = PhysicalBoneRestPosition(i) - (parent < 0 ? Vec3{} : PhysicalBoneRestPosition(parent));
        Quat turn = Quat::Identity();
        if (i == LeftArm || i == RightArm) {
            const float side = i == LeftArm ? -1.0f : 1.0f;
            turn = Quat::FromToRotation(Vec3::Down(), {side * std::cos(armRad), -std::sin(armRad), 0});
        } else if (i == LeftUpLeg || i == RightUpLeg) {
            const float side = i == LeftUpLeg ? -1.0f : 1.0f;
            const float legRad = kLegApartDegrees * 3.14159265f / 180.0f;
            turn = Quat::FromToRotation(Vec3::Down(), {side * std::sin(legRad), -std::cos(legRad), 0});
        }
        const Mat4 here = Mat4::TRS(local, turn, Vec3::One());
        bones[static_cast<size_t>(i)].parent = parent;
        bones[static_cast<size_t>(i)].bind = parent < 0 ? here : bones[static_cast<size_t>(parent)].bind * here;
    }
    return bones;
}

std::shared_ptr<Mesh> MakeBodyMesh(float cellSize) {
    BlendedBodySettings s;
    s.cellSize = cellSize;
    s.blend = 0.035f;
    s.weightReach = 0.05f;
    // The shadow's stand-in sits inside the body, so its coarser facets and joints never poke
    // through the drawn surface and darken it with specks of its own shadow.
    if (cellSize >= kShadowCell) s.inset = 0.006f;
    return BuildBlendedBody(cellSize >= kShadowCell ? "HumanoidBodyShadow" : "HumanoidBody", BodyBindPose(), BodyParts(), s);
}

std::shared_ptr<Mesh> MakeHeadMesh(bool coarse) {
    // Around the head collider's centre, a little larger than it (a friendly, cartoon head);
    // the face looks along +Z.
    std::vector<BodyBone> one(1);
    std::vector<BodyPart> p;
    // Set a little below the collider's centre, so the neck is short.
    const Vec3 down{0, kHeadDrop, 0};
    p.push_back(Part(0, Vec3{0, 0.025f, -0.012f} + down, Vec3{0, 0.03f, -0.016f} + down, 0.114f, 0.114f)); // skull
    p.push_back(Part(0, Vec3{0, -0.01f, 0.018f} + down, Vec3{0, -0.058f, 0.028f} + down, 0.096f, 0.068f)); // cheeks, jaw
    BodyPart nose = Part(0, Vec3{0, 0.0f, 0.104f} + down, Vec3{0, -0.016f, 0.114f} + down, 0.011f, 0.015f); // a round nose
    nose.blend = 0.016f;
    p.push_back(nose);
    for (float s : {-1.0f, 1.0f}) {
        BodyPart ear = Part(0, Vec3{s * 0.106f, 0.01f, -0.006f} + down, Vec3{s * 0.111f, -0.024f, -0.012f} + down, 0.024f, 0.019f, Color::White(),
                            {0.45f, 1, 1});
        ear.blend = 0.012f;
        p.push_back(ear);
    }
    BlendedBodySettings s;
    s.blend = 0.03f;
    s.skinned = false;
    if (!coarse) return BuildRoundBody("HumanoidHead", p, down, 32, 22, s);
    // The coarse copy sits a little inside the head, so that as its shadow it never pokes out.
    s.inset = 0.003f;
    return BuildRoundBody("HumanoidHeadCoarse", p, down, 16, 11, s);
}

std::shared_ptr<Mesh> MakeSmileMesh(bool coarse) {
    // A curve through five points, the corners up, following the face's curve back.
    std::vector<BodyBone> one(1);
    std::vector<BodyPart> p;
    Vec3 prev;
    for (int i = 0; i <= 4; ++i) {
        const float x = -0.03f + 0.015f * static_cast<float>(i);
        const float t = x / 0.03f;
        const Vec3 at{x, 0.013f * t * t, -0.008f * t * t};
        if (i > 0) p.push_back(Part(0, prev, at, 0.0062f, 0.0062f));
        prev = at;
    }
    BlendedBodySettings s;
    s.cellSize = coarse ? 0.006f : 0.0034f;
    s.blend = 0.004f;
    s.skinned = false;
    return BuildBlendedBody(coarse ? "HumanoidSmileCoarse" : "HumanoidSmile", one, p, s);
}

void RegisterHumanoidMeshes() {
    MeshLibrary& lib = MeshLibrary::Global();
    lib.Register("HumanoidBody", [] { return MakeBodyMesh(kBodyCell); });
    lib.Register("HumanoidBodyShadow", [] { return MakeBodyMesh(kShadowCell); });
    lib.Register("HumanoidHead", [] { return MakeHeadMesh(false); });
    lib.Register("HumanoidHeadCoarse", [] { return MakeHeadMesh(true); });
    lib.Register("HumanoidSmile", [] { return MakeSmileMesh(false); });
    lib.Register("HumanoidSmileCoarse", [] { return MakeSmileMesh(true); });
}

} // namespace engine::humanoid
