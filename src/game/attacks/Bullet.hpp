#pragma once
// A bullet, pump pellet, rocket or thrown blade: the controller that makes the copy gives it its
// start velocity through Init; on every collision it acts on the prop it struck (see
// ProjectileImpact). What a hit does to a ragdoll is the CollisionDetector's on the same object;
// a rocket carries its own explosive charge there too.

#include "game/attacks/ProjectileImpact.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace engine {
class GameObject;
class Rigidbody;
} // namespace engine

namespace game {

class Bullet final : public engine::Component {
public:
    engine::Ref<engine::GameObject> _hitImpactPrefab; // the mark left on walls
    bool isRocket = false;                            // slower start; its charge goes off on walls and breakables
    bool isKnife = false;                             // with isRocket: a thrown blade, six times faster
    engine::Ref<engine::Rigidbody> _rb;               // found on creation
    float minScale = 0.1f;
    float maxScale = 0.3f;
    float minDistance = 10;
    float maxDistance = 1;

    static constexpr float kRocketSlowdown = 2.5f;   // a rocket flies at the given speed / this
    static constexpr float kThrownBladeSpeedup = 6; // a rocket blade at the given speed x this

    static void Reflect(engine::TypeBuilder<Bullet>& t);

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // Right after the copy is made: sets its velocity (a rocket / 2.5, a rocket blade x 6).
    void Init(engine::Vec3 vel);
    // Sets the projectile's own explosive charge off, when it has one (for scene bindings).
    void EndOfLife();

    ImpactMarkScale markScale() const { return {minScale, maxScale, minDistance, maxDistance}; }
};

} // namespace game
