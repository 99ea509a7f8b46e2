/*
 * Checks where rectangles end up on the screen and how images fill theirs. Anchors, pivot, size
 * and offset are set on a RectTransform below a canvas, and the resulting screenRect is compared
 * with hand-computed pixels, through nesting, scaling, screen size changes and moved transforms.
 * The fill tests take a rectangle as given and check what part of it is drawn. Coordinates start
 * at the lower left with y upwards, on a 540 x 960 screen unless a test resizes it.
 */
#include "UiFixture.hpp"

#include "platform/core/Log.hpp"
#include "platform/ui/SpriteTable.hpp"

using namespace engine;

namespace {

// Anchors and pivot are fractions of the parent and of the rectangle itself; sizeDelta is added to
// the span between the anchors, and anchoredPosition moves the pivot from the anchor point. The
// expected rectangle is the lower left corner, then width and height.
struct LayoutCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expected;
};

void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

} // namespace

TEST_F(UiFixture, AnchorsAndPivotPlaceTheRectangleOnTheScreen) {
    GameObject& canvas = MakeCanvas();
    // Worked row, left column: the width is 0 + 120 and the height 960 - 200 = 760. The pivot sits
    // 15 right of the left edge at mid height 480, so the bottom is 480 - 380 = 100.
    const LayoutCase table[] = {
        {"centred default", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {220, 430, 100, 100}},
        {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {10, -30}, {230, 400, 100, 100}},
        {"stretch full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 540, 960}},
        {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {10, 20, 520, 920}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {50, 60}, {10, 20}, {10, 20, 50, 60}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {80, 40}, {-5, -5}, {455, 915, 80, 40}},
        {"top-right anchor, centre pivot", {1, 1}, {1, 1}, {0.5f, 0.5f}, {80, 40}, {0, 0}, {500, 940, 80, 40}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0}, {0, 860, 540, 100}},
        {"left column", {0, 0}, {0, 1}, {0, 0.5f}, {120, -200}, {15, 0}, {15, 100, 120, 760}},
    };
    for (const LayoutCase& c : table) {
        GameObject& go = world.CreateObject(c.what, &canvas.transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.sizeDelta = c.sizeDelta;
        rt.anchoredPosition = c.anchoredPosition;
        // Read without a Frame in between: the rectangle follows from the fields as they are now.
        ExpectRect(rt.screenRect(), c.expected, c.what);
    }
}

TEST_F(UiFixture, NestedRectanglesFollowTheirParentAndItsScale) {
    GameObject& canvas = MakeCanvas();
    RectTransform& panel = MakeRect("Panel", canvas, 100, 200, 200, 100);
    GameObject& badge = world.CreateObject("Badge", &panel.transform());
    auto& b = badge.AddComponent<RectTransform>();
    // Anchor and pivot share the top-right corner, so the badge ends where the panel does, at 300,
    // 300, and starts at 300 - 20, 300 - 10.
    b.anchorMin = b.anchorMax = b.pivot = {1, 1};
    b.sizeDelta = {20, 10};
    ExpectRect(b.screenRect(), {280, 290, 20, 10}, "top-right of the panel");

    GameObject& fill = world.CreateObject("Fill", &panel.transform());
    auto& f = fill.AddComponent<RectTransform>();
    f.anchorMin = {0, 0};
    f.anchorMax = {0.5f, 1};
    f.sizeDelta = {0, 0};
    ExpectRect(f.screenRect(), {100, 200, 100, 100}, "left half of the panel");

    // A punch scale on the panel grows it and its children around the panel's pivot.
    panel.transform().SetLocalScale({2, 2, 1});
    ExpectRect(panel.screenRect(), {100, 200, 400, 200}, "scaled panel");
    // The panel now reaches 500, 400 and the badge doubles to 40 x 20, still ending in that
    // corner: 500 - 40, 400 - 20.
    ExpectRect(b.screenRect(), {460, 380, 40, 20}, "badge on the scaled panel");
    auto corners = b.GetWorldCorners();
    EXPECT_NEAR(corners[1].y, 400, 1e-3f); // top-left
    EXPECT_NEAR(corners[3].x, 500, 1e-3f); // bottom-right
}

TEST_F(UiFixture, CanvasFollowsTheScreenSize) {
    GameObject& canvas = MakeCanvas();
    GameObject& go = world.CreateObject("Box", &canvas.transform());
    auto& box = go.AddComponent<RectTransform>(); // 100 x 100 in the centre
    GameObject& bg = world.CreateObject("Background", &canvas.transform());
    auto& full = bg.AddComponent<RectTransform>();
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};

    input.SetScreenSize(1080, 1920);
    ExpectRect(full.screenRect(), {0, 0, 1080, 1920}, "stretched at constant pixel size");
    // The size stays in pixels and the centre moves to 540, 960: 540 - 50 = 490 and 960 - 50 =
    // 910.
    ExpectRect(box.screenRect(), {490, 910, 100, 100}, "fixed size at constant pixel size");

    auto& c = *canvas.GetComponent<Canvas>();
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize; // reference 540 x 960: twice the size
    ExpectRect(full.screenRect(), {0, 0, 1080, 1920}, "stretched, scaled");
    ExpectRect(box.screenRect(), {440, 860, 200, 200}, "fixed size, scaled");
}

