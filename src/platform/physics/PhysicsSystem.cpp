/*
 * Forwards each call to Impl, which owns the bodies, colliders, joints, settings and caches, after
 * settling what the caller left open: layer ranges, trigger handling and stale places. Loops over
 * many bodies first take stepListRevision() and StepPlace(), which bring the step list up to date,
 * then pass both to the StepBody calls. Those never rebuild the list; they return false once it
 * has changed, and the caller must fetch revision and places again.
 */
#include "platform/physics/PhysicsSystem.hpp"

#include "platform/core/Log.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

// The public face of the physics system; the implementation lives in detail/: bodies,
// colliders and shapes, joints, contacts and events, queries, filters and the step.

namespace engine {

// Impl receives *this while this object is still being constructed; world_ is already set by then
// because it is declared before impl_.
PhysicsSystem::PhysicsSystem(World& world) : world_(world), impl_(std::make_unique<Impl>(*this, world)) {}
// Defined here rather than in the header because unique_ptr needs the complete Impl type to delete
// it.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnFixedStep(float dt) { impl_->Step(dt); }
const PhysicsSettings& PhysicsSystem::settings() const { return impl_->settings; }
Vec3 PhysicsSystem::gravity() const { return impl_->settings.gravity; }
void PhysicsSystem::SetGravity(Vec3 g) { impl_->SetGravity(g); }
bool PhysicsSystem::queriesHitTriggers() const { return impl_->settings.queriesHitTriggers; }
void PhysicsSystem::SetQueriesHitTriggers(bool hit) { impl_->settings.queriesHitTriggers = hit; }

// The flag is inverted on the way in, since the masks record which layers collide, not which are
// ignored.
void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31, got ", a, " and ", b);
        return;
    }
    impl_->SetLayerCollision(a, b, !ignore);
}

// A layer outside the range reads as not ignored. Otherwise the pair is ignored when its bit is
// clear: for layers 3 and 5, row 3 is tested against 1u << 5, which is 32. The range check also
// keeps the shift within the 32-bit mask.
bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (impl_->settings.layerCollisionMasks[static_cast<size_t>(a)] & (1u << b)) == 0;
}

void PhysicsSystem::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    impl_->SetIgnoreCollision(a, b, ignore);
}
bool PhysicsSystem::GetIgnoreCollision(const Collider& a, const Collider& b) const { return impl_->IsIgnored(&a, &b); }

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction triggers) {
    // UseGlobal takes the world's setting, Collide includes triggers, and any other value leaves
    // them out.
    bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? impl_->settings.queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide;
    // One buffer per thread, shared by every PhysicsSystem used on it, so the result is copied out
    // to the caller and no reference to it may be kept.
    static thread_local std::vector<RaycastHit> hits; // room kept from ray to ray
    if (!impl_->Raycast(origin, direction, maxDistance, mask, hitTriggers, hits, false)) return false;
    if (hit) *hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                  QueryTriggerInteraction triggers) {
    bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? impl_->settings.queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide;
    // A local list, since it is handed to the caller; the returned bool is not needed because a
    // miss leaves it empty.
    std::vector<RaycastHit> hits;
    impl_->Raycast(origin, direction, maxDistance, mask, hitTriggers, hits, true);
    return hits;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, LayerMask mask, QueryTriggerInteraction triggers) {
    bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? impl_->settings.queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide;
    return impl_->OverlapSphere(center, radius, mask, hitTriggers);
}

void PhysicsSystem::SyncTransforms() { impl_->Sync(); }
const PhysicsStepTimes& PhysicsSystem::stepTimes() const { return impl_->stepTimes; }
void PhysicsSystem::ResetStepTimes() { impl_->stepTimes = {}; }
// The list is brought up to date before its revision is read, so the number handed out matches the
// places StepPlace gives next.
uint64_t PhysicsSystem::stepListRevision() {
    impl_->EnsureBodySteps();
    return impl_->bodyStepsRevision;
}

