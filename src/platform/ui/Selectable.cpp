/*
 * Keeps a control listed with the world's UI system from Awake to OnDestroy and turns its state
 * into a tint. UiSystem sets the pressed and hovered flags in OnInput; TintColor reads them when
 * visible elements are collected.
 */
#include "platform/ui/Selectable.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/UiSystem.hpp"

namespace engine {

void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    t.Field("interactable", &Selectable::interactable);
    t.Field("transition", &Selectable::transition);
    t.Field("targetGraphic", &Selectable::targetGraphic);
    t.Field("normalColor", &Selectable::normalColor);
    t.Field("highlightedColor", &Selectable::highlightedColor);
    t.Field("pressedColor", &Selectable::pressedColor);
    t.Field("disabledColor", &Selectable::disabledColor);
    t.Method("SetInteractable", &Selectable::SetInteractable);
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

Color Selectable::TintColor() const {
    if (transition != Transition::ColorTint) return Color::White();
    // Order is priority: disabled beats pressed, and pressed beats hovered.
    if (!interactable) return disabledColor;
    if (pressedLook_) return pressedColor;
    if (hovered_) return highlightedColor;
    return normalColor;
}

void Selectable::Awake() {
    // With no UI system yet this does nothing; that system's constructor adds the controls that
    // already exist.
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->Register(*this);
}

void Selectable::OnDestroy() {
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->Unregister(*this);
}

void Selectable::OnDisable() {
    pressedLook_ = false;
    hovered_ = false;
}

} // namespace engine
