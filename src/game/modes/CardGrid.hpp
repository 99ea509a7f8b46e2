#pragma once
// Lays its children's UI rectangles out in rows, in sibling order, so that re-ordering the
// mode cards (SortModeCards) re-orders them on screen. Columns fill from the top left.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace game {

class CardGrid final : public engine::Component {
public:
    int columns = 2;
    engine::Vec2 cellSize{220, 120};
    engine::Vec2 spacing{16, 14};

    static void Reflect(engine::TypeBuilder<CardGrid>& t);

    // Places every child with a RectTransform (active or not) by its sibling index.
    void Arrange();

    void Start() override { Arrange(); }
    void LateUpdate() override { Arrange(); }
};

} // namespace game