// stepIndex is read only after EnsureBodySteps, as an index from before a list change could point
// at another body's record.
int PhysicsSystem::StepPlace(const Rigidbody& rb) {
    const physics_detail::BodyProxy* b = rb.proxy();
    if (!b) return -1;
    impl_->EnsureBodySteps();
    return static_cast<int>(b->stepIndex);
}

// Null when the list is out of date, when the revision is an older one, or for the -1 that
// StepPlace gives an unsimulated body. There is no upper bound check: `place` must come from
// StepPlace under this same revision.
const physics_detail::BodyStep* PhysicsSystem::Impl::ListedStep(int place, uint64_t revision) const {
    if (!bodyStepsCurrent || revision != bodyStepsRevision || place < 0) return nullptr;
    return &bodySteps[static_cast<size_t>(place)];
}

// The push to apply is a template argument, so linear and angular changes share the same checks.
// False means only that the place could not be resolved; an ignored push still returns true, so
// callers don't take it for a stale list.
template <void (*Add)(btRigidBody&, const btVector3&)>
bool PhysicsSystem::Impl::PushListed(int place, uint64_t revision, Vec3 change) const {
    const physics_detail::BodyStep* step = ListedStep(place, revision);
    if (!step) return false;
    // As Rigidbody's pushes: a kinematic body and a change that is not finite are ignored.
    if (step->kinematic || !change.IsFinite()) return true;
    // Wakes the body first, because Bullet does not move a sleeping body and the added velocity
    // would have no effect.
    step->body->activate(true);
    Add(*step->body, physics_detail::ToBt(change));
    return true;
}

// Each does what the Rigidbody call it names does, on the body at `place`.
bool PhysicsSystem::StepBodyMotion(int place, uint64_t revision, Vec3& position, Vec3& velocity) const {
    const physics_detail::BodyStep* step = impl_->ListedStep(place, revision);
    if (!step) return false;
    const btTransform& w = step->body->getWorldTransform();
    // Bullet's transform sits at the centre of mass, so the rotated offset is taken off to get the
    // object's own origin. With com (0,1,0), a quarter turn about Z and a Bullet origin of
    // (5,0,0), the offset becomes (-1,0,0) and the position (6,0,0).
    position = physics_detail::FromBt(w.getOrigin() - w.getBasis() * physics_detail::ToBt(step->com));
    velocity = physics_detail::FromBt(step->body->getLinearVelocity());
    return true;
}

bool PhysicsSystem::StepBodyVelocityChange(int place, uint64_t revision, Vec3 change) {
    return impl_->PushListed<&physics_detail::AddVelocityChange>(place, revision, change);
}

bool PhysicsSystem::StepBodySpin(int place, uint64_t revision, Quat& rotation, Vec3& angularVelocity) const {
    const physics_detail::BodyStep* step = impl_->ListedStep(place, revision);
    if (!step) return false;
    // The centre of mass offset does not affect rotation, so only the quaternion taken from the
    // matrix is normalized against rounding.
    rotation = physics_detail::FromBt(step->body->getWorldTransform().getRotation()).Normalized();
    angularVelocity = physics_detail::FromBt(step->body->getAngularVelocity());
    return true;
}

bool PhysicsSystem::StepBodySpinChange(int place, uint64_t revision, Vec3 change) {
    return impl_->PushListed<&physics_detail::AddSpinChange>(place, revision, change);
}

int PhysicsSystem::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsSystem::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsSystem::meshTreeCount() const { return static_cast<int>(impl_->meshCache.liveCount()); }
// Counts only joints that have a Bullet constraint; a listed joint that is not built yet adds
// nothing.
int PhysicsSystem::jointCount() const {
    int n = 0;
    for (auto& j : impl_->joints) n += j->constraint ? 1 : 0;
    return n;
}
int PhysicsSystem::touchingPairCount() const { return static_cast<int>(impl_->touching.size()); }

} // namespace engine
