/*
 * Passes the component's enable and disable callbacks on to two event lists, which Reflect exposes
 * to content under their field names.
 */
#include "game/effects/EnableDisableEventHandler.hpp"

namespace game {

void EnableDisableEventHandler::Reflect(engine::TypeBuilder<EnableDisableEventHandler>& t) {
    t.Field("onEnableEvent", &EnableDisableEventHandler::onEnableEvent)
        .Field("onDisableEvent", &EnableDisableEventHandler::onDisableEvent);
}

void EnableDisableEventHandler::OnEnable() { onEnableEvent.Invoke(); }
void EnableDisableEventHandler::OnDisable() { onDisableEvent.Invoke(); }

} // namespace game
