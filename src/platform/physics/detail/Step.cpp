// The step: the Bullet world's set-up and teardown, the sync of game code's changes into the
// simulation, Bullet's step with drag, and the write-back of poses to the transforms.

#include "platform/core/GameObject.hpp"
#include "platform/core/Prefetch.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Helpers.hpp"

#include <algorithm>
#include <chrono>

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// Set-up

PhysicsSystem::Impl::Impl(PhysicsSystem& o, World& w) : owner(o), world(w), settings(PhysicsSettings::Global()) {
    InstallGlobalCallbacks();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<OverlapFilter>(*this);
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    dynamics->setGravity(ToBt(settings.gravity));
    dynamics->getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
    dynamics->setForceUpdateAllAabbs(true);
    KeepContactRoom();
}

PhysicsSystem::Impl::~Impl() {
    // Constraints first, then bodies and objects, then the world that held them.
    bodyStepsCurrent = false;
    for (auto& j : joints) DestroyConstraint(*j);
    for (auto& b : bodies) RemoveFromWorld(*b);
    for (auto& c : colliders) RemoveFromWorld(*c);
    for (auto& j : joints)
        if (ConfigurableJoint* cj = j->ref.get()) cj->proxy_ = nullptr;
    for (auto& b : bodies)
        if (Rigidbody* rb = b->ref.get()) rb->proxy_ = nullptr;
    for (auto& c : colliders)
        if (Collider* col = c->ref.get()) col->proxy_ = nullptr;
    joints.clear();
    bodies.clear();
    polledColliders.clear();
    colliders.clear();
    dynamics.reset();
}

// ---------------------------------------------------------------------------------------------
// Sync

void PhysicsSystem::Impl::Sync() {
    if (refilterAll) MarkAllForRefilter();
    // Layers are compared only in syncs after some object anywhere changed layer.
    const uint64_t layerChanges = GameObject::LayerChangeCount();
    const bool layersMayDiffer = layerChanges != layerChangesSeen;
    layerChangesSeen = layerChanges;
    std::vector<BodyProxy*>& rebuild = syncRebuild; // kept room; nothing below syncs again
    rebuild.clear();
    SyncColliders(layersMayDiffer, rebuild);
    SyncBodies(rebuild);
    for (BodyProxy* b : rebuild) RebuildBody(*b);
    if (refilterPending) RefilterMarked();
    BuildJoints();
}

void PhysicsSystem::Impl::MarkAllForRefilter() {
    refilterAll = false;
    for (auto& b : bodies) {
        UpdateLayerBits(*b);
        b->refilter = true;
    }
    for (auto& c : colliders)
        if (c->object) c->refilter = true;
    refilterPending = true;
}

void PhysicsSystem::Impl::CheckLayer(ColliderProxy& c) {
    int layer = c.transform->gameObject().layer();
    if (layer == c.layer) return;
    c.layer = layer;
    if (c.object) c.refilter = true;
    if (c.body && !c.object) {
        UpdateLayerBits(*c.body);
        c.body->refilter = true;
    }
    refilterPending = true;
}

// Colliders: layer changes, re-parenting, scale, moved parts and static colliders. Parts on
// their body's own object are checked with the body (SyncBodies; their layers here, when some
// layer changed).
void PhysicsSystem::Impl::SyncColliders(bool layersMayDiffer, std::vector<BodyProxy*>& rebuild) {
    if (polledCollidersDirty) {
        polledCollidersDirty = false;
        polledColliders.clear();
        for (auto& c : colliders)
            if (!OnOwnBodyObject(*c)) polledColliders.push_back(c.get());
    }
    if (layersMayDiffer)
        for (auto& c : colliders)
            if (OnOwnBodyObject(*c)) CheckLayer(*c);
    // A collider re-attached below only marks the list for the next sync; none is removed here.
    for (ColliderProxy* cp : polledColliders) {
        ColliderProxy& c = *cp;
        if (layersMayDiffer) CheckLayer(c);
        uint32_t v = c.transform->changeVersion();
        if (v == c.version) continue;
        c.version = v;
        ColliderMoved(c, rebuild);
    }
}

