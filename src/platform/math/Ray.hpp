#pragma once
// A ray: an origin and a unit direction.

#include "platform/math/Vec.hpp"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction = Vec3::Forward(); // normalised by the constructor

    Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.Normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace engine
