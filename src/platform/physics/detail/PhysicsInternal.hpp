#pragma once
// The Bullet side of the physics module. Only the module's .cpp files include this header, so
// Bullet never reaches game code.

#include "platform/core/Object.hpp"
#include "platform/core/ObjectArena.hpp"
#include "platform/math/Quat.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/detail/PairIndex.hpp"
#include "platform/physics/detail/ShapeCache.hpp"
#include "platform/physics/detail/TriangleMeshCache.hpp"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Collider;
class Rigidbody;
class ConfigurableJoint;
class Transform;
struct CollisionMesh;
} // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q.Normalized()), ToBt(p)); }

// A velocity change, as ForceMode::VelocityChange applies it (the body's axis locks kept); the
// caller wakes the body.
inline void AddVelocityChange(btRigidBody& b, const btVector3& dv) { b.setLinearVelocity(b.getLinearVelocity() + dv * b.getLinearFactor()); }
inline void AddSpinChange(btRigidBody& b, const btVector3& dw) { b.setAngularVelocity(b.getAngularVelocity() + dw * b.getAngularFactor()); }

// Stored in btCollisionObject::getUserIndex() to tell our two kinds of objects apart.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;
struct JointProxy;

// Fixed-size slots carved from large blocks, so the objects the solver walks every step (bodies,
// constraints) sit close together in memory instead of among the game's allocations.
template <class T>
class SlotPool {
public:
    SlotPool() = default;
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;
    ~SlotPool() {
        for (Slot* block : blocks_) arena::Free(block, kBlockBytes);
    }
    void* Take() {
        if (free_.empty()) {
            blocks_.reserve(blocks_.size() + 1);
            auto* block = static_cast<Slot*>(arena::Allocate(kBlockBytes));
            blocks_.push_back(block);
            for (size_t i = kSlotsPerBlock; i-- > 0;) free_.push_back(&block[i]);
        }
        void* s = free_.back();
        free_.pop_back();
        return s;
    }
    void Give(void* s) { free_.push_back(static_cast<Slot*>(s)); }

private:
    static constexpr size_t kSlotsPerBlock = 64;
    struct alignas(alignof(T) > 16 ? alignof(T) : 16) Slot {
        unsigned char bytes[sizeof(T)];
    };
    static constexpr size_t kBlockBytes = sizeof(Slot) * kSlotsPerBlock;
    static_assert(alignof(Slot) <= arena::kAlignment, "the arena aligns blocks to 16 bytes");
    std::vector<Slot*> blocks_;
    std::vector<Slot*> free_;
};

// Destroys an object made in a SlotPool and returns its slot.
template <class T>
struct PoolDelete {
    SlotPool<T>* pool = nullptr;
    void operator()(T* p) const {
        if (!p) return;
        p->~T();
        pool->Give(p);
    }
};
template <class T>
using PoolPtr = std::unique_ptr<T, PoolDelete<T>>;
template <class T, class... Args>
PoolPtr<T> MakeInPool(SlotPool<T>& pool, Args&&... args) {
    void* slot = pool.Take();
    return PoolPtr<T>(new (slot) T(std::forward<Args>(args)...), PoolDelete<T>{&pool});
}

// One registered collider: its shape and, unless it is a solid part of a body's compound
// shape, its own collision object (static colliders and triggers).
struct ColliderProxy {
    // What the per-step checks and the contact pass read, together at the front.
    const Transform* transform = nullptr; // the collider's, kept here so per-step checks skip the component
    uint32_t version = 0;                 // transform version last seen
    int id = 0;                           // unique for the life of the system, never reused
    int layer = 0;
    bool trigger = false;
    bool refilter = false; // pairs must be re-evaluated
    bool inWorld = false;
    BodyProxy* body = nullptr; // the body it belongs to, if any
    Collider* collider = nullptr;
    // The collider's surface, copied here by its setters so new contact points skip the component.
    float friction = 0.6f;
    float bounciness = 0;
    // The colliders it ignores (its list in Impl::ignoredPartners, whose nodes stay put), or
    // null: the broadphase filter reads it here rather than look the collider up.
    const std::vector<const Collider*>* ignoredPartners = nullptr;

