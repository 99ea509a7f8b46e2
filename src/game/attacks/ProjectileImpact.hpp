#pragma once
// What a flying projectile (bullet, rocket, thrown blade, cannon ball) does to the prop it
// strikes, shared by Bullet and CannonBall: breakables break, interactive props react, barrels go
// off, and walls get an impact mark that is larger the closer the hit is to the player.

#include "platform/math/Vec.hpp"

namespace engine {
class GameObject;
struct Collision;
} // namespace engine

namespace game {

// The impact mark's size by distance from the player: maxScale at maxDistance or nearer,
// minScale at minDistance or farther, linear in between.
struct ImpactMarkScale {
    float minScale = 0.1f;
    float maxScale = 0.3f;
    float minDistance = 10;
    float maxDistance = 1;

    float At(float distance) const;
};

// Props the projectile acts on, reached on the struck object.
bool CarriesExplosive(engine::GameObject& object);
// Sets off the explosive charge on `object`, when it carries one (the charge ignores repeats).
void SetOffExplosive(engine::GameObject& object);

// The prop reaction of a projectile on `projectile` to `collision`, in order: breakable (a rocket
// sets its own charge off first), interactive prop, "Barrel" with a charge, then on "wall" the
// rocket's charge and the impact mark copied from `impactMark`.
void ReactToProp(engine::GameObject& projectile, const engine::Collision& collision, bool isRocket,
                 const engine::GameObject* impactMark, const ImpactMarkScale& scale);

} // namespace game
