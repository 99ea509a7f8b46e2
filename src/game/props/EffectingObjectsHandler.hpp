#pragma once
// Most of a level's interactive props, by kind. A weapon that strikes the prop calls OnHitBullet:
// a balloon pops (its look swaps to the popped child and it can no longer be hit), a door swings
// open (its animator runs, its blocking collider goes), walls, fixtures and glass sound, a button
// runs its designer-wired action. Every later hit is handled the same way again. A ragdoll body
// that runs into the prop knocks a spin wheel away and breaks glass that is set to break on bodies.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <string_view>
#include <utility>

namespace engine {
class GameObject;
}

namespace game {

enum class EffectingObjects { SpinWheel = 0, Balloon = 1, Door = 2, Concrete = 3, Wood = 4, Glass = 5, toilet = 6, button = 7 };

// The push a body gives a knocked prop (a spin wheel, a ball).
inline constexpr float kKnockImpulse = 10.0f;

// Releases the prop's body and knocks it along the line from the body that struck it through the
// prop, with kKnockImpulse; no push when the two are closer than 0.00001.
void KnockAway(engine::GameObject& prop, const engine::GameObject& struckBy);

// On the physics layer named "Enemy": a ragdoll's body part.
bool IsRagdollBody(const engine::GameObject& object);

class EffectingObjectsHandler final : public engine::Component {
public:
    EffectingObjects ObjectType = EffectingObjects::SpinWheel;
    engine::CallbackList onButtonHit; // a button's action
    bool breakGlassOnEnemy = false;   // glass shatters when a body hits it
    bool playGlassBreakSound = false; // extra sounds of a button
    bool playDoorOpenSound = false;
    bool playToiletBreak = false;

    static void Reflect(engine::TypeBuilder<EffectingObjectsHandler>& t);

    void OnHitBullet();
    void OpenDoorSound(); // for animation events

    void OnCollisionEnter(const engine::Collision& collision) override;

    int hits() const { return hits_; }

private:
    void PopBalloon();
    void OpenDoor();

    int hits_ = 0;
};

} // namespace game

template <>
struct engine::EnumNames<game::EffectingObjects> {
    static constexpr std::pair<game::EffectingObjects, std::string_view> values[] = {
        {game::EffectingObjects::SpinWheel, "SpinWheel"}, {game::EffectingObjects::Balloon, "Balloon"},
        {game::EffectingObjects::Door, "Door"},           {game::EffectingObjects::Concrete, "Concrete"},
        {game::EffectingObjects::Wood, "Wood"},           {game::EffectingObjects::Glass, "Glass"},
        {game::EffectingObjects::toilet, "toilet"},       {game::EffectingObjects::button, "button"},
    };
};
