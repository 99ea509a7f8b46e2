// The mode screen's card grid: cards in rows from the top, and a grid that shrinks to stay
// clear of the Close button when the window is squatter than the portrait it was laid out for.

#include "ui/UiFixture.hpp"

#include "game/modes/CardGrid.hpp"

using namespace engine;

namespace {

struct CardGridFixture : UiFixture {
    GameObject& canvas = MakeCanvas();
    RectTransform* grid = nullptr;
    std::vector<RectTransform*> cards;

    // The mode screen's layout: ten 230x132 cards in two columns, between a title band of 104 at
    // the top and a 130 band at the bottom for the Close button.
    game::CardGrid& MakeGrid() {
        GameObject& go = world.CreateObject("Cards", &canvas.transform());
        grid = &go.AddComponent<RectTransform>();
        grid->anchorMin = {0.5f, 0};
        grid->anchorMax = {0.5f, 1};
        grid->pivot = {0.5f, 1};
        grid->sizeDelta = {476, -234};
        grid->anchoredPosition = {0, -104};
        auto& cardGrid = go.AddComponent<game::CardGrid>();
        cardGrid.cellSize = {230, 132};
        cardGrid.spacing = {16, 14};
        cardGrid.shrinkToFit = true;
        for (int i = 0; i < 10; ++i) cards.push_back(&world.CreateObject("Card", &go.transform()).AddComponent<RectTransform>());
        return cardGrid;
    }
};

TEST_F(CardGridFixture, CardsFillRowsFromTheTopAndShrinkOnlyWhenTheyWouldNotFit) {
    game::CardGrid& cardGrid = MakeGrid();
    EXPECT_FLOAT_EQ(cardGrid.RowsHeight(), 5 * 132 + 4 * 14);

    struct Case {
        const char* what;
        int width, height;
        float scale; // of the grid
    };
    const Case table[] = {
        {"the portrait it was laid out for: room to spare", 540, 960, 1.0f},
        {"taller still", 540, 1200, 1.0f},
        {"squatter: rows 716 high in 500", 540, 734, 500.0f / 716.0f},
    };
    for (const Case& c : table) {
        input.SetScreenSize(c.width, c.height);
        Frame();
        Frame(); // the grid measures the rectangle the previous layout gave it
        EXPECT_NEAR(grid->transform().localScale().x, c.scale, 1e-4f) << c.what;
        const Rect first = cards.front()->screenRect(), second = cards[1]->screenRect(), last = cards.back()->screenRect();
        EXPECT_NEAR(first.y + first.height, c.height - 104.0f, 0.01f) << c.what << ": the first row under the title";
        EXPECT_NEAR(first.y, second.y, 0.01f) << c.what << ": two cards a row";
        EXPECT_LT(first.x + first.width, second.x) << c.what;
        EXPECT_GE(last.y, 130.0f - 0.01f) << c.what << ": the last row clear of the Close button";
        EXPECT_NEAR(last.height, 132.0f * c.scale, 0.01f) << c.what;
    }
}

TEST_F(CardGridFixture, WithoutShrinkToFitTheCardsKeepTheirSize) {
    game::CardGrid& cardGrid = MakeGrid();
    cardGrid.shrinkToFit = false;
    input.SetScreenSize(540, 734);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(grid->transform().localScale().x, 1.0f);
    EXPECT_NEAR(cards.back()->screenRect().height, 132.0f, 0.01f);
}

} // namespace
