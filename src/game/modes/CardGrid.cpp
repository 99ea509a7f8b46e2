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
    t.Method("Arrange", &CardGrid::Arrange);
}

void CardGrid::Arrange() {
    const int cols = std::max(1, columns);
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
        rect->anchoredPosition = {-width / 2 + cellSize.x / 2 + col * (cellSize.x + spacing.x),
                                  -(cellSize.y / 2 + row * (cellSize.y + spacing.y))};
    }
}

} // namespace game
