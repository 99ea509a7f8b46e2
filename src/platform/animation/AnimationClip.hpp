#pragma once
// One animation: keyframed local bone rotations and position offsets over a length of time.
// Rotations are full local rotations of the bone; offsets are added to the bone's rest local
// position, so a clip that lowers the hips works on any body proportions.

#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <string>
#include <vector>

namespace engine {

enum class KeyInterpolation {
    Smooth, // eased in and out of every key (no velocity at the keys): poses and gestures
    Linear, // constant speed between keys: jitters and mechanical motion
};

struct RotationKey {
    float time = 0;
    Quat value;
};

struct OffsetKey {
    float time = 0;
    Vec3 value;
};

// The keys of one bone, sorted by time.
struct BoneCurve {
    std::string bone;
    std::vector<RotationKey> rotation;
    std::vector<OffsetKey> offset;
};

class AnimationClip {
public:
    std::string name;
    std::string assetName; // "<Set>/<Clip>", how content names it
    float length = 1.0f;   // seconds, > 0
    bool loop = true;
    KeyInterpolation interpolation = KeyInterpolation::Smooth;
    std::vector<BoneCurve> curves;

    // Clip-local time for a state's normalized time (1 = one full play).
    float TimeAt(float normalizedTime) const;
    // Samples at clip-local time t (clamped into the keys' span). Curves without rotation keys
    // return false from the rotation sampler; the same for offsets.
    bool SampleRotation(const BoneCurve& curve, float t, Quat& out) const;
    bool SampleOffset(const BoneCurve& curve, float t, Vec3& out) const;

private:
    float Ease(float u) const;
};

} // namespace engine
