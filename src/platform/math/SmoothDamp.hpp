#pragma once
// Critically damped smoothing of vectors, the same spring as Mathf::SmoothDamp per axis.

#include "platform/math/Mathf.hpp"
#include "platform/math/Vec.hpp"

namespace engine {

inline Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime) {
    return {Mathf::SmoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime),
            Mathf::SmoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime),
            Mathf::SmoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime)};
}

} // namespace engine
