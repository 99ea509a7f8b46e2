#pragma once
// What every hit on a ragdoll shows, whatever struck it (a kick, a punch, a bullet, a blade, a
// cannon ball, the web's or the whip's catch, the beam's grab): the struck limb flashes, a bright
// impact mark pops at the point of impact with a puff of dust, and the camera shakes once.
//
//   ShowHit(world(), part, contactPoint);               // a projectile's hit
//   ShowHit(world(), part, point, {.dust = false});     // the kick brings its own dust

#include "platform/math/Vec.hpp"

namespace engine {
class GameObject;
class Transform;
class World;
} // namespace engine

namespace game {

struct HitLook {
    float strength = 1.0f; // the flash's brightness, 0 to 1
    bool shake = true;     // the camera's shake
    bool dust = true;      // the dust puff beside the impact mark
};

// The particle pools the hit takes its effects from (ParticleEffectManager).
inline constexpr const char* kHitMarkPool = "HitMark";
inline constexpr const char* kHitDustPool = "ImpactPuff";

void ShowHit(engine::World& world, engine::Transform& part, engine::Vec3 point, HitLook look = {});

// Gives every body part of `ragdoll` its flash, shell built, so that a hit adds nothing to it:
// called when a level's ragdolls come in.
void PrepareHitFeedback(engine::GameObject& ragdoll);

} // namespace game
