// What the engine costs on top of Bullet for standing, animated ragdolls.
//
// Engine: N humanoid ragdolls built by the ragdoll builder (15 bodies, 14 joints each), pinned
// and with active muscles, playing the idle set; every frame is a whole World::Step of one
// physics step: the muscle rig's FixedUpdate, the physics step with transform sync and contact
// events, the animators with their IK pass.
// Bare: the same bodies, shapes, joints, limits and spring settings in a plain
// btDiscreteDynamicsWorld, stepped with the same dt; each step sets the same joint targets and
// pin velocity changes from a recording of the engine's own targets, as a hand-written game on
// Bullet would.
// The ratio counter is engine time per physics step over bare time per physics step, measured
// in one run with the two in alternating blocks (see common/EngineOverBare.hpp).

#include "platform/animation/Animator.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/Rigidbody.hpp"

#include "common/EngineOverBare.hpp"
#include "common/StandingRagdolls.hpp"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace engine;
using namespace engine::humanoid;

constexpr float kDt = 0.02f;
constexpr int kWarmUpSteps = 25;
constexpr int kRecordedSteps = 200; // the idle loop is 4 s: 200 steps repeat seamlessly

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct EngineScene {
    World world;
    std::vector<RagdollParts> ragdolls;
    int64_t steps = 0;
    double seconds = 0; // in Step, since the last ResetTimes

    explicit EngineScene(int n) : ragdolls(bench::BuildStandingRagdolls(world, n)) {}
    int64_t Step() {
        Clock::time_point start = Clock::now();
        world.Step(kDt);
        seconds += SecondsSince(start);
        steps += world.time().fixedStepsThisFrame;
        return world.time().fixedStepsThisFrame;
    }
    const PhysicsStepTimes& physicsTimes() { return world.System<PhysicsSystem>().stepTimes(); }
    void ResetTimes() {
        seconds = 0;
        world.System<PhysicsSystem>().ResetStepTimes();
    }
};

// Per physics step and muscle: what the rig asked of the joint and the pin.
struct MuscleTargets {
    Quat jointTarget;
    Vec3 goal;         // pin goal, relative to the ragdoll's root
    Quat rootRotation; // the hips' goal rotation
};
using Recording = std::vector<std::array<MuscleTargets, kPhysicalBoneCount>>;

Recording Record() {
    EngineScene scene(1);
    const RagdollParts& r = scene.ragdolls[0];
    Recording rec;
    for (int s = 0; s < kWarmUpSteps + kRecordedSteps; ++s) {
        scene.Step();
        if (s < kWarmUpSteps) continue;
        std::array<MuscleTargets, kPhysicalBoneCount> frame;
        for (int i = 0; i < kPhysicalBoneCount; ++i) {
            const Muscle& m = r.rig->muscles[static_cast<size_t>(i)];
            frame[static_cast<size_t>(i)].jointTarget = m.joint ? m.joint->targetRotation() : Quat::Identity();
            frame[static_cast<size_t>(i)].goal =
                m.target->position() + m.target->rotation() * r.rig->rest(i).bodyInTarget - r.root->transform().position();
            frame[static_cast<size_t>(i)].rootRotation = m.target->rotation() * r.rig->rest(i).targetToBody;
        }
        rec.push_back(frame);
    }
    return rec;
}

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }

