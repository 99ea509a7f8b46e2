#pragma once
// What a ragdoll needs from the gameplay session that holds it, without knowing the session: the
// registry of living ragdolls it leaves at death, the death feedback, the list of heads that look
// at the camera, and the aim marker they follow. The session implements it and links itself
// (SessionLink<RagdollHost>), and a ragdoll asks RagdollHost::Of(world()); without a session it
// acts alone.

#include "game/progress/SessionLink.hpp"
#include "platform/core/Object.hpp"

#include <vector>

namespace engine {
class Transform;
} // namespace engine

namespace game {

class characterscript;

// The living ragdolls of the current level, in level order.
using RagdollList = std::vector<engine::Ref<characterscript>>;

class RagdollHost {
public:
    // The registry of living ragdolls; null before a level is in.
    virtual RagdollList* LivingRagdolls() = 0;
    // A ragdoll's first death registration: the death sound and haptic unless `quiet`.
    virtual void OnRagdollDied(bool quiet) = 0;
    // A ragdoll whose head follows the aim marker joins the list the session resets.
    virtual void AddLookingRagdoll(engine::Transform& ragdoll) = 0;
    // The aim marker in the scene, or null.
    virtual engine::Transform* AimMarker() = 0;

    // The linked session of `world`, or null.
    static RagdollHost* Of(const engine::World& world) { return SessionLink<RagdollHost>::Get(world); }

protected:
    ~RagdollHost() = default;
};

} // namespace game
