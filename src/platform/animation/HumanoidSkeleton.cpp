/*
 * Holds the humanoid's fixed bone tables and answers lookups on them, then builds the matching
 * object tree in a world. Two numberings are in play: skeleton indices run over the 19 animated
 * bones, muscle indices over the 15 physical ones. Names carry a caller from one to the other:
 * TargetBoneOf gives a name that SkeletonIndex can find.
 */
#include "platform/animation/HumanoidSkeleton.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <string>
#include <vector>

namespace engine::humanoid {

namespace {
// Proportions of a 1.8 m adult: hips 0.95, shoulders 1.42, neck 1.50, head 1.60-1.82.
constexpr SkeletonBone kSkeleton[] = {
    {"mixamorig:Hips", -1, {0, 0.95f, 0}},
    {"mixamorig:Spine", 0, {0, 0.08f, 0}},
    {"mixamorig:Spine1", 1, {0, 0.15f, 0}},
    {"mixamorig:Neck", 2, {0, 0.30f, 0}},
    {"mixamorig:Head", 3, {0, 0.10f, 0}},
    {"mixamorig:LeftShoulder", 2, {-0.06f, 0.22f, 0}},
    {"mixamorig:LeftArm", 5, {-0.15f, 0, 0}},
    {"mixamorig:LeftForeArm", 6, {0, -0.28f, 0}},
    {"mixamorig:LeftHand", 7, {0, -0.26f, 0}},
    {"mixamorig:RightShoulder", 2, {0.06f, 0.22f, 0}},
    {"mixamorig:RightArm", 9, {0.15f, 0, 0}},
    {"mixamorig:RightForeArm", 10, {0, -0.28f, 0}},
    {"mixamorig:RightHand", 11, {0, -0.26f, 0}},
    {"mixamorig:LeftUpLeg", 0, {-0.10f, -0.04f, 0}},
    {"mixamorig:LeftLeg", 13, {0, -0.42f, 0}},
    {"mixamorig:LeftFoot", 14, {0, -0.41f, 0}},
    {"mixamorig:RightUpLeg", 0, {0.10f, -0.04f, 0}},
    {"mixamorig:RightLeg", 16, {0, -0.42f, 0}},
    {"mixamorig:RightFoot", 17, {0, -0.41f, 0}},
};

// Same order as kPhysicalBones; only entries 3 and 6, the feet, carry a different name.
constexpr std::string_view kTargets[kPhysicalBoneCount] = {
    "mixamorig:Hips",        "mixamorig:LeftUpLeg", "mixamorig:LeftLeg",  "mixamorig:LeftFoot",     "mixamorig:RightUpLeg",
    "mixamorig:RightLeg",    "mixamorig:RightFoot", "mixamorig:Spine1",   "mixamorig:Head",         "mixamorig:LeftArm",
    "mixamorig:LeftForeArm", "mixamorig:LeftHand",  "mixamorig:RightArm", "mixamorig:RightForeArm", "mixamorig:RightHand"};

// Values are muscle indices, not skeleton indices. The left foot, 3, climbs 2, 1, 0; head and both
// arms hang straight from 7, the chest, since neck and shoulders have no physical bone.
constexpr int kParents[kPhysicalBoneCount] = {-1, 0, 1, 2, 0, 4, 5, 0, 7, 7, 9, 10, 7, 12, 13};
} // namespace

int PhysicalBoneIndex(std::string_view name) {
    for (int i = 0; i < kPhysicalBoneCount; ++i)
        if (kPhysicalBones[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::span<const SkeletonBone> Skeleton() { return kSkeleton; }

int SkeletonIndex(std::string_view name) {
    for (size_t i = 0; i < std::size(kSkeleton); ++i)
        if (kSkeleton[i].name == name) return static_cast<int>(i);
    return -1;
}

Vec3 RestPosition(int index) {
    Vec3 p;
    // Plain addition is enough because rest rotations are identity. LeftFoot, index 15, sums to y
    // = 0.95 - 0.04 - 0.42 - 0.41 = 0.08.
    for (int i = index; i >= 0; i = kSkeleton[i].parent) p += kSkeleton[i].localPosition;
    return p;
}

std::string_view TargetBoneOf(int muscle) { return kTargets[muscle]; }
int ParentMuscle(int muscle) { return kParents[muscle]; }

Transform& BuildSkeleton(World& world, Transform& root) {
    std::vector<Transform*> made;
    for (const SkeletonBone& b : kSkeleton) {
        // made runs parallel to kSkeleton, so a parent must stand before its children in the
        // table.
        Transform* parent = b.parent < 0 ? &root : made[static_cast<size_t>(b.parent)];
        GameObject& o = world.CreateObject(std::string(b.name), parent);
        o.transform().SetLocalPosition(b.localPosition);
        made.push_back(&o.transform());
    }
    return *made.front();
}

} // namespace engine::humanoid
