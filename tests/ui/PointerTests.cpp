/*
 * Sends presses, moves and releases through the input system and checks which control reacts and
 * whom a touch belongs to. Input queued before a Frame is handled in that frame; a click needs
 * press and release on the same control, and the topmost raycast target under the finger decides
 * which one that is. Buttons count clicks in local ints. The later tests ask the UI system whether
 * a pointer is over it, an answer fixed at the press for a touch but taken from the current
 * position for a hovering mouse.
 */
#include "UiFixture.hpp"

#include "platform/core/Event.hpp"
#include "platform/ui/Toggle.hpp"

using namespace engine;

namespace {

// A method that designer bindings of a click can name.
struct ClickTarget : Component {
    int hits = 0;
    void Hit() { ++hits; }
    // The binding in the click test names its method by text, which is looked up through this
    // registration.
    static void Reflect(TypeBuilder<ClickTarget>& t) { t.Method("Hit", &ClickTarget::Hit); }
};

} // namespace

TEST_F(UiFixture, AClickRunsTheBindingsAndListenersOnce) {
    GameObject& canvas = MakeCanvas();
    int clicks = 0;
    Button& b = MakeButton("Restart", canvas, 100, 100, 200, 80, &clicks);
    auto& target = world.CreateObject("Flow").AddComponent<ClickTarget>();
    b.onClick.bindings.push_back({Ref<Object>(&target), "", "Hit", {}});

    input.Press(150, 120);
    Frame();
    EXPECT_EQ(clicks, 0); // a press alone is no click
    EXPECT_TRUE(b.isPressed());
    input.Release(160, 130);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(target.hits, 1);
    EXPECT_FALSE(b.isPressed());
    Frame();
    EXPECT_EQ(clicks, 1);

    // Down and up within one frame is a click too.
    input.Press(150, 120);
    input.Release(150, 120);
    Frame();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiFixture, ClicksThatDoNothing) {
    GameObject& canvas = MakeCanvas();
    int a = 0, b = 0;
    Button& left = MakeButton("A", canvas, 0, 0, 100, 100, &a);
    MakeButton("B", canvas, 200, 0, 100, 100, &b);

    left.interactable = false;
    Tap(50, 50);
    EXPECT_EQ(a, 0) << "not interactable";
    left.interactable = true;

    input.Press(50, 50); // press on A, release on B
    Frame();
    input.Release(250, 50);
    Frame();
    EXPECT_EQ(a + b, 0) << "pressed on one, released on another";

    input.Press(50, 50); // press on A, release outside everything
    Frame();
    input.Release(500, 500);
    Frame();
    EXPECT_EQ(a, 0) << "released outside";

    input.Press(50, 50); // press on A, the button goes away before the release
    Frame();
    left.gameObject().SetActive(false);
    input.Release(50, 50);
    Frame();
    EXPECT_EQ(a, 0) << "hidden before the release";
    left.gameObject().SetActive(true);

    input.Press(50, 50); // dragging off and back onto the button still clicks it
    Frame();
    // x = 150 is in the gap between A, which ends at 100, and B, which begins at 200.
    input.Move(150, 50);
    Frame();
    EXPECT_FALSE(left.isPressed()); // not drawn pressed while the finger is off it
    // Back on A and up in the same frame: what counts is the control under the release, not an
    // unbroken hold.
    input.Move(60, 50);
    input.Release(60, 50);
    Frame();
    EXPECT_EQ(a, 1);
}

TEST_F(UiFixture, TheTopmostControlWins) {
    int under = 0, over = 0, high = 0, low = 0;
    GameObject& canvas = MakeCanvas("HUD");
    MakeButton("Under", canvas, 0, 0, 100, 100, &under);
    MakeButton("Over", canvas, 50, 0, 100, 100, &over); // a later sibling draws on top
    // x = 75 lies in the strip from 50 to 100 that both cover; x = 25 further down is on the first
    // alone.
    Tap(75, 50);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 1);
    Tap(25, 50);
    EXPECT_EQ(under, 1);

    // A canvas with a higher sorting order is above, whichever was made first.
    GameObject& popup = MakeCanvas("Popup", 10);
    GameObject& hud = MakeCanvas("Hud2", 0);
    MakeButton("High", popup, 300, 300, 100, 100, &high);
    MakeButton("Low", hud, 300, 300, 100, 100, &low);
    Tap(350, 350);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);

    // A non-interactable control on top swallows the click; it does not fall through.
    popup.GetComponentInChildren<Button>()->interactable = false;
    Tap(350, 350);
    EXPECT_EQ(high + low, 1);

    // A graphic that is no raycast target lets the pointer through.
    Image& veil = MakeImage("Veil", popup, 0, 0, 540, 960);
    veil.raycastTarget = false;
    // The veil covers the whole screen on the upper canvas, yet the tap reaches Over on the HUD.
    Tap(75, 50);
    EXPECT_EQ(over, 2);
}

