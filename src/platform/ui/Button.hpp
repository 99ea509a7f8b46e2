#pragma once
// A control that runs its callbacks when clicked: pressed and released over it.

#include "platform/core/Event.hpp"
#include "platform/ui/Selectable.hpp"

namespace engine {

class Button final : public Selectable {
public:
    CallbackList onClick;

    static void Reflect(TypeBuilder<Button>& t) {
        t.Inherit<Selectable>();
        t.Field("onClick", &Button::onClick);
    }

    void OnClick() override { onClick.Invoke(); }
};

} // namespace engine