    PhysicsSystem::Impl* impl = nullptr;
    Ref<Collider> ref;
    // For a triangle mesh: the tree and triangles its shape reads, shared with every collider of
    // the same triangles (declared before the shape, which goes first).
    std::shared_ptr<physics_detail::SharedTriangleMesh> meshTree;
    std::unique_ptr<btCollisionShape> shape; // user pointer -> this proxy
    // For a primitive: an equal shape shared with every collider of its size, which the
    // collision object uses when the shape is its whole one (see DirectShape).
    std::shared_ptr<btCollisionShape> shared;
    std::unique_ptr<btCollisionObject> object; // own object (static collider or trigger), destroyed before its shape
    bool concave = false;
    float volume = 0;
    int childIndex = -1;                                // in the body's compound shape (solid parts)
    btTransform localPose = btTransform::getIdentity(); // relative to the body object's frame
    Vec3 scale = Vec3::One();
};

// The shape a collision object uses when this collider is all of it.
inline btCollisionShape* DirectShape(const ColliderProxy& c) { return c.shared ? c.shared.get() : c.shape.get(); }

struct BodyProxy {
    // What the step's loops read, together at the front (copied into a BodyStep while the
    // system's list of them is current: see BodyStep).
    PoolPtr<btRigidBody> body;      // user pointer -> this proxy
    Transform* transform = nullptr; // the rigidbody's: version checks and write-back skip the component
    uint32_t version = 0;
    int depth = 0;
    Vec3 com; // centre of mass in the object's rotated frame
    bool activeBeforeStep = false;
    uint32_t stepIndex = 0; // its BodyStep, while the list is current
    // The rigidbody's settings the step reads, copied when they change (ApplyMotion and the
    // setters), so the per-step loops stay inside these records.
    bool kinematic = false;
    float drag = 0;
    float angularDrag = 0;
    float maxAngularVelocity = 0; // never negative
    Vec3 preStepVelocity;
    bool solidsOnOwnObject = false;       // every solid part sits on the rigidbody's object
    ColliderProxy* soleSolid = nullptr;   // solids[0] when it is the only part (saves a trip to the list)
    std::vector<ColliderProxy*> solids;   // compound children, in child order
    std::vector<ColliderProxy*> triggers; // triggers that ride along

    Rigidbody* rb = nullptr;
    Ref<Rigidbody> ref;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder; // stands in while there are no solid parts
    std::vector<JointProxy*> joints;            // constraints that use this body
    btVector3 unitInertia{1, 1, 1};             // inertia for mass 1
    bool inWorld = false;
    bool refilter = false;
    uint32_t layerBits = 0;   // layers of the solid parts
    uint32_t collideMask = 0; // layers any solid part collides with
};

// What the per-step loops (sync, drag, write-back) read and write of one body, one cache line
// each, in one array in the order of the system's bodies (parents first), so those loops walk
// memory in order instead of visiting every proxy. Rebuilt from the proxies when bodies come,
// go, are rebuilt or change settings the step reads; before that the per-step values (version,
// activity, velocity) go back to the proxies, which keep them while the list is not current.
struct alignas(64) BodyStep {
    btRigidBody* body = nullptr;
    Transform* transform = nullptr;
    BodyProxy* proxy = nullptr;
    Vec3 com;
    uint32_t version = 0; // transform version last seen
    Vec3 preStepVelocity;
    float maxAngularVelocity = 0;
    bool kinematic = false;
    bool activeBeforeStep = false;
    bool dragged = false;    // some drag to apply (read from the proxy)
    bool plainParts = false; // solids all on the body's own object and no triggers: write-back needs no proxy
};
static_assert(sizeof(BodyStep) == 64, "one line per body");

struct JointProxy {
    ConfigurableJoint* joint = nullptr;
    Ref<ConfigurableJoint> ref;
    PoolPtr<btGeneric6DofSpring2Constraint> constraint; // rbA = connected, rbB = own
    BodyProxy* own = nullptr;
    BodyProxy* connected = nullptr;                          // nullptr: the world
    bool captured = false;                                   // rest frames taken
    bool project = false;                                    // projectionMode is PositionAndRotation (kept by the joint's setter)
    btTransform frameOwn = btTransform::getIdentity();       // in the own object's rotated frame
    btTransform frameConnected = btTransform::getIdentity(); // connected object's frame, or world
};

