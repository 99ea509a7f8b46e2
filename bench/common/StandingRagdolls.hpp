#pragma once
// The scene the ragdoll and animation benchmarks share: a floor and N standing ragdolls built
// by the ragdoll builder, pinned, with active muscles, playing the idle set, in a world with
// physics and animation run as the headless runner runs them (particles advance, nobody
// gathers a draw list).

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/AnimationSystem.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/render/RenderSystem.hpp"

#include <string>
#include <vector>

namespace bench {

// Where ragdoll `i` stands: a 13 x 13 grid, 1.3 m apart, on the 40 m floor.
inline engine::Vec3 RagdollSpot(int i) {
    return {static_cast<float>(i % 13) * 1.3f - 8, 0, static_cast<float>(i / 13) * 1.3f - 8};
}

// Sets `world` up and builds `n` ragdolls in it, in grid order.
inline std::vector<engine::humanoid::RagdollParts> BuildStandingRagdolls(engine::World& world, int n) {
    using namespace engine;
    AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
    world.System<PhysicsSystem>();
    AnimationSystem::Install(world);
    world.System<RenderSystem>().SetCollectEnabled(false);
    GameObject& floor = world.CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    std::vector<humanoid::RagdollParts> ragdolls;
    for (int i = 0; i < n; ++i) {
        humanoid::RagdollOptions o;
        o.position = RagdollSpot(i);
        ragdolls.push_back(humanoid::BuildRagdoll(world, o));
    }
    return ragdolls;
}

} // namespace bench
