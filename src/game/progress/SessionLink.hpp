#pragma once
// How a room below the session reaches it without including it. The room declares a small
// interface of what it needs from the session (RagdollHost, ModesHost, AttackHost); the session
// implements it and links itself into its world when it wakes:
//
//     SessionLink<AttackHost>::Set(world(), *this, *this);   // GamePlayManager::Awake
//
// and code of the room asks for it where it needs it:
//
//     if (AttackHost* host = SessionLink<AttackHost>::Get(world())) ...
//
// Get returns null when no session is linked or the linked one is gone, so a room works (and is
// tested) without a session. The link belongs to the world: a test's world starts empty, and a
// reloaded gameplay scene links its new session.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/World.hpp"
#include "platform/core/WorldSystem.hpp"

namespace game {

template <class Host>
class SessionLink final : public engine::WorldSystem {
public:
    explicit SessionLink(engine::World&) {}

    static Host* Get(const engine::World& world) {
        const SessionLink* link = world.GetSystem<SessionLink>();
        return link && link->owner_ ? link->host_ : nullptr;
    }

    // `owner` is the component that implements `host`; the link ends when it is destroyed.
    static void Set(engine::World& world, engine::Component& owner, Host& host) {
        SessionLink& link = world.System<SessionLink>();
        link.owner_ = &owner;
        link.host_ = &host;
    }

    // Ends the link if `owner` holds it (a later session may have linked itself since).
    static void Clear(engine::World& world, const engine::Component& owner) {
        SessionLink* link = world.GetSystem<SessionLink>();
        if (!link || link->owner_.Identity() != &owner) return;
        link->owner_ = nullptr;
        link->host_ = nullptr;
    }

private:
    engine::Ref<engine::Component> owner_;
    Host* host_ = nullptr;
};

} // namespace game
