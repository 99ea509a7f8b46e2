#pragma once
// Designer events raised each time the object (or this component) is switched on and off.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class EnableDisableEventHandler final : public engine::Component {
public:
    engine::CallbackList onEnableEvent;
    engine::CallbackList onDisableEvent;

    static void Reflect(engine::TypeBuilder<EnableDisableEventHandler>& t);

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace game
