#pragma once
// Turns a signed distance function (negative inside) into a closed triangle mesh: the field is
// sampled on a grid of `cellSize` cubes over `lo`..`hi`, one vertex is placed in each cube the
// surface passes through and pulled onto the surface, and the cubes around every grid edge the
// surface crosses are joined by a quad. Normals are the field's gradient, so a coarse grid still
// shades smoothly. Triangles follow the Mesh convention (clockwise seen from outside).

#include "platform/math/Vec.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

struct SurfaceNetsResult {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<uint32_t> triangles;
};

using DistanceFunction = std::function<float(Vec3)>;

SurfaceNetsResult PolygoniseDistance(const DistanceFunction& distance, Vec3 lo, Vec3 hi, float cellSize);

} // namespace engine
