/*
 * Places children row by row and derives the grid's own scale from the resulting height. Both
 * methods count just the children that have a RectTransform and raise columns to at least one, so
 * their row counts agree.
 */
#include "game/modes/CardGrid.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/RectTransform.hpp"

#include <algorithm>

namespace game {

void CardGrid::Reflect(engine::TypeBuilder<CardGrid>& t) {
    t.Field("columns", &CardGrid::columns);
    t.Field("cellSize", &CardGrid::cellSize);
    t.Field("spacing", &CardGrid::spacing);
    t.Field("shrinkToFit", &CardGrid::shrinkToFit);
    t.Method("Arrange", &CardGrid::Arrange);
}

void CardGrid::Arrange() {
    const int cols = std::max(1, columns);
    // With the default sizes, two columns take 2 * 220 + 16 = 456 units.
    const float width = cols * cellSize.x + (cols - 1) * spacing.x;
    int slot = 0;
    for (engine::Transform* child : transform().children()) {
        auto* rect = child->gameObject().GetComponent<engine::RectTransform>();
        if (!rect) continue;
        const int row = slot / cols, col = slot % cols;
        ++slot;
        // Anchored at the top centre of the grid, pivot at the cell's centre.
        rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
        rect->pivot = {0.5f, 0.5f};
        rect->sizeDelta = cellSize;
        // With those defaults the columns centre at x = -118 and 118 and the first rows at y = -60
        // and -194; y is negative because the anchor is the top edge.
        rect->anchoredPosition = {-width / 2 + cellSize.x / 2 + col * (cellSize.x + spacing.x),
                                  -(cellSize.y / 2 + row * (cellSize.y + spacing.y))};
    }
    if (!shrinkToFit) return;
    auto* own = gameObject().GetComponent<engine::RectTransform>();
    if (!own) return;
    const float needed = RowsHeight(), available = own->rect().height;
    // Never above 1, so spare room does not enlarge the grid: 388 needed in 194 gives 0.5.
    const float scale = needed > 0 && available > 0 && available < needed ? available / needed : 1.0f;
    if (transform().localScale().x != scale) transform().SetLocalScale({scale, scale, 1});
}

float CardGrid::RowsHeight() const {
    const int cols = std::max(1, columns);
    int cards = 0;
    for (engine::Transform* child : transform().children())
        if (child->gameObject().GetComponent<engine::RectTransform>()) ++cards;
    // Rounds up: five cards in two columns give (5 + 1) / 2 = 3 rows.
    const int rows = (cards + cols - 1) / cols;
    return rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0.0f;
}

} // namespace game
