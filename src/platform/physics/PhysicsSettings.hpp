#pragma once
// World-wide physics settings; defaults live here. A new PhysicsSystem copies
// PhysicsSettings::Global(), which start-up code may fill from content settings.

#include "platform/core/Layers.hpp"
#include "platform/math/Vec.hpp"

#include <array>
#include <cstdint>

namespace engine {

struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0};
    // Row i: the layers that layer i collides with. Symmetric; everything collides by default.
    std::array<uint32_t, kLayerCount> layerCollisionMasks = AllCollide();
    bool queriesHitTriggers = true;
    int solverIterations = 10;
    float sleepLinearVelocity = 0.1f; // below these a body may fall asleep (after 2 s)
    float sleepAngularVelocity = 0.1f;
    float contactOffset = 0.01f; // contacts within this distance count as touching

    static PhysicsSettings& Global();

private:
    static std::array<uint32_t, kLayerCount> AllCollide() {
        std::array<uint32_t, kLayerCount> a{};
        a.fill(0xFFFFFFFFu);
        return a;
    }
};

} // namespace engine