// A pair of colliders in touch, as events see it: low has the smaller id. Both proxies stay
// valid while the pair is listed, as removing a collider drops its pairs first.
struct TouchingPair {
    uint64_t key = 0;
    int lowId = 0, highId = 0;
    ColliderProxy* low = nullptr;
    ColliderProxy* high = nullptr;
    bool trigger = false;
    bool fresh = false;    // found this step, not yet reported (only during the contact pass)
    uint32_t seen = 0;     // contact pass that last found it
    int firstContact = -1; // fresh collision pairs: their points in the contact scratch list
    int lastContact = -1;
};

// A contact point of a pair that starts touching, kept until its entry event is made.
struct RawContact {
    Vec3 point;
    Vec3 normalTowardLow; // from the high-id collider toward the low-id one
    float impulse = 0;
    float separation = 0;
    int next = -1; // the pair's next point
};

// One side of a contact event, prepared before any callback runs so callbacks may destroy anything.
struct SideEvent {
    Ref<Collider> self, other;
    Ref<Rigidbody> otherBody;
    Ref<GameObject> receivers[2];
    Collision collision;
};

struct ContactEvent {
    enum Kind { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit } kind;
    SideEvent sides[2];
};

// A joint's angular limits in degrees, lowest and highest per axis.
struct AngularLimits {
    float lo[3];
    float hi[3];
};

class OverlapFilter;

// Bullet's world, with a door to the contacts it predicts for fast bodies with continuous
// detection. Those sit among the dispatcher's manifolds from one step until Bullet drops them at
// the start of the next, and no pair owns them: removing one of their objects leaves them
// pointing at it. The system drops them once a step's contacts are read, so every manifold seen
// between steps belongs to a live pair.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void ReleasePredictedContacts() { releasePredictiveContacts(); }
};

// Sets Bullet's global contact and compound-pair callbacks to ours (the same for every world).
void InstallGlobalCallbacks();

} // namespace engine::physics_detail

namespace engine {

class PhysicsSystem::Impl {
public:
    using ColliderProxy = physics_detail::ColliderProxy;
    using BodyProxy = physics_detail::BodyProxy;
    using JointProxy = physics_detail::JointProxy;

    Impl(PhysicsSystem& owner, World& world);
    ~Impl();

    // Registration, from the components' enable/disable hooks.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderShapeChanged(Collider& c);
    void ForgetCollider(const Collider* c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BodyMotionChanged(BodyProxy& b); // kinematic switch
    void BodyMassChanged(BodyProxy& b);
    void BodySettingsChanged(BodyProxy& b); // gravity, ccd, freeze
    void AddJoint(ConfigurableJoint& j);
    void RemoveJoint(ConfigurableJoint& j);
    void JointChanged(ConfigurableJoint& j, bool rebuild);
    void JointTargetChanged(ConfigurableJoint& j);
    void SetProjects(JointProxy& j, bool project); // keeps projectingJoints
    Vec3 JointAngles(const JointProxy& j) const;

    void Sync();
    void Step(float dt);

    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers, std::vector<RaycastHit>& out,
                 bool all);
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers);

    void SetGravity(Vec3 g);
    void SetLayerCollision(int a, int b, bool collide);
    void SetIgnoreCollision(const Collider& a, const Collider& b, bool ignore);
    bool IsIgnored(const Collider* a, const Collider* b) const;
    bool IsIgnored(const ColliderProxy& a, const ColliderProxy& b) const;

    // Filters, called by Bullet.
    bool ObjectsMayCollide(const btCollisionObject& a, const btCollisionObject& b) const;
    bool CollidersMayCollide(const ColliderProxy& a, const ColliderProxy& b) const;

    PhysicsSystem& owner;
    World& world;
    PhysicsSettings settings;

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<physics_detail::DynamicsWorld> dynamics;
    std::unique_ptr<physics_detail::OverlapFilter> filter;
    // Declared before the proxies that hold their objects, so they are destroyed after them.
    physics_detail::SlotPool<btRigidBody> bodyPool;
    physics_detail::SlotPool<btGeneric6DofSpring2Constraint> constraintPool;
    physics_detail::ShapeCache shapeCache;
    physics_detail::TriangleMeshCache meshCache;

