#include "UiFixture.hpp"

#include <functional>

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

// The draw list is kept from frame to frame; every change of what is shown must still reach it.
TEST_F(UiFixture, TheKeptDrawListFollowsEveryChangeOfTheTree) {
    GameObject& hud = MakeCanvas("Hud", 0);
    GameObject& popup = MakeCanvas("Popup", 5);
    Image& a = MakeImage("A", hud, 0, 0, 10, 10);
    Image& b = MakeImage("B", hud, 20, 0, 10, 10);
    Image& p = MakeImage("P", popup, 0, 0, 10, 10);
    auto names = [&] {
        Frame();
        std::string out;
        for (auto& e : ui.CollectVisible()) out += e.name;
        return out;
    };
    ASSERT_EQ(names(), "ABP");

    struct Case {
        const char* change;
        std::function<void()> apply;
        const char* shown;
    };
    GameObject* made = nullptr;
    const Case cases[] = {
        {"a graphic disabled", [&] { a.SetEnabled(false); }, "BP"},
        {"and enabled again", [&] { a.SetEnabled(true); }, "ABP"},
        {"an object deactivated", [&] { b.gameObject().SetActive(false); }, "AP"},
        {"and activated again", [&] { b.gameObject().SetActive(true); }, "ABP"},
        {"siblings reordered", [&] { a.transform().SetAsLastSibling(); }, "BAP"},
        {"moved to the other canvas", [&] { b.transform().SetParent(&popup.transform(), false); }, "APB"},
        {"canvases sorted anew", [&] { popup.GetComponent<Canvas>()->sortingOrder = -1; }, "PBA"},
        {"a canvas disabled", [&] { popup.GetComponent<Canvas>()->SetEnabled(false); }, "A"},
        {"and enabled again", [&] { popup.GetComponent<Canvas>()->SetEnabled(true); }, "PBA"},
        {"a graphic added", [&] { made = &MakeImage("C", hud, 40, 0, 10, 10).gameObject(); }, "PBAC"},
        {"a graphic destroyed", [&] { world.Destroy(&p); }, "BAC"},
        {"an object destroyed", [&] { world.Destroy(made); }, "BA"},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_EQ(names(), c.shown) << c.change;
    }

    // Fields and transforms need no change of the tree: the layout follows them every frame.
    a.rectTransform()->anchoredPosition = {100, 200};
    Frame();
    EXPECT_EQ(ui.RaycastTopmost({105, 205}), &a);
}
