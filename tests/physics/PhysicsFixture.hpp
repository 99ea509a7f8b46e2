#pragma once
// A world with physics and helpers to build bodies and step fixed steps.

#include "platform/core/Core.hpp"
#include "platform/physics/Physics3D.hpp"

#include <gtest/gtest.h>

namespace engine::test {

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { RegisterPhysicsTypes(); }

    static constexpr float kDt = 0.02f;

    PhysicsSystem& physics() { return world.System<PhysicsSystem>(); }

    // One physics step per call (the world's fixed step is 0.02 s).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }

    GameObject& Box(std::string name, Vec3 position, Vec3 size = Vec3::One(), Transform* parent = nullptr) {
        GameObject& o = world.CreateObject(std::move(name), parent);
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>().SetSize(size);
        return o;
    }

    Rigidbody& Body(GameObject& o, float mass = 1, bool gravity = true) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        rb.SetUseGravity(gravity);
        return rb;
    }

    GameObject& Floor() { return Box("Floor", {0, -0.5f, 0}, {20, 1, 20}); }

    World world;
};

} // namespace engine::test
