/*
 * Remembers the last ragdoll to enter the trigger and lets wired calls act on it. OnTriggerEnter
 * stores the ragdoll and runs the tasks; a task may then call back by name to move it.
 */
#include "game/props/SpecialTaskHandler.hpp"

#include "game/props/EffectingObjectsHandler.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Collider.hpp"

namespace game {

void SpecialTaskHandler::Reflect(engine::TypeBuilder<SpecialTaskHandler>& t) {
    t.Field("OnTriggerTask", &SpecialTaskHandler::OnTriggerTask);
    // Content sees the name RePositionTasks but reaches the version that takes text, which finds
    // the place and calls the real one.
    t.Method("RePositionTasks", &SpecialTaskHandler::RePositionToNamed);
}

void SpecialTaskHandler::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    if (!IsRagdollBody(object)) return;
    characterscript* character = object.GetComponentInParent<characterscript>();
    if (!character) return;
    // Stored before the tasks run, because a task wired to RePositionTasks moves whatever is
    // stored here.
    TriggeredObject = &character->gameObject();
    OnTriggerTask.Invoke();
}

void SpecialTaskHandler::RePositionToNamed(const std::string& place) {
    // A child path wins over an object elsewhere with the same name. An empty or unknown name
    // leaves this null, which ends in the warning below.
    engine::Transform* at = place.empty() ? nullptr : transform().Find(place);
    if (!at && !place.empty())
        if (engine::GameObject* named = world().Find(place)) at = &named->transform();
    RePositionTasks(at);
}

void SpecialTaskHandler::RePositionTasks(engine::Transform* Pos) {
    if (!Pos) {
        engine::Log::Warning("RePositionTasks on ", gameObject().name, ": no place to move to");
        return;
    }
    // No ragdoll has entered yet, or the reference no longer holds one.
    if (!TriggeredObject) return;
    TriggeredObject->transform().SetPosition(Pos->position());
}

} // namespace game
