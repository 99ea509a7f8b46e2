#pragma once
// The humanoid the game's characters share: the animated skeleton (what animation sets name)
// and the 15 physical bones of the ragdoll, in the muscle rig's order. A ~1.8 m person facing
// +Z, feet at y = 0, arms hanging at the sides; every bone's rest local rotation is identity,
// so animation keys read as turns away from standing.

#include "platform/math/Vec.hpp"

#include <array>
#include <span>
#include <string_view>

namespace engine {

class Transform;
class World;

namespace humanoid {

inline constexpr int kPhysicalBoneCount = 15;

// Muscle order; these names are what the game looks bones up by.
inline constexpr std::array<std::string_view, kPhysicalBoneCount> kPhysicalBones = {
    "mixamorig:Hips",        "mixamorig:LeftUpLeg", "mixamorig:LeftLeg",  "Foot Collider_L",        "mixamorig:RightUpLeg",
    "mixamorig:RightLeg",    "Foot Collider",       "mixamorig:Spine1",   "mixamorig:Head",         "mixamorig:LeftArm",
    "mixamorig:LeftForeArm", "mixamorig:LeftHand",  "mixamorig:RightArm", "mixamorig:RightForeArm", "mixamorig:RightHand"};

// Index in the table above, or -1 (exact, case-sensitive).
int PhysicalBoneIndex(std::string_view name);

struct SkeletonBone {
    std::string_view name;
    int parent;         // index into the skeleton, -1 for the hips (child of the skeleton root)
    Vec3 localPosition; // from the parent bone; the hips' from the feet-level root
};

// The animated skeleton, parents before children.
std::span<const SkeletonBone> Skeleton();
int SkeletonIndex(std::string_view name);
// Rest position relative to the feet-level root.
Vec3 RestPosition(int skeletonIndex);

// The animated bone that physical bone `muscle` follows (the feet follow "...Foot").
std::string_view TargetBoneOf(int muscle);
// The physical bone a muscle's joint hangs from, or -1 for the hips.
int ParentMuscle(int muscle);

// Creates the animated skeleton under `root` (which stands at the feet) and returns the hips.
Transform& BuildSkeleton(World& world, Transform& root);

} // namespace humanoid
} // namespace engine
