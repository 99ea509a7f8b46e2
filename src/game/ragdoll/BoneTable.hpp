#pragma once
// The character's physical bones by name. The index is the muscle rig's muscle index and the
// index of the bone's web and whip pieces; the names are the humanoid rig's own.

#include "platform/animation/HumanoidSkeleton.hpp"

#include <string_view>

namespace game {

inline constexpr int kBoneCount = engine::humanoid::kPhysicalBoneCount;

// Index 0 "mixamorig:Hips" ... 14 "mixamorig:RightHand".
inline constexpr auto& kBoneTable = engine::humanoid::kPhysicalBones;

// Index of a bone object's name (exact, case-sensitive), or -1 for any other name.
inline int BoneIndex(std::string_view boneName) {
    for (int i = 0; i < kBoneCount; ++i)
        if (kBoneTable[static_cast<size_t>(i)] == boneName) return i;
    return -1;
}

} // namespace game
