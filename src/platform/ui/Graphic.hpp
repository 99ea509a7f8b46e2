#pragma once
// Something a UI object draws (an image, a text): its colour and whether it catches the
// pointer. It needs a RectTransform on its object; without one it is neither drawn nor hit.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Color.hpp"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true; // hit by the pointer: blocks touches to the game and reaches buttons

    static void Reflect(TypeBuilder<Graphic>& t);

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

protected:
    Graphic() = default; // an image or a text, never a bare graphic
};

} // namespace engine
