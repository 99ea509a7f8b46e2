/*
 * Enabling schedules particles by its registered name after kOffDelay, and that call deactivates
 * the object the component sits on.
 */
#include "game/effects/gameobjectoff.hpp"

#include "platform/core/GameObject.hpp"

namespace game {

void gameobjectoff::Reflect(engine::TypeBuilder<gameobjectoff>& t) { t.Method("particles", &gameobjectoff::particles); }

void gameobjectoff::OnEnable() { Invoke("particles", kOffDelay); }

void gameobjectoff::particles() { gameObject().SetActive(false); }

} // namespace game
