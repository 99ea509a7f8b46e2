#include "platform/physics/Physics.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsSystem.hpp"

namespace engine {

namespace {
PhysicsSystem& Of(World& w) { return w.System<PhysicsSystem>(); }
} // namespace

bool Physics::Raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    return Of(world).Raycast(origin, direction, &hit, maxDistance, mask, triggers);
}

bool Physics::Raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    return Of(world).Raycast(origin, direction, nullptr, maxDistance, mask, triggers);
}

bool Physics::Raycast(World& world, const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    return Of(world).Raycast(ray.origin, ray.direction, &hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(World& world, const Ray& ray, float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
    return Of(world).RaycastAll(ray.origin, ray.direction, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(World& world, Vec3 center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
    return Of(world).OverlapSphere(center, radius, mask, triggers);
}

Vec3 Physics::gravity(World& world) { return Of(world).gravity(); }
void Physics::SetGravity(World& world, Vec3 g) { Of(world).SetGravity(g); }

void Physics::IgnoreLayerCollision(World& world, int layer1, int layer2, bool ignore) {
    Of(world).IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(World& world, int layer1, int layer2) {
    return Of(world).GetIgnoreLayerCollision(layer1, layer2);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a.world() != &b.world()) return;
    Of(a.world()).IgnoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    if (&a.world() != &b.world()) return false;
    return Of(a.world()).GetIgnoreCollision(a, b);
}

void Physics::SyncTransforms(World& world) { Of(world).SyncTransforms(); }

} // namespace engine
