#pragma once
// A trigger zone that hands a ragdoll to a designer-wired task: when a ragdoll's body part enters,
// that ragdoll becomes TriggeredObject and OnTriggerTask runs. RePositionTasks, for wiring to it,
// moves the ragdoll to a given place (content names it by a child path or an object name).

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <string>

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace game {

class SpecialTaskHandler final : public engine::Component {
public:
    engine::CallbackList OnTriggerTask;

    static void Reflect(engine::TypeBuilder<SpecialTaskHandler>& t);

    void OnTriggerEnter(engine::Collider& other) override;
    // Moves the ragdoll that entered last to the world position of `Pos`.
    void RePositionTasks(engine::Transform* Pos);

    engine::GameObject* triggeredObject() const { return TriggeredObject.get(); }

private:
    // Content names the place: a child path under this trigger, else an active object's name.
    void RePositionToNamed(const std::string& place);

    engine::Ref<engine::GameObject> TriggeredObject; // the ragdoll that entered last
};

} // namespace game
