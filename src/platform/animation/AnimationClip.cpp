/*
 * Turns a normalized play time into clip seconds and samples a bone's keys there. The samplers
 * share Locate, which picks the key pair and the linear fraction between them; Ease then shapes
 * that fraction before blending.
 */
#include "platform/animation/AnimationClip.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

// A looping 2-second clip at 2.25 gives 0.25 * 2 = 0.5 s, and floor makes -0.25 wrap to 0.75. At
// exactly 1 a loop is back at 0, while a non-looping clip holds its end.
float AnimationClip::TimeAt(float normalizedTime) const {
    if (loop) {
        float f = normalizedTime - std::floor(normalizedTime);
        return f * length;
    }
    return std::clamp(normalizedTime, 0.0f, 1.0f) * length;
}

float AnimationClip::Ease(float u) const { return interpolation == KeyInterpolation::Smooth ? u * u * (3.0f - 2.0f * u) : u; }

namespace {
// Index of the key at or before t, and the blend factor toward the next key.
template <class Key>
size_t Locate(const std::vector<Key>& keys, float t, float& u) {
    // Needs at least one key, which both samplers check first. The two early returns leave t
    // strictly inside the span, so keys[i + 1] exists below.
    u = 0;
    if (t <= keys.front().time) return 0;
    if (t >= keys.back().time) return keys.size() - 1;
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    size_t i = static_cast<size_t>(it - keys.begin()) - 1;
    float span = keys[i + 1].time - keys[i].time;
    u = span > 0 ? (t - keys[i].time) / span : 0;
    return i;
}
} // namespace

bool AnimationClip::SampleRotation(const BoneCurve& curve, float t, Quat& out) const {
    if (curve.rotation.empty()) return false;
    float u;
    size_t i = Locate(curve.rotation, t, u);
    if (u <= 0 || i + 1 >= curve.rotation.size()) {
        out = curve.rotation[i].value;
        return true;
    }
    out = Quat::SlerpUnclamped(curve.rotation[i].value, curve.rotation[i + 1].value, Ease(u));
    return true;
}

bool AnimationClip::SampleOffset(const BoneCurve& curve, float t, Vec3& out) const {
    if (curve.offset.empty()) return false;
    float u;
    size_t i = Locate(curve.offset, t, u);
    if (u <= 0 || i + 1 >= curve.offset.size()) {
        out = curve.offset[i].value;
        return true;
    }
    Vec3 a = curve.offset[i].value, b = curve.offset[i + 1].value;
    out = a + (b - a) * Ease(u);
    return true;
}

} // namespace engine