TEST_F(UiFixture, ALabelOnAButtonClicksTheButton) {
    GameObject& canvas = MakeCanvas();
    int clicks = 0;
    Button& b = MakeButton("Store", canvas, 0, 0, 200, 100, &clicks);
    RectTransform& label = MakeRect("Label", b.gameObject(), 10, 10, 100, 40);
    label.gameObject().AddComponent<Text>().text = "Store";
    // The point is inside the label's 10 to 110 by 10 to 50; the label has no click of its own, so
    // its parent, the button, takes it.
    Tap(50, 30);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, TogglesFlipOnClick) {
    GameObject& canvas = MakeCanvas();
    Image& box = MakeImage("Sound", canvas, 0, 0, 100, 100);
    Image& check = MakeImage("Check", box.gameObject(), 0, 0, 100, 100);
    check.raycastTarget = false;
    auto& toggle = box.gameObject().AddComponent<Toggle>();
    toggle.graphic = &check;
    std::vector<bool> heard;
    toggle.valueChanged.AddListener([&](bool on) { heard.push_back(on); });
    Tap(50, 50);
    Tap(50, 50);
    // The toggle starts on, so the first tap reports false and the second true, with the check
    // mark shown again.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(check.enabled());
}

TEST_F(UiFixture, ATouchBelongsToWhereItWentDownForItsWholeLife) {
    GameObject& canvas = MakeCanvas();
    Image& panel = MakeImage("Panel", canvas, 0, 0, 100, 100);
    Image& glass = MakeImage("Glass", canvas, 200, 0, 100, 100);
    glass.raycastTarget = false;

    EXPECT_FALSE(ui.IsPointerOverUI()) << "no pointer on the screen";
    input.Press(50, 50);
    Frame();
    EXPECT_TRUE(ui.IsPointerOverGameObject());
    EXPECT_TRUE(input.GetMouseButtonDown(0)) << "a press on UI still reaches the game";
    input.Move(400, 400);
    Frame();
    EXPECT_TRUE(ui.IsPointerOverUI()) << "dragged off the UI, still the UI's";
    input.Release(400, 400);
    Frame();
    EXPECT_TRUE(ui.IsPointerOverUI()) << "in the frame of the release";
    // Ownership lasts through the release frame, so code that reacts to the release can still ask;
    // one frame later it is gone.
    Frame();
    EXPECT_FALSE(ui.IsPointerOverUI()) << "the finger has gone";

    input.Press(250, 50); // a graphic that is no raycast target
    Frame();
    EXPECT_FALSE(ui.IsPointerOverUI());
    input.Move(50, 50);
    Frame();
    EXPECT_FALSE(ui.IsPointerOverUI()) << "dragged onto the UI, still the world's";
    input.Release(50, 50);
    Frame();
    EXPECT_FALSE(ui.IsPointerOverUI()) << "released on the UI, still the world's";

    input.Press(50, 50);
    Frame();
    panel.gameObject().SetActive(false);
    canvas.GetComponent<Canvas>()->SetEnabled(false);
    // Asked before another Frame and again in the release frame: hiding the panel and its canvas
    // does not change the answer given at the press.
    EXPECT_TRUE(ui.IsPointerOverUI()) << "what it went down on has gone, the touch is still the UI's";
    input.Release(50, 50);
    Frame();
    EXPECT_TRUE(ui.IsPointerOverUI());
    input.Press(50, 50);
    Frame();
    EXPECT_FALSE(ui.IsPointerOverUI()) << "a new touch where nothing is shown any more";
    input.Release(50, 50);
    Frame();
    canvas.GetComponent<Canvas>()->SetEnabled(true);
    panel.gameObject().SetActive(true);

    input.Press(50, 50);
    input.Press(220, 20, 1);
    Frame();
    EXPECT_TRUE(ui.IsPointerOverUI(0));
    EXPECT_FALSE(ui.IsPointerOverUI(1));
    // No finger with this number went down, which counts as not over the UI.
    EXPECT_FALSE(ui.IsPointerOverUI(7));
}

TEST_F(UiFixture, AButtonThatHidesItselfOnItsClickStillOwnsTheRelease) {
    GameObject& canvas = MakeCanvas();
    Button& noThanks = MakeButton("NoThanks", canvas, 100, 100, 200, 80);
    // The listener hides its own button while the click is being delivered, so by the time the
    // checks run the control under the finger is inactive.
    noThanks.onClick.AddListener([&] { noThanks.gameObject().SetActive(false); });

    input.Press(150, 120);
    input.Release(150, 120); // a tap within one frame
    Frame();
    EXPECT_FALSE(noThanks.gameObject().activeSelf());
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_TRUE(ui.IsPointerOverUI()) << "the release the game sees is the button's";

    noThanks.gameObject().SetActive(true);
    input.Press(150, 120);
    Frame();
    input.Release(150, 120);
    Frame();
    EXPECT_FALSE(noThanks.gameObject().activeSelf());
    EXPECT_TRUE(ui.IsPointerOverUI());
}

TEST_F(UiFixture, AHoveringMouseIsOverTheUiWhereItIsNow) {
    GameObject& canvas = MakeCanvas();
    MakeImage("Panel", canvas, 0, 0, 100, 100);
    // With a mouse present a position counts without a press, and it is looked up anew as the
    // mouse moves.
    input.SetMousePresent(true);
    input.Move(50, 50);
    Frame();
    EXPECT_TRUE(ui.IsPointerOverUI());
    input.Move(300, 300);
    Frame();
    EXPECT_FALSE(ui.IsPointerOverUI());
}
