#pragma once
// Runs designer-wired calls on a clock of game time: first after firstDelay seconds, then every
// interval seconds (0: once). Scene plumbing for props whose actions no weapon triggers, such as
// a figure that picks up and throws stones.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class RepeatingTask final : public engine::Component {
public:
    float firstDelay = 1;
    float interval = 0;
    engine::CallbackList OnRepeat;

    static void Reflect(engine::TypeBuilder<RepeatingTask>& t);

    void OnEnable() override;
    void OnDisable() override;
    void Run();
};

} // namespace game
