#include "UiFixture.hpp"

using namespace engine;

TEST_F(UiFixture, CollectVisibleListsWhatIsShownInDrawOrder) {
    GameObject& hud = MakeCanvas("Hud", 0);
    GameObject& popup = MakeCanvas("Popup", 5);
    MakeImage("PopupBack", popup, 0, 0, 540, 960);
    Image& bg = MakeImage("HudBack", hud, 0, 860, 540, 100);
    RectTransform& label = MakeRect("Level", bg.gameObject(), 10, 10, 200, 50);
    label.gameObject().AddComponent<Text>().text = "Level 3";

    MakeImage("Hidden", hud, 0, 0, 10, 10).gameObject().SetActive(false);
    MakeImage("Disabled", hud, 0, 0, 10, 10).SetEnabled(false);
    MakeImage("Empty", hud, 0, 0, 0, 10);
    RectTransform& bare = MakeRect("NoGraphic", hud, 0, 0, 50, 50);
    (void)bare;
    GameObject& off = MakeCanvas("Off", 9);
    MakeImage("OnOffCanvas", off, 0, 0, 10, 10);
    off.GetComponent<Canvas>()->SetEnabled(false);

    auto visible = ui.CollectVisible();
    std::vector<std::string> names;
    for (auto& e : visible) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"HudBack", "Level", "PopupBack"}));
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[1].text, std::optional<std::string>("Level 3"));
    EXPECT_FALSE(visible[0].text.has_value());
    EXPECT_EQ(visible[1].rect, Rect(10, 870, 200, 50));

    nlohmann::json j = UiElementsToJson(visible);
    EXPECT_EQ(j[1], nlohmann::json::parse(R"({"name":"Level","text":"Level 3","rect":[10,870,200,50]})"));
    EXPECT_FALSE(j[0].contains("text"));
}

TEST_F(UiFixture, PressedButtonsDrawWithThePressedTint) {
    GameObject& canvas = MakeCanvas();
    Button& b = MakeButton("Fire", canvas, 0, 0, 100, 100);
    b.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    input.Press(50, 50);
    Frame();
    auto visible = ui.CollectVisible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_TRUE(visible[0].pressed);
    EXPECT_EQ(visible[0].color, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(visible[0].control, &b);

    b.interactable = false;
    input.Release();
    Frame();
    visible = ui.CollectVisible();
    EXPECT_FALSE(visible[0].pressed);
    EXPECT_EQ(visible[0].color, b.disabledColor);
}