    // The proxies the step walks, pooled like the Bullet objects (and destroyed before the pools).
    physics_detail::SlotPool<ColliderProxy> colliderProxyPool;
    physics_detail::SlotPool<BodyProxy> bodyProxyPool;
    physics_detail::SlotPool<JointProxy> jointProxyPool;
    std::vector<physics_detail::PoolPtr<ColliderProxy>> colliders;
    // The colliders Sync polls for moves: all but the solid parts on their body's own object,
    // which move only with the body and are checked with it. Rebuilt when parts change.
    std::vector<ColliderProxy*> polledColliders;
    bool polledCollidersDirty = true;
    std::vector<physics_detail::PoolPtr<BodyProxy>> bodies; // parents before children after each step
    // The step loops' copy of `bodies` (see BodyStep), valid while bodyStepsCurrent.
    std::vector<physics_detail::BodyStep> bodySteps;
    bool bodyStepsCurrent = false;
    uint64_t bodyStepsRevision = 0; // grows with every rebuild of bodySteps
    // Before anything changes what a BodyStep copies: its per-step values go back to the
    // proxies, and the list is rebuilt when a step loop next needs it.
    void FlushBodySteps();
    void EnsureBodySteps();
    // The list's record at `place` while the list is still that of `revision`, else null.
    const physics_detail::BodyStep* ListedStep(int place, uint64_t revision) const;
    // A push on that body with `Add` (see AddVelocityChange); false when the list changed.
    template <void (*Add)(btRigidBody&, const btVector3&)>
    bool PushListed(int place, uint64_t revision, Vec3 change) const;
    Vec3 PreStepVelocity(const BodyProxy& b) const {
        return bodyStepsCurrent ? bodySteps[b.stepIndex].preStepVelocity : b.preStepVelocity;
    }
    std::vector<physics_detail::PoolPtr<JointProxy>> joints;
    std::unordered_map<int, ColliderProxy*> byId;
    std::set<std::pair<const Collider*, const Collider*>> ignoredPairs;
    // Each collider's partners in ignoredPairs, so forgetting one visits only its own pairs.
    std::unordered_map<const Collider*, std::vector<const Collider*>> ignoredPartners;
    // Pairs in touch after the last step, in the order they were first found (exit events go in
    // this order), with their index by pair key. Steps where the same pairs touch change neither.
    std::vector<physics_detail::TouchingPair> touching;
    physics_detail::PairIndex touchingIndex;
    PhysicsStepTimes stepTimes;
    uint32_t contactPass = 0;
    std::vector<physics_detail::RawContact> newContacts; // scratch, reused every step
    // This step's events, entries then exits; the first eventCount / exitCount are in use. The
    // rest keep their contact lists' room for later steps, so a step's events allocate nothing.
    std::vector<physics_detail::ContactEvent> entryEvents, exitEvents;
    size_t entryCount = 0, exitCount = 0;
    std::vector<Ref<Component>> receiverScratch; // the components one delivery calls
    std::vector<physics_detail::BodyProxy*> syncRebuild;     // Sync's scratch: bodies to rebuild
    std::vector<physics_detail::ColliderProxy*> syncOwnParts; // and a body's parts on its object
    bool delivering = false;
    uint64_t layerChangesSeen = ~uint64_t{0};            // GameObject::LayerChangeCount() at the last Sync
    int projectingJoints = 0;                            // joints with `project` set
    bool refilterPending = false;                        // some proxy has `refilter` set
    int nextId = 1;
    bool refilterAll = false;
    bool jointsDirty = false;
    bool inStep = false;
    bool aabbsStale = false;      // bodies moved by a step since the bounds were last sized
    bool depthOrderDirty = false; // `bodies` needs sorting by depth again

private:
    using TouchingPair = physics_detail::TouchingPair;
    using ContactEvent = physics_detail::ContactEvent;

    // Colliders and shapes (Colliders.cpp).
    bool BuildShape(ColliderProxy& p);
    void BuildTriangleMesh(ColliderProxy& p, const CollisionMeshPtr& m, Vec3 scale);
    void Attach(ColliderProxy& p);
    void Detach(ColliderProxy& p);
    BodyProxy* FindBody(const Transform& t) const;
    // Re-reads a collider whose transform changed (Sync); a part whose pose on its body changed
    // puts the body on `rebuild`.
    void ColliderMoved(ColliderProxy& c, std::vector<BodyProxy*>& rebuild);
    void DropPairs(int colliderId);

