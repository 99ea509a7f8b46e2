/*
 * Applies the shared ragdoll test and knock to a ball, so changes to KnockAway affect balls and
 * spin wheels alike.
 */
#include "game/props/Sphere.hpp"

#include "game/props/EffectingObjectsHandler.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/physics/Collision.hpp"

namespace game {

// Nothing to set or call from content.
void Sphere::Reflect(engine::TypeBuilder<Sphere>& /*t*/) {}

void Sphere::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject && IsRagdollBody(*collision.gameObject)) KnockAway(gameObject(), *collision.gameObject);
}

} // namespace game