// Bodies moved by game code: dynamic ones are teleported, kinematic ones driven there.
void PhysicsSystem::Impl::SyncBodies(std::vector<BodyProxy*>& rebuild) {
    std::vector<ColliderProxy*>& ownParts = syncOwnParts;
    EnsureBodySteps();
    // One version check per body, a few instructions: the transforms are asked for far ahead,
    // since little work hides each one's arrival (sync time 15 % lower than at kBodiesAhead).
    constexpr size_t kTransformsAhead = 4 * kBodiesAhead;
    const size_t count = bodySteps.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kTransformsAhead < count) Prefetch(bodySteps[i + kTransformsAhead].transform);
        BodyStep& step = bodySteps[i];
        const Transform& t = *step.transform;
        uint32_t v = t.changeVersion();
        // A part re-attached below may rebuild a body and so end the list's currency: from
        // then on the proxies hold the versions.
        uint32_t& seen = bodyStepsCurrent ? step.version : step.proxy->version;
        if (v == seen) continue;
        seen = v;
        BodyProxy& b = *step.proxy;
        b.version = v;
        if (int d = Depth(t); d != b.depth) {
            b.depth = d;
            depthOrderDirty = true;
        }
        // Its parts on its own object (a copy: re-attaching one changes the list).
        ownParts.clear();
        for (ColliderProxy* c : b.solids)
            if (OnOwnBodyObject(*c)) ownParts.push_back(c);
        for (ColliderProxy* c : ownParts) {
            c->version = v;
            ColliderMoved(*c, rebuild);
        }
        if (std::find(rebuild.begin(), rebuild.end(), &b) != rebuild.end()) continue;
        Pose o = ObjectPose(t);
        btTransform w = ToBt(o.position + o.rotation * b.com, o.rotation);
        b.body->setWorldTransform(w);
        if (!b.kinematic) {
            b.body->setInterpolationWorldTransform(w);
            b.body->activate(true);
        }
        if (b.inWorld) dynamics->updateSingleAabb(b.body.get());
    }
}

void PhysicsSystem::Impl::FlushBodySteps() {
    if (!bodyStepsCurrent) return;
    bodyStepsCurrent = false;
    for (const BodyStep& step : bodySteps) {
        BodyProxy& b = *step.proxy;
        b.version = step.version;
        b.preStepVelocity = step.preStepVelocity;
        b.activeBeforeStep = step.activeBeforeStep;
    }
}

void PhysicsSystem::Impl::EnsureBodySteps() {
    if (bodyStepsCurrent) return;
    bodySteps.resize(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyProxy& b = *bodies[i];
        BodyStep& step = bodySteps[i];
        b.stepIndex = static_cast<uint32_t>(i);
        step.body = b.body.get();
        step.transform = b.transform;
        step.proxy = &b;
        step.com = b.com;
        step.version = b.version;
        step.preStepVelocity = b.preStepVelocity;
        step.maxAngularVelocity = b.maxAngularVelocity;
        step.kinematic = b.kinematic;
        step.activeBeforeStep = b.activeBeforeStep;
        step.dragged = b.drag > 0 || b.angularDrag > 0;
        step.plainParts = b.solidsOnOwnObject && b.triggers.empty();
    }
    bodyStepsCurrent = true;
    ++bodyStepsRevision;
}

// Pairs whose filtering changed are re-evaluated from scratch.
void PhysicsSystem::Impl::RefilterMarked() {
    refilterPending = false;
    auto refilter = [this](auto& records) {
        for (auto& r : records)
            if (r->refilter) {
                r->refilter = false;
                if (r->inWorld) {
                    RemoveFromWorld(*r);
                    AddToWorld(*r);
                }
            }
    };
    refilter(bodies);
    refilter(colliders);
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsSystem::Impl::Step(float dt) {
    if (!(dt > 0)) return;
    inStep = true;
    // Wall-clock readings here only feed the step times reported for profiling.
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    const Clock::time_point start = Clock::now();
    Sync();
    ApplyDrag(dt);
    const Clock::time_point synced = Clock::now();
    dynamics->stepSimulation(dt, 0, dt);
    const Clock::time_point simulated = Clock::now();
    // Bullet sized the bounds before the solver ran; a query before the next step refreshes
    // them (the next step refreshes them anyway).
    aabbsStale = true;
    ProjectJoints();
    WriteBack();
    inStep = false;
    const Clock::time_point written = Clock::now();
    GatherAndDeliverContacts();
    stepTimes.sync += seconds(start, synced);
    stepTimes.simulate += seconds(synced, simulated);
    stepTimes.writeBack += seconds(simulated, written);
    stepTimes.events += seconds(written, Clock::now());
    ++stepTimes.steps;
}

// Bullet's velocities and activation before the step, and drag on the awake dynamic bodies.
void PhysicsSystem::Impl::ApplyDrag(float dt) {
    EnsureBodySteps();
    // Bullet's records some bodies ahead (the list is in from Sync); the loop is short too.
    constexpr size_t kVelocitiesAhead = 2 * kBodiesAhead;
    const size_t count = bodySteps.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kVelocitiesAhead < count) Prefetch(&bodySteps[i + kVelocitiesAhead].body->getLinearVelocity());
        BodyStep& step = bodySteps[i];
        btRigidBody& body = *step.body;
        step.preStepVelocity = FromBt(body.getLinearVelocity());
        step.activeBeforeStep = body.isActive();
        if (step.kinematic || !step.activeBeforeStep || !step.dragged) continue;
        // Drag is a no-op at zero; skip the velocity round trip then.
        const BodyProxy& b = *step.proxy;
        if (b.drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + b.drag * dt)));
        if (b.angularDrag > 0) body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + b.angularDrag * dt)));
    }
}

