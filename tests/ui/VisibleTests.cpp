/*
 * Checks what the UI system reports as shown, in which order and with which tint, and that this
 * stays true while objects, components and canvases change. Most tests build a tree with the
 * fixture, step a frame so that the change is taken in, and compare the names or colours from
 * CollectVisible. Taps and raycasts check that input agrees with what is drawn. Several tests
 * build on the state left by their earlier steps, so the order of statements matters.
 */
#include "UiFixture.hpp"

#include <functional>

using namespace engine;

TEST_F(UiFixture, CollectVisibleListsWhatIsShownInDrawOrder) {
    GameObject& hud = MakeCanvas("Hud", 0);
    GameObject& popup = MakeCanvas("Popup", 5);
    // Made before the hud's image but expected last: canvas sorting order 5 against 0 decides, not
    // the order of creation.
    MakeImage("PopupBack", popup, 0, 0, 540, 960);
    Image& bg = MakeImage("HudBack", hud, 0, 860, 540, 100);
    RectTransform& label = MakeRect("Level", bg.gameObject(), 10, 10, 200, 50);
    label.gameObject().AddComponent<Text>().text = "Level 3";

    // From here on each object is left out for a different reason: inactive object, disabled
    // component, zero width, no graphic at all, and a disabled canvas above an image that is
    // itself enabled.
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
    // The name comparison above only records a failure, so this stops the test before a short list
    // is indexed.
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[1].text, std::optional<std::string>("Level 3"));
    EXPECT_FALSE(visible[0].text.has_value());
    // The label's offset adds to its parent's corner: 0 + 10 and 860 + 10.
    EXPECT_EQ(visible[1].rect, Rect(10, 870, 200, 50));

    nlohmann::json j = UiElementsToJson(visible);
    // Compares the whole object, so an extra key on a plain text element would fail as well. Key
    // order does not matter.
    EXPECT_EQ(j[1], nlohmann::json::parse(R"({"name":"Level","text":"Level 3","rect":[10,870,200,50]})"));
    EXPECT_FALSE(j[0].contains("text"));
}