struct BareScene {
    // Bodies of one ragdoll never touch each other, as with the rig's internalCollisions off.
    struct SameRagdollFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            auto* oa = static_cast<btCollisionObject*>(a->m_clientObject);
            auto* ob = static_cast<btCollisionObject*>(b->m_clientObject);
            return oa->getUserIndex() < 0 || oa->getUserIndex() != ob->getUserIndex();
        }
    };
    struct Ragdoll {
        Vec3 origin;
        std::array<btRigidBody*, kPhysicalBoneCount> bodies{};
        std::array<btGeneric6DofSpring2Constraint*, kPhysicalBoneCount> joints{};
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    SameRagdollFilter filter;
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btCollisionObject floor;
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // one per bone kind
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;
    std::vector<Ragdoll> ragdolls;
    const Recording& recording;
    std::array<float, kPhysicalBoneCount> limbMass{};
    std::vector<std::array<Vec3, kPhysicalBoneCount>> lastGoal;
    int64_t steps = 0;
    // In Step and in Bullet's step, over timedSteps steps since the last ResetTimes.
    double seconds = 0, simulateSeconds = 0;
    int64_t timedSteps = 0;
    void ResetTimes() {
        seconds = simulateSeconds = 0;
        timedSteps = 0;
    }
    // The rig's settings, as the engine scene uses them.
    const float spring = 120, damper = 4, pinTime = 0.04f;

    BareScene(int n, const Recording& rec) : recording(rec) {
        world.getPairCache()->setOverlapFilterCallback(&filter);

        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 10;
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        floor.setUserIndex(-1);
        world.addCollisionObject(&floor);
        for (int i = 0; i < kPhysicalBoneCount; ++i) {
            const BoneBody& b = PhysicalBone(i);
            switch (b.shape) {
            case BodyShape::Box: shapes.push_back(std::make_unique<btBoxShape>(Bt(b.size * 0.5f))); break;
            case BodyShape::Sphere: shapes.push_back(std::make_unique<btSphereShape>(b.radius)); break;
            case BodyShape::Capsule: shapes.push_back(std::make_unique<btCapsuleShape>(b.radius, b.height - 2 * b.radius)); break;
            }
            if (b.shape == BodyShape::Box)
                shapes.back()->setMargin(std::min(0.04f, 0.5f * std::min({b.size.x, b.size.y, b.size.z})));
            limbMass[static_cast<size_t>(i)] += b.mass;
            for (int p = ParentMuscle(i); p >= 0; p = ParentMuscle(p)) limbMass[static_cast<size_t>(p)] += b.mass;
        }
        for (int r = 0; r < n; ++r) AddRagdoll(r, bench::RagdollSpot(r));
        lastGoal.resize(ragdolls.size());
    }

    void AddRagdoll(int index, Vec3 origin) {
        Ragdoll rd;
        rd.origin = origin;
        for (int i = 0; i < kPhysicalBoneCount; ++i) {
            const BoneBody& b = PhysicalBone(i);
            btCollisionShape* shape = shapes[static_cast<size_t>(i)].get();
            btVector3 inertia;
            shape->calculateLocalInertia(b.mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, shape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            Vec3 com = origin + PhysicalBoneRestPosition(i) + b.center;
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(com)));
            body->setUserIndex(index);
            body->setFriction(0.6f);
            body->setSleepingThresholds(0.1f, 0.1f);
            btVector3 lo, hi;
            shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 e = (hi - lo) * 0.5f;
            float rr = std::max(1e-3f, std::min({e.x(), e.y(), e.z()}));
            body->setCcdMotionThreshold(rr * 0.5f);
            body->setCcdSweptSphereRadius(rr * 0.8f);
            world.addRigidBody(body.get());
            rd.bodies[static_cast<size_t>(i)] = body.get();
            bodies.push_back(std::move(body));
        }
        for (int i = 1; i < kPhysicalBoneCount; ++i) {
            const BoneBody& b = PhysicalBone(i);
            int p = ParentMuscle(i);
            Vec3 anchor = origin + PhysicalBoneRestPosition(i);
            Vec3 parentCom = origin + PhysicalBoneRestPosition(p) + PhysicalBone(p).center;
            btTransform inA(btQuaternion::getIdentity(), Bt(anchor - parentCom));
            btTransform inB(btQuaternion::getIdentity(), Bt(b.center * -1.0f));
            auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*rd.bodies[static_cast<size_t>(p)],
                                                                      *rd.bodies[static_cast<size_t>(i)], inA, inB, RO_XYZ);
            for (int k = 0; k < 3; ++k) c->setLimit(k, 0, 0);
            // Bullet measures these angles mirrored: the engine's [low, high] is its [-high, -low].
            const float d2r = 3.14159265f / 180;
            c->setLimit(3, -b.highX * d2r, -b.lowX * d2r);
            c->setLimit(4, -b.limitY * d2r, b.limitY * d2r);
            c->setLimit(5, -b.limitZ * d2r, b.limitZ * d2r);
            for (int k = 3; k < 6; ++k) {
                c->enableSpring(k, true);
                c->setStiffness(k, spring * limbMass[static_cast<size_t>(i)], true);
                c->setDamping(k, damper * limbMass[static_cast<size_t>(i)], true);
            }
            world.addConstraint(c.get(), true);
            rd.joints[static_cast<size_t>(i)] = c.get();
            joints.push_back(std::move(c));
        }
        ragdolls.push_back(rd);
    }

    int64_t Step() {
        Clock::time_point start = Clock::now();
        const auto& frame = recording[static_cast<size_t>(steps % kRecordedSteps)];
        const btVector3 g = world.getGravity();
        for (size_t r = 0; r < ragdolls.size(); ++r) {
            Ragdoll& rd = ragdolls[r];
            for (int i = 0; i < kPhysicalBoneCount; ++i) {
                const MuscleTargets& t = frame[static_cast<size_t>(i)];
                if (auto* c = rd.joints[static_cast<size_t>(i)]) {
                    btVector3 eq;
                    btGeneric6DofSpring2Constraint::matrixToEulerXYZ(
                        btMatrix3x3(btQuaternion(t.jointTarget.x, t.jointTarget.y, t.jointTarget.z, t.jointTarget.w)), eq);
                    for (int k = 0; k < 3; ++k) c->setEquilibriumPoint(3 + k, eq[k]);
                }
                // The pin: close the gap over pinTime, follow the goal, cancel gravity.
                btRigidBody& body = *rd.bodies[static_cast<size_t>(i)];
                Vec3 goal = rd.origin + t.goal;
                Vec3& last = lastGoal[r][static_cast<size_t>(i)];
                Vec3 goalVelocity = steps > 0 ? (goal - last) / kDt : Vec3::Zero();
                last = goal;
                const btVector3& com = body.getCenterOfMassPosition();
                const BoneBody& b = PhysicalBone(i);
                btVector3 pos = com - body.getWorldTransform().getBasis() * Bt(b.center);
                btVector3 wanted = Bt(goalVelocity) + (Bt(goal) - pos) / pinTime;
                btVector3 v = body.getLinearVelocity();
                body.setLinearVelocity(v + (wanted - v) - g * kDt);
                if (i == 0) {
                    btQuaternion want(t.rootRotation.x, t.rootRotation.y, t.rootRotation.z, t.rootRotation.w);
                    btQuaternion err = want * body.getOrientation().inverse();
                    if (err.w() < 0) err = -err;
                    btScalar angle = err.getAngle();
                    btVector3 spin = angle > 1e-5f ? err.getAxis() * (angle / pinTime) : btVector3(0, 0, 0);
                    body.setAngularVelocity(spin);
                }
                body.activate(true);
            }
        }
        Clock::time_point simulation = Clock::now();
        world.stepSimulation(kDt, 0, kDt);
        simulateSeconds += SecondsSince(simulation);
        seconds += SecondsSince(start);
        ++steps;
        ++timedSteps;
        return 1;
    }
};

