/*
 * Tests the scene's barrels one by one and returns the screen point of the first that passes,
 * leaving the physics ray for last so that it runs just for barrels already found on screen. The
 * grab and gun styles turn to it when no ragdoll can be aimed at.
 */
#include "game/bot/ChargeTarget.hpp"

#include "game/bot/PlayStyle.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Camera.hpp"

namespace game::bot {

namespace {
constexpr float kScreenMargin = 8;
}

std::optional<engine::Vec2> FindChargePoint(engine::World& world, engine::Camera& camera, engine::LayerMask mask, float range) {
    auto& input = world.System<engine::InputSystem>();
    const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
    for (ExplosiveBarrel* charge : world.FindObjectsOfType<ExplosiveBarrel>()) {
        if (!charge || charge->hasExploded || charge->isRocket) continue;
        engine::Transform& t = charge->transform();
        auto* collider = charge->gameObject().GetComponent<engine::Collider>();
        if (!collider || !collider->enabled()) continue;
        const engine::Vec3 s = camera.WorldToScreenPoint(t.TransformPoint(collider->center()));
        // z is the depth from the camera: a point behind it can still project to x and y inside
        // the screen.
        if (s.z <= camera.nearClipPlane) continue;
        const engine::Vec2 p{s.x, s.y};
        if (p.x < kScreenMargin || p.y < kScreenMargin || p.x > w - kScreenMargin || p.y > h - kScreenMargin) continue;
        if (!ScreenPointFree(world, p)) continue;
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(world, camera.ScreenPointToRay(p), hit, range, mask) || !hit.transform) continue;
        // The ray may stop at a wall or another barrel first; the parent lookup accepts a hit on a
        // child collider.
        if (hit.transform->gameObject().GetComponentInParent<ExplosiveBarrel>() != charge) continue;
        return p;
    }
    return std::nullopt;
}

} // namespace game::bot
