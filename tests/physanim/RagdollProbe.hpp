/*
 * Sets up a physics scene in which ragdolls can be dropped and measured. RagdollWorld installs the
 * systems and the floor, Spawn adds a ragdoll and Run advances the time; the free functions then
 * read the resulting RagdollParts without changing them. They work in world space, and the two
 * height checks rely on the floor's top being at y = 0.
 */
#pragma once
// A world with physics, a floor and humanoid ragdolls, and the checks the ragdoll tests share.

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/AnimationSystem.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace ragdolltest {

using namespace engine;

struct RagdollWorld {
    World world;
    RagdollWorld() {
        // Set before a test can call Spawn, whose animation set is given by name. The library is
        // global, so the directory stays set after this world is gone. RAGDOLL_CONTENT_DIR has to
        // be defined by the build.
        AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
        world.System<PhysicsSystem>();
        AnimationSystem::Install(world);
        GameObject& floor = world.CreateObject("Floor");
        // The box is 1 high, so a centre at -0.5 puts its top at y = 0.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    }
    humanoid::RagdollParts Spawn(Vec3 at, const char* set) {
        humanoid::RagdollOptions o;
        o.position = at;
        o.animationSet = set;
        return humanoid::BuildRagdoll(world, o);
    }
    void Run(float seconds) {
        // Rounds to the nearest whole number of steps, so half a second is 30. Cutting off instead
        // could lose a step when the float product falls just short.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world.Step(1.0 / 60);
    }
};

// Expects a Rigidbody on each bone object. Velocities are checked along with the pose, since a
// broken value there would reach the pose only at a later step.
inline bool AllFinite(const humanoid::RagdollParts& r) {
    for (GameObject* b : r.bones) {
        auto* rb = b->GetComponent<Rigidbody>();
        if (!b->transform().position().IsFinite() || !b->transform().rotation().IsFinite() || !rb->velocity().IsFinite() ||
            !rb->angularVelocity().IsFinite())
            return false;
    }
    return true;
}

// The lowest point of any body's collision shape, in world y.
inline float LowestPoint(const humanoid::RagdollParts& r) {
    // Also the result when no shape is found, so a "stays above the floor" check would then pass
    // without having measured anything.
    float lowest = 1e9f;
    for (GameObject* b : r.bones)
        for (Collider* c : b->GetComponentsInChildren<Collider>()) {
            const Transform& t = c->transform();
            ColliderShape s = c->Shape();
            switch (s.kind) {
            case ColliderShape::Kind::Box:
                for (int i = 0; i < 8; ++i) {
                    // The three low bits of i choose the signs of x, y and z: i = 5 gives +x, -y,
                    // +z. Each corner is transformed, because on a tilted box any of them may be
                    // the lowest.
                    Vec3 corner = s.center + Vec3{(i & 1 ? 0.5f : -0.5f) * s.size.x, (i & 2 ? 0.5f : -0.5f) * s.size.y,
                                                  (i & 4 ? 0.5f : -0.5f) * s.size.z};
                    lowest = std::min(lowest, t.TransformPoint(corner).y);
                }
                break;
            case ColliderShape::Kind::Sphere: lowest = std::min(lowest, t.TransformPoint(s.center).y - s.radius); break;
            case ColliderShape::Kind::Capsule: {
                Vec3 axis{s.direction == 0 ? 1.0f : 0, s.direction == 1 ? 1.0f : 0, s.direction == 2 ? 1.0f : 0};
                // The height includes both round ends. With height 1 and radius 0.2 the end
                // centres lie 0.3 from the middle; a height below twice the radius gives 0, which
                // leaves a sphere. The radius is taken off in world units, so the result holds for
                // unscaled colliders.
                float half = std::max(0.0f, s.height * 0.5f - s.radius);
                for (float side : {-1.0f, 1.0f})
                    lowest = std::min(lowest, t.TransformPoint(s.center + axis * (half * side)).y - s.radius);
                break;
            }
            default: break;
            }
        }
    return lowest;
}

// The lowest centre of any body's collision shapes: below 0, a body is through the floor.
inline float LowestShapeCentre(const humanoid::RagdollParts& r) {
    float lowest = 1e9f;
    for (GameObject* b : r.bones)
        for (Collider* c : b->GetComponentsInChildren<Collider>())
            lowest = std::min(lowest, c->transform().TransformPoint(c->Shape().center).y);
    return lowest;
}

// The largest distance between a joint's anchor on its body and on the body it hangs from.
inline float WorstJointGap(const humanoid::RagdollParts& r) {
    float worst = 0;
    for (GameObject* b : r.bones) {
        auto* j = b->GetComponent<ConfigurableJoint>();
        // Passes over a body without a joint, or with one not tied to another body, as there is no
        // second anchor to compare.
        if (!j || !j->connectedBody()) continue;
        // The two anchors are one point while the joint holds, so their distance shows how far it
        // has been pulled apart. With no joints to measure, the result is 0.
        Vec3 own = b->transform().TransformPoint(j->anchor());
        Vec3 other = j->connectedBody()->transform().TransformPoint(j->connectedAnchor());
        worst = std::max(worst, Vec3::Distance(own, other));
    }
    return worst;
}

} // namespace ragdolltest
