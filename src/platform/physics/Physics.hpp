#pragma once
// Queries and world settings of a world's physics, for game code:
//   RaycastHit hit;
//   if (Physics::Raycast(world, origin, dir, hit, 20, LayerMask::GetMask({"Ground"}))) ...
// Queries see every pose set by game code so far, without waiting for the next step. A world
// that has no physics yet hits nothing; the settings below create it.

#include "platform/core/Layers.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/RaycastHit.hpp"

#include <limits>
#include <vector>

namespace engine {

class World;
class Collider;

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Every layer but "Ignore Raycast" (2).
    static constexpr LayerMask kDefaultRaycastLayers = LayerMask(~(1u << 2));
    static constexpr LayerMask kAllLayers = LayerMask::Everything();

    // Nearest hit along the ray within maxDistance, on the layers of `mask`. Colliders that
    // contain the origin are not hit.
    static bool Raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(World& world, const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first, one per collider.
    static std::vector<RaycastHit> RaycastAll(World& world, const Ray& ray, float maxDistance = kInfinity,
                                              LayerMask mask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere, each once.
    static std::vector<Collider*> OverlapSphere(World& world, Vec3 center, float radius, LayerMask mask = kAllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static Vec3 gravity(World& world);
    static void SetGravity(World& world, Vec3 g);
    static void IgnoreLayerCollision(World& world, int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(World& world, int layer1, int layer2);
    // Two colliders that never collide with each other (kept while both exist).
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);
    // Pushes poses set by game code into the simulation now (queries do this themselves).
    static void SyncTransforms(World& world);
};

} // namespace engine