    // Bodies and world membership (Bodies.cpp).
    void RebuildBody(BodyProxy& b);
    void ApplyMotion(BodyProxy& b);
    void ApplyContinuousDetection(BodyProxy& b);
    void ApplyGravity(BodyProxy& b);
    void AdoptCollidersBelow(BodyProxy& b);
    void RehomeParts(BodyProxy& b);
    void AddToWorld(BodyProxy& b);
    void RemoveFromWorld(BodyProxy& b);
    void AddToWorld(ColliderProxy& p);
    void RemoveFromWorld(ColliderProxy& p);
    void WakeTouching(const btCollisionObject* o);
    void UpdateLayerBits(BodyProxy& b);
    // A solid part on its body's own object: it moves only when the body's object does.
    static bool OnOwnBodyObject(const ColliderProxy& c) {
        return c.body && !c.object && c.childIndex >= 0 && c.transform == c.body->transform;
    }

    // Joints (Joints.cpp).
    void BuildJoints();
    bool TryBuildJoint(JointProxy& j);
    void CaptureRestFrames(JointProxy& j, const BodyProxy& own, const BodyProxy* conn);
    void DestroyConstraint(JointProxy& j);
    void ApplyJointSettings(JointProxy& j);
    void UpdateJointFrames(JointProxy& j);
    btTransform FrameInA(const JointProxy& j) const;
    btTransform FrameInB(const JointProxy& j) const;
    void ProjectJoints();
    static physics_detail::AngularLimits LimitsOf(const ConfigurableJoint& cj);
    static void ApplyLimits(const ConfigurableJoint& cj, btGeneric6DofSpring2Constraint& c);
    static void ApplyDrives(const ConfigurableJoint& cj, btGeneric6DofSpring2Constraint& c);
    static bool ProjectAnchor(const ConfigurableJoint& cj, const btTransform& a, const btTransform& frameB, btTransform& bWorld,
                              btTransform& b);
    static bool ProjectTurn(const ConfigurableJoint& cj, const btTransform& a, const btTransform& frameB, btTransform& bWorld,
                            const btTransform& b);

    // The step (Step.cpp).
    void MarkAllForRefilter();
    void CheckLayer(ColliderProxy& c);
    // Points c's proxy (if it has one here) at c's list in ignoredPartners, or at none.
    void LinkIgnoredPartners(const Collider* c);
    void SyncColliders(bool layersMayDiffer, std::vector<BodyProxy*>& rebuild);
    void SyncBodies(std::vector<BodyProxy*>& rebuild);
    void RefilterMarked();
    void ApplyDrag(float dt);
    void WriteBack();
    void RefreshAabbs();

    // Contacts and events (Contacts.cpp).
    // Room for the pairs and events of a busy level from the start, so no step grows them.
    void KeepContactRoom();
    void GatherAndDeliverContacts();
    void GatherTouchingPairs(uint32_t pass);
    uint32_t TouchingSlot(ColliderProxy& low, ColliderProxy& high);
    void AddNewContact(TouchingPair& t, const btManifoldPoint& pt, bool body0IsLow);
    void SettleTouchingPairs(uint32_t pass);
    ColliderProxy* ResolveContactCollider(const btCollisionObject* o, int partId, int index) const;
    // Removes the touching pairs `drop` picks, keeping the others in order.
    template <class Pred>
    void RemoveTouchingIf(Pred drop) {
        size_t kept = 0;
        for (size_t i = 0; i < touching.size(); ++i) {
            if (drop(touching[i])) {
                touchingIndex.Erase(touching[i].key);
                continue;
            }
            if (kept != i) {
                touching[kept] = touching[i];
                *touchingIndex.Find(touching[kept].key) = static_cast<uint32_t>(kept);
            }
            ++kept;
        }
        touching.resize(kept);
    }
    uint32_t LayerMaskRow(int layer) const { return settings.layerCollisionMasks[static_cast<size_t>(layer)]; }
};

} // namespace engine

namespace engine::physics_detail {

// Broadphase pair filter: layers, static pairs, parts of one body, ignored collider pairs.
class OverlapFilter final : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(const PhysicsSystem::Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return impl_.ObjectsMayCollide(*a, *b);
    }

private:
    const PhysicsSystem::Impl& impl_;
};

} // namespace engine::physics_detail
