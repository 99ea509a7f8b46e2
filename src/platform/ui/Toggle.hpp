#pragma once
// An on/off control: a click flips it; its graphic (a check mark) shows while it is on.

#include "platform/core/Event.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/UiEvent.hpp"

namespace engine {

class Toggle final : public Selectable {
public:
    bool isOn = true;
    Ref<Graphic> graphic;        // shown while on
    CallbackList onValueChanged; // designer bindings
    UiEvent<bool> valueChanged;  // code listeners, with the new state

    static void Reflect(TypeBuilder<Toggle>& t);

    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void Awake() override {
        Selectable::Awake();
        ShowState();
    }
    void OnClick() override { SetIsOn(!isOn); }

private:
    void ShowState();
};

} // namespace engine
