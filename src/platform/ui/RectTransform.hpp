#pragma once
// The rectangle of a UI object, laid out inside its parent's rectangle.
//
// Anchors are fractions of the parent's rectangle (min = max pins a point, min != max
// stretches); sizeDelta is the size beyond the anchors' span; anchoredPosition places the pivot
// relative to the anchors' reference point; the pivot is the fraction of this rectangle that
// the object's transform sits on. Layout writes the transform's local position, so the
// transform's world position of an element on a screen-space canvas is in screen pixels and the
// transform's scale and rotation (a punch-scale tween) act on the rectangle around its pivot.
//
// Layout is authoritative at first; afterwards a local position that game code set on the
// transform (moving a marker to a touch) is taken over into anchoredPosition, as a UI rectangle
// and its transform are one thing.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Rect.hpp"
#include "platform/math/Vec.hpp"

#include <array>
#include <optional>

namespace engine {

class RectTransform final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition;

    static void Reflect(TypeBuilder<RectTransform>& t);

    // This rectangle in its own local space (the pivot at the origin), after layout.
    Rect rect();
    // Corners in world space, bottom-left, top-left, top-right, bottom-right. On a screen-space
    // canvas these are screen pixels.
    std::array<Vec3, 4> GetWorldCorners();
    // Axis-aligned bounds of the corners in screen pixels.
    Rect screenRect();
    // Whether the screen point lies on the rectangle (edges included), rotation and scale
    // accounted for.
    bool ContainsScreenPoint(Vec2 screenPoint);
    // The same test against the last layout, for the UI system's passes.
    bool ContainsLaidOut(Vec2 screenPoint) const;

    enum class Axis { Horizontal, Vertical };
    // Makes the rectangle `size` along the axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Lays this rectangle out inside `parentRect` (the parent's local rectangle). The UI system
    // calls it top-down each frame; queries above refresh the chain from the canvas themselves.
    void ApplyLayout(const Rect& parentRect);
    // Lays out the chain from the canvas down to this rectangle.
    void RefreshChain();

    void Awake() override;

private:
    friend class Canvas;
    void DriveRect(const Rect& r);
    Vec2 AnchorReference(const Rect& parentRect) const;

    Rect rect_;
    std::optional<Vec3> written_; // the local position layout wrote last
};

} // namespace engine
