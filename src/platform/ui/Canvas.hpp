#pragma once
// A screen-space overlay: the root of a UI tree, drawn over the 3D view. Its rectangle is the
// screen (divided by the scale factor); canvases draw in sortingOrder, higher on top. A canvas
// inside another canvas is part of it unless it overrides the sorting.

#include "platform/core/Component.hpp"
#include "platform/core/FieldCodec.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Rect.hpp"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr std::pair<CanvasScaleMode, std::string_view> values[] = {
        {CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
        {CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"},
    };
};

class Canvas final : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false; // a nested canvas that sorts on its own
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1;              // ConstantPixelSize
    Vec2 referenceResolution{540, 960}; // ScaleWithScreenSize
    float matchWidthOrHeight = 0;       // 0 follows the width, 1 the height

    static void Reflect(TypeBuilder<Canvas>& t);

    // A root canvas has no canvas above it and covers the screen.
    bool isRootCanvas() const;
    // Draws as its own layer: a root canvas, or a nested one that overrides the sorting.
    bool sortsOnItsOwn() const;
    // The scale from canvas units to screen pixels for the current screen.
    float EffectiveScale() const;
    // The canvas rectangle in its own local space (pivot at the centre), for the current screen.
    Rect rect() const;
    // Places a root canvas over the screen; returns its local rectangle. Nested canvases are laid
    // out as ordinary rectangles.
    Rect ApplyScreen();

    // Listed with the world's UI system while it lives.
    void Awake() override;
    void OnDestroy() override;
};

// The nearest canvas on the object of `start` or above it, or nullptr.
Canvas* FindCanvasAbove(const Transform* start);
Canvas* FindCanvasAbove(const Component& c);

} // namespace engine
