#pragma once
// An explosive charge: on a barrel in the level, or riding on a bazooka rocket. Set off once, it
// kills every living ragdoll within its radius, throws the first body of each with an explosion
// impulse, switches off its own capsule collider and visible body, and destroys its object 0.7 s
// of game time later. A barrel that kills slows the game to 0.4 until its object is destroyed;
// a rocket's charge leaves the time scale alone. Destroying the charge always puts the time scale
// back to 1, so overlapping slow motions end with the first charge that goes.

#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <string>

namespace engine {
class GameObject;
}

namespace game {

class ExplosiveBarrel final : public engine::Component {
public:
    static constexpr float kSlowMotionScale = 0.4f;
    static constexpr float kDestroyDelay = 0.7f; // game seconds from the blast to the object's end

    // --- designer fields, in content order -----------------------------------------------------
    float explosionForce = 500;                      // impulse strength at the centre
    float explosionRadius = 5;                       // world units
    float upwardsModifier = 1;                       // how far below the centre the push starts (the lift)
    engine::Ref<engine::GameObject> explosionEffect; // copied at the centre when no pool serves it
    engine::LayerMask explosionLayers;
    bool hasExploded = false; // a charge goes off once
    bool isRocket = false;    // riding on a rocket: no slow motion
    // The effect pool of the scene's particle manager that shows the blast ("Explosion"); empty,
    // or no manager with that pool: explosionEffect is copied instead.
    std::string explosionPool;

    static void Reflect(engine::TypeBuilder<ExplosiveBarrel>& t);

    void Explode();
    void DestroyBarrel(); // run by name 0.7 s after the blast

    // Characters this charge killed.
    int kills() const { return kills_; }

private:
    void ShowEffect();

    int kills_ = 0;
};

} // namespace game
