#pragma once
// The scene's cannon: the gun controller fires it through Instance, one ball from the first
// muzzle with the muzzle blast, or three at once from the first three muzzles. A ball is pushed
// along its muzzle's forward axis by fireForce over one physics step.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace engine {
class GameObject;
class ParticleSystem;
class Transform;
} // namespace engine

namespace game {

class Cannon final : public engine::Component {
public:
    static inline engine::Ref<Cannon> Instance; // the first cannon created

    static constexpr int kTripleShot = 3;

    engine::Ref<engine::GameObject> projectilePrefab;      // the ball, with a rigid body
    std::vector<engine::Ref<engine::Transform>> firePoint; // muzzles: 0 for a single shot, 0 to 2 for the triple
    engine::Ref<engine::ParticleSystem> fireCannon;        // the single shot's muzzle blast
    float fireForce = 400;

    static void Reflect(engine::TypeBuilder<Cannon>& t);

    void Awake() override;
    void OnDestroy() override;

    void FireCannon();
    void FireMultipleCannon();

private:
    // A copy of the ball at `muzzle`; null when it could not be made.
    engine::GameObject* Launch(engine::Transform& muzzle);
};

} // namespace game
