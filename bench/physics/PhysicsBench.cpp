// The cost of the engine's physics layer: a world step (transform sync, Bullet step, write-back,
// contact events) against a bare Bullet step of the same bodies.
//
// Scene: a floor and N boxes in a grid that fall, pile up and are lifted back every 100 steps,
// so contacts keep starting and ending.

#include "platform/core/Core.hpp"
#include "platform/physics/Physics3D.hpp"

#include "common/EngineOverBare.hpp"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace engine;

constexpr float kDt = 0.02f;
constexpr int kLiftEvery = 100;

// Fills layers of 8 by 8 boxes, 1.2 apart on each axis, so unit boxes start with a gap of 0.2. Box
// 75, for example, is in column 3, row 1, layer 1 and starts at (-0.4, 3.2, -2.8).
Vec3 StartPosition(int i) {
    return {static_cast<float>(i % 8) * 1.2f - 4, 2 + static_cast<float>(i / 64) * 1.2f,
            static_cast<float>((i / 8) % 8) * 1.2f - 4};
}

// Each box has one, and all of them add to the scene's single count. The pointer must be set
// before the first step, since the callback dereferences it unchecked.
class Counter : public Component {
public:
    int* hits = nullptr;
    void OnCollisionEnter(const Collision&) override { ++*hits; }
};

struct EngineScene {
    World world;
    std::vector<GameObject*> boxes;
    int steps = 0;
    int hits = 0;

    explicit EngineScene(int n) {
        GameObject& floor = world.CreateObject("Floor");
        // Half the floor's height of 1 below zero, which puts its top face at y = 0.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
        for (int i = 0; i < n; ++i) {
            GameObject& b = world.CreateObject("Box");
            b.transform().SetPosition(StartPosition(i));
            b.AddComponent<BoxCollider>();
            b.AddComponent<Rigidbody>();
            b.AddComponent<Counter>().hits = &hits;
            boxes.push_back(&b);
        }
    }
    int64_t Step() {
        // The count goes up before the test, so the first lift comes on call 100 and not on the
        // first one.
        if (++steps % kLiftEvery == 0)
            for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->transform().SetPosition(StartPosition(static_cast<int>(i)));
        world.Step(kDt);
        return world.time().fixedStepsThisFrame;
    }
};

struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Takes pointers to the four members above, which is why they are declared, and so
    // constructed, before it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents: this is the same 40 x 1 x 40 floor as in EngineScene.
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    int steps = 0;

    explicit BareScene(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&floor);
        btVector3 inertia;
        // One result serves all the bodies, as they share this shape and a mass of 1.
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < n; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            Vec3 p = StartPosition(i);
            // With no motion state the body holds its own transform. It is set before
            // addRigidBody, so the broadphase gets the box at its start position.
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    int64_t Step() {
        if (++steps % kLiftEvery == 0)
            for (size_t i = 0; i < bodies.size(); ++i) {
                Vec3 p = StartPosition(static_cast<int>(i));
                bodies[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
                // A box that came to rest may be asleep, and Bullet would leave it hanging in the
                // air after the lift.
                bodies[i]->activate(true);
            }
        // With 0 substeps Bullet takes exactly one step of the given dt, without accumulating or
        // interpolating time, hence the constant 1 returned.
        world.stepSimulation(kDt, 0, kDt);
        return 1;
    }
};

void BM_EngineWorldStep(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.Step();
    state.counters["collisionEnters"] = benchmark::Counter(scene.hits, benchmark::Counter::kAvgIterations);
}
// 15 and 60 boxes fit in one layer of 64; 240 start as three full layers and 48 boxes in a fourth.
BENCHMARK(BM_EngineWorldStep)->Arg(15)->Arg(60)->Arg(240);

void BM_BareBulletStep(benchmark::State& state) {
    BareScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.Step();
}
BENCHMARK(BM_BareBulletStep)->Arg(15)->Arg(60)->Arg(240);

// Both in one run, in alternating blocks, so the ratio is measured under the same conditions.
void BM_EngineOverBareRatio(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    EngineScene engineScene(n);
    BareScene bareScene(n);
    bench::MeasureEngineOverBare(
        state, [&] { return engineScene.Step(); }, [&] { return bareScene.Step(); });
}
BENCHMARK(BM_EngineOverBareRatio)->Arg(15)->Arg(60)->Arg(240);

} // namespace
BENCHMARK_MAIN();
