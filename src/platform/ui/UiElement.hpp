#pragma once
// One visible UI graphic as the renderer draws it and the --ui-out dump lists it, in draw order
// (later ones on top).

#include "platform/math/Color.hpp"
#include "platform/math/Rect.hpp"
#include "platform/math/Vec.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Graphic;
class Image;
class Text;
class Selectable;

struct UiElement {
    std::string name;                // the object's name
    std::optional<std::string> text; // for texts
    Rect rect;                       // screen pixels, origin bottom-left (bounds of the corners)
    std::array<Vec3, 4> corners;     // bottom-left, top-left, top-right, bottom-right, screen pixels
    Rect localRect;                  // the rectangle in the object's local space (before its transform)
    const Image* image = nullptr;    // one of image / label is set
    const Text* label = nullptr;
    const Selectable* control = nullptr; // the control whose look tints this graphic, if any
    Color color;                         // the graphic's colour times the control's tint
    bool pressed = false;                // the control is held down under the pointer
    int canvasSortingOrder = 0;
};

// [{"name": ..., "text": ... (texts only), "rect": [x, y, w, h]}, ...]
nlohmann::json UiElementsToJson(const std::vector<UiElement>& elements);

} // namespace engine
