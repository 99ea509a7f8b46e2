/*
 * Tests derive from the fixture, place objects with MakeCamera and MakeBox, then call Frame to
 * step the world once and inspect what render holds afterwards. gtest constructs a new fixture for
 * each test, so scene objects don't carry over from one to the next.
 */
#pragma once
// A world with the render system at a known screen size, and quick builders for scene pieces.

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Render.hpp"

#include <gtest/gtest.h>

struct RenderFixture : ::testing::Test {
    engine::World world;
    // Must stay declared below world: members are initialised in declaration order, and this one
    // calls into world.
    engine::RenderSystem& render = world.System<engine::RenderSystem>();

    RenderFixture() { engine::RegisterRenderTypes(); }

    void Frame(double seconds = 1.0 / 60.0) { world.Step(seconds); }

    engine::Camera& MakeCamera(engine::Vec3 position, engine::Vec3 lookAt, const char* tag = "MainCamera") {
        engine::GameObject& go = world.CreateObject("Camera");
        go.tag = tag;
        go.transform().SetPosition(position);
        go.transform().LookAt(lookAt);
        return go.AddComponent<engine::Camera>();
    }

    engine::MeshRenderer& MakeBox(const char* name, engine::Vec3 position, engine::Color color,
                                  engine::Transform* parent = nullptr) {
        engine::GameObject& go = world.CreateObject(name, parent);
        go.transform().SetPosition(position);
        go.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::GetPrimitive(engine::PrimitiveType::Cube);
        auto& r = go.AddComponent<engine::MeshRenderer>();
        // A new material for each box, so recolouring one can't tint another.
        auto m = std::make_shared<engine::Material>();
        m->color = color;
        r.SetSharedMaterial(m);
        return r;
    }
};