TEST_F(UiFixture, PressedButtonsDrawWithThePressedTint) {
    GameObject& canvas = MakeCanvas();
    Button& b = MakeButton("Fire", canvas, 0, 0, 100, 100);
    b.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    // Held without a release, so the button is still pressed when the list is collected.
    input.Press(50, 50);
    Frame();
    auto visible = ui.CollectVisible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_TRUE(visible[0].pressed);
    // The image is white, so the tinted result equals the tint itself.
    EXPECT_EQ(visible[0].color, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(visible[0].control, &b);

    // Switched off while still held, so that one frame has to drop the pressed state and change to
    // the disabled tint.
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
    // Steps a frame before collecting, then joins the one-letter names, so a draw order reads as a
    // string: "ABP" is A and B on the hud, then P on the popup.
    auto names = [&] {
        Frame();
        std::string out;
        for (auto& e : ui.CollectVisible()) out += e.name;
        return out;
    };
    ASSERT_EQ(names(), "ABP");

    // The cases are cumulative: each one starts from the tree the one before it left, so they
    // cannot be reordered or removed singly. For example B moves behind P on the popup, giving
    // "APB"; sorting the popup at -1, below the hud's 0, then gives "PBA".
    struct Case {
        const char* change;
        std::function<void()> apply;
        const char* shown;
    };
    // Set by the case that adds C and read by the one that destroys it. The lambdas capture it by
    // reference, so the value is read when the case runs, not when the table is built.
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
    // A now covers 100 to 110 by 200 to 210, so the point (105, 205) hits it only if the layout
    // has followed the move.
    Frame();
    EXPECT_EQ(ui.RaycastTopmost({105, 205}), &a);
}

// Canvases and controls are listed as they wake, not found by a scan of the world; the lists
// must still hold what a scan would find, in the order it would find it.
TEST_F(UiFixture, CanvasesOfOneSortingOrderDrawInTheOrderOfTheirObjects) {
    // Created first but without a canvas, so that the age of the object and the age of the canvas
    // disagree later on.
    GameObject& older = world.CreateObject("Older");
    GameObject& newer = MakeCanvas("Newer", 0);
    MakeImage("N", newer, 0, 0, 10, 10);
    auto names = [&] {
        Frame();
        std::string out;
        for (auto& e : ui.CollectVisible()) out += e.name;
        return out;
    };
    ASSERT_EQ(names(), "N");
    // Made a canvas after the newer one: its object is older, so it draws first.
    older.AddComponent<Canvas>();
    older.AddComponent<RectTransform>();
    MakeImage("O", older, 0, 0, 10, 10);
    EXPECT_EQ(names(), "ON");

    // A canvas on an object that starts inactive wakes when it is switched on.
    GameObject& late = MakeCanvas("Late", 0);
    MakeImage("L", late, 0, 0, 10, 10);
    late.SetActive(false);
    EXPECT_EQ(names(), "ON");
    GameObject& hidden = world.CreateObject("Hidden");
    // Deactivated before the canvas is added, unlike "Late", whose canvas was added while its
    // object was active.
    hidden.SetActive(false);
    hidden.AddComponent<Canvas>().sortingOrder = 1;
    hidden.AddComponent<RectTransform>();
    MakeImage("H", hidden, 0, 0, 10, 10);
    EXPECT_EQ(names(), "ON");
    // Switched on in the reverse of the expected order. L still comes before H, because Late has
    // sorting order 0 and Hidden has 1; among the canvases of order 0, L follows N by the age of
    // its object.
    hidden.SetActive(true);
    late.SetActive(true);
    EXPECT_EQ(names(), "ONLH");
    // Only the canvas component goes; the object and its image stay active, yet H is no longer
    // drawn.
    world.Destroy(hidden.GetComponent<Canvas>());
    EXPECT_EQ(names(), "ONL") << "a destroyed canvas draws nothing";
}

TEST_F(UiFixture, AControlTintsAndTakesClicksWhileItIsInPlay) {
    GameObject& canvas = MakeCanvas();
    int clicks = 0;
    Button& b = MakeButton("Play", canvas, 0, 0, 100, 100, &clicks);
    // Differs from white, so a tinted image can be told from an untouched one.
    b.normalColor = {0.5f, 1, 1, 1};
    auto tinted = [&] {
        Frame();
        auto visible = ui.CollectVisible();
        EXPECT_EQ(visible.size(), 1u);
        // The size check above does not stop the lambda, so the list is tested for being empty
        // before it is indexed.
        return !visible.empty() && visible[0].control == &b && visible[0].color == b.normalColor;
    };
    auto clicked = [&] {
        // Compares with the count before the tap, so clicks from earlier steps do not matter.
        const int before = clicks;
        Tap(50, 50);
        return clicks > before;
    };
    ASSERT_TRUE(tinted());
    ASSERT_TRUE(clicked());

    b.SetEnabled(false);
    EXPECT_FALSE(tinted()) << "disabled";
    EXPECT_FALSE(clicked()) << "disabled";
    b.SetEnabled(true);
    EXPECT_TRUE(tinted()) << "enabled again";
    EXPECT_TRUE(clicked()) << "enabled again";

    // Removes the button but not its image. The tinted lambda reads this button, so it must not be
    // called after this point.
    world.Destroy(&b);
    Frame();
    auto visible = ui.CollectVisible();
    ASSERT_EQ(visible.size(), 1u) << "its graphic stays";
    EXPECT_EQ(visible[0].control, nullptr) << "a destroyed control tints nothing";
    EXPECT_EQ(visible[0].color, Color::White());
    EXPECT_FALSE(clicked());

    // A new control on the same graphic takes over.
    Button& again = canvas.transform().children()[0]->gameObject().AddComponent<Button>();
    // The new button starts without the old one's listener. This one raises the same counter, so
    // the clicked lambda still works.
    again.onClick.AddListener([&] { ++clicks; });
    Frame();
    visible = ui.CollectVisible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].control, &again);
    EXPECT_TRUE(clicked());
}

// A UI system made after the UI (a front end that starts it late) lists what was already there.
TEST(UiSystemMadeLate, ListsTheCanvasesAndControlsMadeBeforeIt) {
    World world;
    world.System<InputSystem>();
    GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    GameObject& go = world.CreateObject("Play", &canvas.transform());
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.sizeDelta = {100, 100};
    go.AddComponent<Image>();
    Button& b = go.AddComponent<Button>();
    // Steps the world while there is no UI system yet to take note of the canvas or the button.
    world.Step(1.0 / 60.0);

    // The first request creates the system. No frame follows, so the list and the raycast must
    // already be right from what it finds at creation.
    UiSystem& ui = world.System<UiSystem>();
    auto visible = ui.CollectVisible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].control, &b);
    EXPECT_EQ(ui.RaycastTopmost({50, 50}), go.GetComponent<Image>());
}