TEST_F(UiFixture, MovingTheTransformMovesTheRectangle) {
    GameObject& canvas = MakeCanvas();
    GameObject& go = world.CreateObject("Pointer", &canvas.transform());
    auto& rt = go.AddComponent<RectTransform>();
    rt.sizeDelta = {40, 40};
    Frame();
    go.transform().SetPosition({300, 400, 0}); // a marker moved to a touch, in screen pixels
    Frame();
    // The default pivot is the centre, so a square of 40 at 300, 400 begins 20 lower on both axes.
    ExpectRect(rt.screenRect(), {280, 380, 40, 40}, "marker at the touch");
    EXPECT_NEAR(rt.anchoredPosition.x, 30, 1e-3f); // 300 - the centre's 270
    EXPECT_NEAR(rt.anchoredPosition.y, -80, 1e-3f);
}

TEST_F(UiFixture, SetNativeSizeUsesTheSpriteTable) {
    SpriteTable::Global().Set("gun_pistol", {128, 64});
    GameObject& canvas = MakeCanvas();
    Image& img = MakeImage("Gun", canvas, 0, 0, 10, 10);
    img.sprite = "gun_pistol";
    img.SetNativeSize();
    EXPECT_EQ(img.rectTransform()->sizeDelta, Vec2(128, 64));

    // Capturing starts before the lookup that fails; an unknown sprite is logged and the size set
    // earlier stays.
    ScopedLogCapture log;
    img.sprite = "missing";
    img.SetNativeSize();
    EXPECT_TRUE(log->Contains("sprite 'missing' has no known size"));
    EXPECT_EQ(img.rectTransform()->sizeDelta, Vec2(128, 64));

    // Preserving the aspect letterboxes a 2:1 sprite in a square.
    img.sprite = "gun_pistol";
    img.preserveAspect = true;
    // Full width 100 at 2:1 is 50 high, leaving 25 below and above.
    ExpectRect(img.DrawRect({0, 0, 100, 100}), {0, 25, 100, 50}, "letterboxed");
}

TEST(ImageFill, FilledGeometry) {
    World world;
    GameObject& go = world.CreateObject("Bar");
    Image& img = go.AddComponent<Image>();
    img.type = ImageType::Filled;
    img.fillMethod = FillMethod::Horizontal;
    img.SetFillAmount(0.25f);
    ExpectRect(img.FilledRect({0, 0, 200, 10}), {0, 0, 50, 10}, "from the left");
    img.fillOrigin = 1;
    ExpectRect(img.FilledRect({0, 0, 200, 10}), {150, 0, 50, 10}, "from the right");
    img.SetFillAmount(3);
    EXPECT_EQ(img.fillAmount(), 1); // clamped

    // A quarter of a radial fill from the bottom, clockwise: bottom centre round to the left.
    img.fillMethod = FillMethod::Radial360;
    img.fillOrigin = 0;
    img.SetFillAmount(0.25f);
    auto fan = img.RadialFan({0, 0, 100, 100});
    // The fan begins with the centre, then come the start on the edge, the corner passed on the
    // way and the end point after 90 degrees.
    const Vec2 expected[] = {{50, 50}, {50, 0}, {0, 0}, {0, 50}};
    ASSERT_EQ(fan.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(fan[i].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(fan[i].y, expected[i].y, 1e-3f) << i;
    }
    // A full one passes all four corners and ends where it began: the most points a fan holds.
    img.SetFillAmount(1);
    fan = img.RadialFan({0, 0, 100, 100});
    // Point 0 is the centre, 1 the start, 2 to 5 the corners and 6 the end, which falls on the
    // start again.
    ASSERT_EQ(fan.size(), Image::Fan::kMaxPoints);
    EXPECT_NEAR(fan[6].x, fan[1].x, 1e-3f);
    EXPECT_NEAR(fan[6].y, fan[1].y, 1e-3f);
    img.SetFillAmount(0);
    EXPECT_TRUE(img.RadialFan({0, 0, 100, 100}).empty());
    EXPECT_FALSE(img.showsAnything());
}