void PhysicsSystem::Impl::RefreshAabbs() {
    if (!aabbsStale) return;
    aabbsStale = false;
    dynamics->updateAabbs();
}

namespace {

// A dynamic body's pose and spin after the step: the spin capped, the pose written to its
// transform; then the transform versions it caused are remembered so they are not taken for
// game code's moves. Later bodies are deeper, so they never move this one or its parts again.
inline void WriteBackDynamic(BodyStep& step) {
    btRigidBody& body = *step.body;
    Transform& t = *step.transform;
    if (step.activeBeforeStep || body.isActive()) {
        btVector3 w = body.getAngularVelocity();
        float maxW = step.maxAngularVelocity;
        float w2 = w.length2();
        if (w2 > maxW * maxW && w2 > 0) body.setAngularVelocity(w * (maxW / std::sqrt(w2)));
        const btTransform& x = body.getWorldTransform();
        // Bullet keeps the basis orthonormal (it is rebuilt from a unit quaternion each step),
        // so the quaternion read from it is already unit length.
        Quat r = FromBt(x.getRotation());
        Vec3 p = FromBt(x.getOrigin()) - r * step.com;
        t.SetPositionAndRotation(p, r);
    }
    step.version = t.changeVersion();
    // Parts on the body's own object are checked with it; those below it are polled.
    if (!step.plainParts && !step.proxy->solidsOnOwnObject)
        for (ColliderProxy* c : step.proxy->solids)
            if (c->transform != &t) c->version = c->transform->changeVersion();
}

// Triggers ride along. Their poses depend only on their body and the ones above it, which are
// all written by then.
inline void MoveTriggers(BodyProxy& b) {
    for (ColliderProxy* c : b.triggers) {
        Pose s = ShapePose(*c->collider, c->collider->Shape().center);
        c->object->setWorldTransform(ToBt(s.position, s.rotation));
        c->version = c->transform->changeVersion();
    }
}

} // namespace

void PhysicsSystem::Impl::WriteBack() {
    // Parents before children, so a child's world pose is set after its parent's. Depths
    // change only with the hierarchy, which Sync notices.
    if (depthOrderDirty) {
        depthOrderDirty = false;
        FlushBodySteps();
        std::stable_sort(bodies.begin(), bodies.end(), [](auto& a, auto& b) { return a->depth < b->depth; });
    }
    EnsureBodySteps();
    // The list is walked in order; each body's transform and Bullet's pose and spin lie apart:
    // ask for those of the body a few places ahead while this one is written.
    constexpr size_t kRecordsAhead = kBodiesAhead / 2;
    const size_t count = bodySteps.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kRecordsAhead < count) {
            const BodyStep& ahead = bodySteps[i + kRecordsAhead];
            PrefetchForWrite(ahead.transform, 2); // its hot part, see Transform
            Prefetch(&ahead.body->getWorldTransform(), 2);
            Prefetch(&ahead.body->getAngularVelocity());
        }
        BodyStep& step = bodySteps[i];
        // Kinematic bodies are left out: one under a dynamic parent follows its new pose next step.
        if (!step.kinematic) WriteBackDynamic(step);
        if (!step.plainParts) MoveTriggers(*step.proxy);
    }
}

} // namespace engine
