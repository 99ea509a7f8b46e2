#pragma once
// A UI control the pointer can press: a button, a toggle, a text input. The UI system finds the
// control above the graphic under the pointer and tells it about presses and clicks; the
// control keeps the state its look is drawn from.

#include "platform/core/FieldCodec.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Color.hpp"
#include "platform/ui/Graphic.hpp"

namespace engine {

enum class Transition { None, ColorTint };

template <>
struct EnumNames<Transition> {
    static constexpr std::pair<Transition, std::string_view> values[] = {{Transition::None, "None"},
                                                                         {Transition::ColorTint, "ColorTint"}};
};

class Selectable : public Component {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic; // tinted by the state; empty means the graphic on this object
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    static void Reflect(TypeBuilder<Selectable>& t);

    void SetInteractable(bool value) { interactable = value; }
    // Interactable, and its object active and this component enabled.
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

    // Drawing state, updated by the UI system each frame.
    bool isPressed() const { return pressedLook_; } // held down with the pointer over it
    bool isHighlighted() const { return hovered_; } // a hovering mouse is over it
    Graphic* TargetGraphic() const;                 // targetGraphic or this object's graphic
    // The colour its graphic is multiplied by for the current state.
    Color TintColor() const;

    // Called by the UI system: a pointer went down on it / a press on it ended over it.
    virtual void OnPointerDown() {}
    virtual void OnClick() {}

    // Listed with the world's UI system while it lives (a control that overrides Awake calls
    // this one).
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Selectable() = default; // a button, a toggle or a text input

private:
    friend class UiSystem;
    bool pressedLook_ = false;
    bool hovered_ = false;
};

} // namespace engine
