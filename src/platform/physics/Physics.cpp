/*
 * Gives game code static calls that forward to the PhysicsSystem of the world passed in, keeping
 * no state here. The two lookups below decide what a world without physics answers. Ray and
 * overlap queries, GetIgnoreCollision and SyncTransforms go through Existing and fall back to a
 * miss, an empty list, false or no action. Gravity, the layer matrix and IgnoreCollision go
 * through Of, their getters included, so even reading those brings the system into being.
 */
#include "platform/physics/Physics.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsSystem.hpp"

namespace engine {

namespace {
// Settings create the world's physics; queries on a world without any never do (they may run
// from another system's hook, while the world walks its systems).
PhysicsSystem& Of(World& w) { return w.System<PhysicsSystem>(); }
PhysicsSystem* Existing(World& w) { return w.GetSystem<PhysicsSystem>(); }
} // namespace

// On a miss, or in a world without physics, `hit` keeps whatever the caller had in it, so read it
// only after a true result.
bool Physics::Raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    PhysicsSystem* p = Existing(world);
    return p && p->Raycast(origin, direction, &hit, maxDistance, mask, triggers);
}

// Passing nullptr asks only whether something was hit; no hit record is copied out.
bool Physics::Raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    PhysicsSystem* p = Existing(world);
    return p && p->Raycast(origin, direction, nullptr, maxDistance, mask, triggers);
}

bool Physics::Raycast(World& world, const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    PhysicsSystem* p = Existing(world);
    return p && p->Raycast(ray.origin, ray.direction, &hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(World& world, const Ray& ray, float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
    PhysicsSystem* p = Existing(world);
    return p ? p->RaycastAll(ray.origin, ray.direction, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

std::vector<Collider*> Physics::OverlapSphere(World& world, Vec3 center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
    PhysicsSystem* p = Existing(world);
    return p ? p->OverlapSphere(center, radius, mask, triggers) : std::vector<Collider*>{};
}

Vec3 Physics::gravity(World& world) { return Of(world).gravity(); }
void Physics::SetGravity(World& world, Vec3 g) { Of(world).SetGravity(g); }

void Physics::IgnoreLayerCollision(World& world, int layer1, int layer2, bool ignore) {
    Of(world).IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(World& world, int layer1, int layer2) {
    return Of(world).GetIgnoreLayerCollision(layer1, layer2);
}

// Worlds are compared by address. A pair from two worlds is dropped before Of is reached, so the
// call creates no physics for either.
void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a.world() != &b.world()) return;
    Of(a.world()).IgnoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    if (&a.world() != &b.world()) return false;
    PhysicsSystem* p = Existing(a.world());
    return p && p->GetIgnoreCollision(a, b);
}

void Physics::SyncTransforms(World& world) {
    if (PhysicsSystem* p = Existing(world)) p->SyncTransforms();
}

} // namespace engine
