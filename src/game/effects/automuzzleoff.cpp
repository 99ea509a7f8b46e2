/*
 * Each enabling schedules delay by its registered name, and delay deactivates the object, so the
 * next activation schedules it afresh.
 */
#include "game/effects/automuzzleoff.hpp"

#include "platform/core/GameObject.hpp"

namespace game {

void automuzzleoff::Reflect(engine::TypeBuilder<automuzzleoff>& t) {
    t.Field("timeToOff", &automuzzleoff::timeToOff);
    t.Method("delay", &automuzzleoff::delay);
}

void automuzzleoff::OnEnable() { Invoke("delay", timeToOff); }

void automuzzleoff::delay() { gameObject().SetActive(false); }

} // namespace game
