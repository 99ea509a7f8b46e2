/*
 * Keeps the toggle's state and its graphic's visibility in step, and notifies listeners of real
 * changes only.
 */
#include "platform/ui/Toggle.hpp"

namespace engine {

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    t.Inherit<Selectable>();
    t.Field("isOn", &Toggle::isOn);
    t.Field("graphic", &Toggle::graphic);
    t.Field("onValueChanged", &Toggle::onValueChanged);
    t.Method("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    ShowState();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    SetIsOnWithoutNotify(on);
    // Runs after the state and graphic are updated, so callbacks see the new isOn.
    onValueChanged.Invoke();
    valueChanged.Invoke(on);
}

void Toggle::ShowState() {
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn);
}

} // namespace engine