const Recording& TheRecording() {
    static Recording rec = Record();
    return rec;
}

void BM_RagdollEngineFrame(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    for (int i = 0; i < kWarmUpSteps; ++i) scene.Step();
    int64_t before = scene.steps;
    for (auto _ : state) scene.Step();
    state.counters["physicsStepsPerFrame"] =
        benchmark::Counter(static_cast<double>(scene.steps - before), benchmark::Counter::kAvgIterations);
    state.counters["bodies"] = static_cast<double>(state.range(0) * kPhysicalBoneCount);
}
BENCHMARK(BM_RagdollEngineFrame)->Arg(1)->Arg(10)->Arg(50)->Arg(160)->Unit(benchmark::kMillisecond);

void BM_RagdollBareBullet(benchmark::State& state) {
    BareScene scene(static_cast<int>(state.range(0)), TheRecording());
    for (int i = 0; i < kWarmUpSteps; ++i) scene.Step();
    for (auto _ : state) scene.Step();
    state.counters["bodies"] = static_cast<double>(state.range(0) * kPhysicalBoneCount);
}
BENCHMARK(BM_RagdollBareBullet)->Arg(1)->Arg(10)->Arg(50)->Arg(160)->Unit(benchmark::kMillisecond);

// Both in one run, in alternating blocks, so the ratio is measured under the same conditions.
void BM_RagdollEngineOverBare(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    const Recording& rec = TheRecording();
    EngineScene engineScene(n);
    BareScene bareScene(n, rec);
    for (int i = 0; i < kWarmUpSteps; ++i) {
        engineScene.Step();
        bareScene.Step();
    }
    engineScene.ResetTimes();
    bareScene.ResetTimes();
    bench::MeasureEngineOverBare(
        state, [&] { return engineScene.Step(); }, [&] { return bareScene.Step(); });
    // Where the difference comes from, over every step either side ran (the ratio's untimed
    // first steps of each block too): Bullet's own step inside the engine against the bare
    // one, and the engine's work around it as a share of a bare step.
    const PhysicsStepTimes& physics = engineScene.physicsTimes();
    if (physics.steps > 0 && bareScene.timedSteps > 0) {
        double bareStep = bareScene.seconds / static_cast<double>(bareScene.timedSteps);
        double bareSimulate = bareScene.simulateSeconds / static_cast<double>(bareScene.timedSteps);
        double engineSimulate = physics.simulate / static_cast<double>(physics.steps);
        double engineOwn = (engineScene.seconds - physics.simulate) / static_cast<double>(physics.steps);
        state.counters["bulletRatio"] = engineSimulate / bareSimulate;
        state.counters["ownShare"] = engineOwn / bareStep;
        // The bare scene's own loop (joint targets and pins) likewise: the part of ownShare a
        // game on Bullet would spend too.
        state.counters["bareOwnShare"] = (bareStep - bareSimulate) / bareStep;
        // The physics system's own phases, the same way: a change to one shows far clearer here.
        auto share = [&](double seconds) { return seconds / static_cast<double>(physics.steps) / bareStep; };
        state.counters["syncShare"] = share(physics.sync);
        state.counters["writeBackShare"] = share(physics.writeBack);
        state.counters["eventsShare"] = share(physics.events);
    }
    // Both sides simulate the same thing: their first ragdoll's head is where a standing head is.
    state.counters["engineHeadY"] = engineScene.ragdolls[0].bones[8]->transform().position().y;
    state.counters["bareHeadY"] = bareScene.ragdolls[0].bodies[8]->getCenterOfMassPosition().y() - PhysicalBone(8).center.y;
}
BENCHMARK(BM_RagdollEngineOverBare)->Arg(1)->Arg(10)->Arg(50)->Arg(160)->Unit(benchmark::kMillisecond);

} // namespace
// ragdoll-bench links these benchmarks too and has a main of its own.
#ifndef RAGDOLL_BENCH_NO_MAIN
BENCHMARK_MAIN();
#endif
