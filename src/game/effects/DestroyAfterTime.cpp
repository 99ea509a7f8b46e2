/*
 * Schedules its own removal with a delayed call by name: the string OnEnable passes to Invoke is
 * the one Reflect registers, so the two change together.
 */
#include "game/effects/DestroyAfterTime.hpp"

#include "platform/core/World.hpp"

namespace game {

void DestroyAfterTime::Reflect(engine::TypeBuilder<DestroyAfterTime>& t) {
    t.Field("timeTodestoy", &DestroyAfterTime::timeTodestoy);
    t.Method("DestroyObject", &DestroyAfterTime::DestroyObject);
}

void DestroyAfterTime::OnEnable() { Invoke("DestroyObject", timeTodestoy); }

void DestroyAfterTime::DestroyObject() { world().Destroy(&gameObject()); }

} // namespace game
