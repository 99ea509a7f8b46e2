#pragma once
// The physics of one world, on Bullet: world.System<PhysicsSystem>().
//
// Each physics step: poses set by game code go into the simulation (dynamic bodies are
// teleported, kinematic ones driven), Bullet advances exactly `dt`, joints are projected,
// dynamic poses are written back to their transforms, and then collision and trigger entry
// and exit are delivered to the components of the objects involved.

#include "platform/core/Layers.hpp"
#include "platform/core/WorldSystem.hpp"
#include "platform/physics/PhysicsSettings.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/RaycastHit.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class World;
class Collider;
class Rigidbody;
class ConfigurableJoint;

// Where the physics steps' time went, in seconds summed over the steps since the last reset:
// for a profiler overlay, and for benchmarks that compare the simulation's own share with the
// engine's work around it.
struct PhysicsStepTimes {
    double sync = 0;      // poses and settings from game code into the simulation
    double simulate = 0;  // Bullet's step, with the filters and contact callbacks it calls
    double writeBack = 0; // joint projection and poses back to the transforms
    double events = 0;    // contacts gathered and delivered to components
    int64_t steps = 0;
};

class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void OnFixedStep(float dt) override;

    World& world() const { return world_; }
    const PhysicsSettings& settings() const;
    Vec3 gravity() const;
    void SetGravity(Vec3 g);
    bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore = true);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                 QueryTriggerInteraction triggers);
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                       QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask mask, QueryTriggerInteraction triggers);
    void SyncTransforms();

    // Counts of what is in the simulation, for tests and benchmarks.
    int bodyCount() const;
    int colliderCount() const;
    int jointCount() const;
    int touchingPairCount() const;
    // Collision trees of triangle meshes alive: colliders of equal triangles share one.
    int meshTreeCount() const;
    // For loops that drive many bodies every step (the muscle rig): a body addressed by its
    // place in the list the step itself walks, where the records of bodies made together lie
    // together, so such a loop reads those instead of each rigidbody component and its record.
    // Places hold while stepListRevision() stays the same (it grows whenever bodies come, go or
    // are rebuilt); the place of a body that is not simulated is -1.
    uint64_t stepListRevision();
    int StepPlace(const Rigidbody& rb);
    // Rigidbody::position() and velocity() of the body at `place` of list `revision`; false
    // (and nothing read) when the list changed since.
    bool StepBodyMotion(int place, uint64_t revision, Vec3& position, Vec3& velocity) const;
    // Rigidbody::AddForce(change, ForceMode::VelocityChange) on it; false (and nothing done)
    // when the list changed since.
    bool StepBodyVelocityChange(int place, uint64_t revision, Vec3 change);
    // Rigidbody::rotation() and angularVelocity(), and AddTorque(change, ForceMode::VelocityChange),
    // the same way.
    bool StepBodySpin(int place, uint64_t revision, Quat& rotation, Vec3& angularVelocity) const;
    bool StepBodySpinChange(int place, uint64_t revision, Vec3 change);

    const PhysicsStepTimes& stepTimes() const;
    void ResetStepTimes();

    // The implementation, for the module's components.
    class Impl;
    Impl& impl() { return *impl_; }

private:
    World& world_;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
