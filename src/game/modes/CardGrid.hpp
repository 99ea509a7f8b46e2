#pragma once
// Lays its children's UI rectangles out in rows, in sibling order, so that re-ordering the
// mode cards (SortModeCards) re-orders them on screen. Columns fill from the top left.
// With shrinkToFit, a grid whose rows are taller than its own rectangle (a window squatter than
// the portrait the cards were laid out for) scales itself down about its pivot until they fit,
// so the cards never run under the buttons below them.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace game {

class CardGrid final : public engine::Component {
public:
    int columns = 2;
    engine::Vec2 cellSize{220, 120};
    engine::Vec2 spacing{16, 14};
    bool shrinkToFit = false;

    static void Reflect(engine::TypeBuilder<CardGrid>& t);

    // Places every child with a RectTransform (active or not) by its sibling index.
    void Arrange();
    // The rows' height, from the first row's top to the last row's bottom.
    float RowsHeight() const;

    void Start() override { Arrange(); }
    void LateUpdate() override { Arrange(); }
};

} // namespace game
