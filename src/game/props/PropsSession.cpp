/*
 * Passes a prop's kill on to the session through RagdollHost, looked up anew on each call, so no
 * pointer to a session is kept here.
 */
#include "game/props/PropsSession.hpp"

#include "game/ragdoll/RagdollHost.hpp"
#include "game/ragdoll/characterscript.hpp"

#include <algorithm>

namespace game::props_session {

void DeathFeedback(const engine::World& world) {
    if (RagdollHost* host = RagdollHost::Of(world)) host->OnRagdollDied(false);
}

void Unregister(const characterscript& character) {
    RagdollHost* host = RagdollHost::Of(character.world());
    RagdollList* living = host ? host->LivingRagdolls() : nullptr;
    if (!living) return;
    // Compares by identity, so other characters and empty references stay in the list.
    std::erase_if(*living, [&](const engine::Ref<characterscript>& c) { return c.get() == &character; });
}

} // namespace game::props_session
