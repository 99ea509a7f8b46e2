#include "frontends/desktop/SpriteArt.hpp"
#include "frontends/desktop/UiRenderer.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"

#include "desktop/SharedFont.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace ragdoll::desktop;
using engine::Color;
using engine::Rect;

namespace {

struct UiBatchTest : SharedFontTest {
    engine::UiElement Element(const Rect& r, float scale = 1) {
        engine::UiElement e;
        e.rect = r;
        e.localRect = {0, 0, r.width / scale, r.height / scale};
        e.color = Color::White();
        return e;
    }
    // An element that shows `label`, which is given `text` at `fontSize`.
    engine::UiElement LabelElement(engine::Text& label, const char* text, float fontSize, const Rect& r, float scale = 1) {
        label.text = text;
        label.fontSize = fontSize;
        engine::UiElement e = Element(r, scale);
        e.label = &label;
        return e;
    }
    // Extent of the vertices drawn in `c`.
    static Rect Extent(const UiBatch& b, Color c) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const UiVertex& v : b.vertices())
            if (std::abs(v.r - c.r) < 1e-4f && std::abs(v.g - c.g) < 1e-4f && std::abs(v.b - c.b) < 1e-4f) {
                x0 = std::min(x0, v.x);
                y0 = std::min(y0, v.y);
                x1 = std::max(x1, v.x);
                y1 = std::max(y1, v.y);
            }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(UiBatchTest, PressedButtonsSinkIntoTheirShadow) {
    engine::Image img;
    img.sprite = "button";
    engine::Button button;
    engine::UiElement e = Element({100, 100, 200, 80});
    e.image = &img;
    e.control = &button;
    e.color = Color(1, 0.8f, 0.2f);

    UiBatch up(*font);
    up.AddElement(e, 0, nullptr);
    e.pressed = true;
    UiBatch down(*font);
    down.AddElement(e, 0, nullptr);

    Rect raised = Extent(up, e.color), sunk = Extent(down, e.color);
    EXPECT_NEAR(raised.yMax(), 180, 0.01f);
    EXPECT_LT(sunk.yMax(), raised.yMax() - 1.5f);
    Rect shadow = Extent(up, Color(0.45f, 0.36f, 0.09f));
    EXPECT_LT(shadow.y, raised.y) << "the shadow shows under a raised button";
}

TEST_F(UiBatchTest, FillsCoverTheirShareOfTheRect) {
    engine::Image img;
    img.type = engine::ImageType::Filled;
    img.fillMethod = engine::FillMethod::Horizontal;
    img.SetFillAmount(0.25f);
    engine::UiElement e = Element({0, 0, 400, 20});
    e.image = &img;
    UiBatch b(*font);
    b.AddElement(e, 0, nullptr);
    EXPECT_NEAR(Extent(b, Color::White()).width, 100, 0.01f);

    img.SetFillAmount(0);
    UiBatch none(*font);
    none.AddElement(e, 0, nullptr);
    EXPECT_TRUE(none.vertices().empty());

    img.fillMethod = engine::FillMethod::Radial360;
    img.SetFillAmount(0.5f);
    UiBatch half(*font);
    half.AddElement(e, 0, nullptr);
    EXPECT_FALSE(half.vertices().empty());
}

TEST_F(UiBatchTest, TextScalesWithTheCanvasAndTheFocusedInputShowsACaret) {
    engine::Text label;
    label.color = Color::White();
    engine::UiElement e = LabelElement(label, "LEVEL 12", 30, {0, 0, 400, 100});
    UiBatch one(*font);
    one.AddElement(e, 0, nullptr);
    engine::UiElement twice = Element({0, 0, 800, 200}, 2);
    twice.label = &label;
    UiBatch two(*font);
    two.AddElement(twice, 0, nullptr);
    EXPECT_NEAR(Extent(two, Color::White()).height / Extent(one, Color::White()).height, 2.0f, 0.1f);

    UiBatch focused(*font), blinkedOff(*font);
    focused.AddElement(e, 0.1, &label);
    blinkedOff.AddElement(e, 0.6, &label);
    EXPECT_EQ(focused.vertices().size(), one.vertices().size() + 6) << "one caret quad";
    EXPECT_EQ(blinkedOff.vertices().size(), one.vertices().size());
}

} // namespace

namespace {

// The game's pictures are drawn by code: a gun or a mode icon inside its image, kept within the
// image's rectangle and fitted to it; an unknown sprite stays a plain card.
TEST_F(UiBatchTest, PicturesAreDrawnInsideTheirImagesAndUnknownSpritesStayPlainCards) {
    const Rect r{50, 60, 220, 160};
    auto draw = [&](const char* sprite) {
        engine::Image img;
        img.sprite = sprite;
        engine::UiElement e = Element(r);
        e.image = &img;
        e.color = Color(0.8f, 0.84f, 0.9f);
        UiBatch b(*font);
        b.AddElement(e, 0, nullptr);
        return b;
    };
    const size_t plain = draw("NoSuchSprite").vertices().size();
    for (const char* sprite : {"PumpGun", "MachineGun", "Akm", "Bazooka", "Pistol", "ModeKick", "ModePunch", "ModeGuns",
                               "ModeWeb", "ModeCannon", "ModeElectric", "ModeFlame", "ModeWhip", "ModeKnife", "ModeShuriken"}) {
        UiBatch b = draw(sprite);
        const bool icon = std::string_view(sprite).starts_with("Mode");
        // A gun lies on its card; an icon is drawn without one.
        if (icon) EXPECT_NE(b.vertices().size(), plain) << sprite << " has a picture";
        else EXPECT_GT(b.vertices().size(), plain + 30) << sprite << " has a picture";
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const UiVertex& v : b.vertices()) {
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
        EXPECT_GE(x0, r.x - 0.5f) << sprite;
        EXPECT_GE(y0, r.y - 0.5f) << sprite;
        EXPECT_LE(x1, r.xMax() + 0.5f) << sprite;
        EXPECT_LE(y1, r.yMax() + 0.5f) << sprite;
        EXPECT_GT((x1 - x0) * (y1 - y0), r.width * r.height * (icon ? 0.15f : 0.9f)) << sprite << " fills its image";
    }
}

// The pictures are drawn again every frame into a batch that keeps its room: each comes out as
// a fresh batch would draw it, frame after frame and at another size.
TEST_F(UiBatchTest, APictureDrawnAgainComesOutAsAFreshBatchDrawsIt) {
    auto expectSame = [](const UiBatch& kept, const UiBatch& fresh, const std::string& what) {
        ASSERT_EQ(kept.vertices().size(), fresh.vertices().size()) << what;
        EXPECT_EQ(std::memcmp(kept.vertices().data(), fresh.vertices().data(), fresh.vertices().size() * sizeof(UiVertex)), 0)
            << what;
    };
    UiBatch kept(*font);
    for (const char* sprite : {"PumpGun", "Pistol", "ModeKick", "ModeWeb", "ModeCannon", "ModeFlame", "ModeShuriken"})
        for (const Rect& r : {Rect{50, 60, 220, 160}, Rect{50, 60, 220, 160}, Rect{10, 20, 96, 64}}) {
            const Color tint(0.8f, 0.84f, 0.9f);
            UiBatch fresh(*font);
            ASSERT_TRUE(AddSpriteArt(fresh, sprite, r, tint)) << sprite;
            kept.Clear();
            AddSpriteArt(kept, sprite, r, tint);
            expectSame(kept, fresh, std::string(sprite) + " at " + std::to_string(r.width) + " wide");
        }
}

// Text layouts are kept from frame to frame; a label drawn again after any change must come out
// as a batch that never saw it would draw it.
TEST_F(UiBatchTest, AKeptLabelRedrawsWhateverChangedAboutIt) {
    engine::Text label;
    engine::UiElement e = LabelElement(label, "Level 3", 30, {20, 40, 300, 80});
    UiBatch kept(*font);
    auto sameAsFresh = [&](const char* change) {
        kept.Clear();
        kept.AddElement(e, 0, nullptr);
        UiBatch fresh(*font);
        fresh.AddElement(e, 0, nullptr);
        ASSERT_EQ(kept.vertices().size(), fresh.vertices().size()) << change;
        for (size_t i = 0; i < fresh.vertices().size(); ++i) {
            const UiVertex &k = kept.vertices()[i], &f = fresh.vertices()[i];
            ASSERT_TRUE(k.x == f.x && k.y == f.y && k.u == f.u && k.v == f.v && k.r == f.r && k.g == f.g && k.b == f.b &&
                        k.a == f.a)
                << change << ", vertex " << i;
        }
    };
    sameAsFresh("first drawn");
    sameAsFresh("nothing changed");
    const size_t laidOut = kept.textLayouts().laidOut();
    sameAsFresh("nothing changed again");
    EXPECT_EQ(kept.textLayouts().laidOut(), laidOut) << "an unchanged label is not laid out again";

    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"the text", [&] { label.text = "Level 12"; }},
        {"the text, same length", [&] { label.text = "Level 21"; }},
        {"the size", [&] { label.fontSize = 36; }},
        {"the alignment", [&] { label.alignment = engine::TextAnchor::UpperRight; }},
        {"the box moved", [&] { e.rect.x += 7; }},
        {"the box narrowed, the text wraps", [&] {
             label.text = "Unlocks after level 13";
             e.rect.width = 120;
         }},
        {"the colour", [&] { e.color = Color(1, 0.8f, 0.2f); }},
        {"dark, no shadow", [&] { e.color = Color(0.1f, 0.1f, 0.1f); }},
        {"pressed with its button", [&] { e.pressed = true; }},
        {"emptied", [&] { label.text.clear(); }},
        {"back to the first text", [&] { label.text = "Level 3"; }},
    };
    for (const Case& c : cases) {
        c.apply();
        sameAsFresh(c.change);
    }
    EXPECT_LE(kept.textLayouts().size(), 2u) << "layouts of past frames are forgotten";
}

// Shapes and text are drawn in runs of their own, in the order they were added, together
// covering every vertex once.
TEST_F(UiBatchTest, ShapesAndTextAreDrawnInRunsInTheirOrder) {
    engine::Image card;
    engine::Text name;
    engine::UiElement cardEl = Element({0, 0, 200, 100});
    cardEl.image = &card;
    engine::UiElement nameEl = LabelElement(name, "Kick", 24, {0, 0, 200, 100});
    nameEl.color = Color(0.1f, 0.1f, 0.1f);
    engine::UiElement blank = nameEl;
    engine::Text empty;
    blank.label = &empty;

    UiBatch b(*font);
    b.Add({cardEl, nameEl, blank, cardEl, cardEl, nameEl}, 0, nullptr);
    std::vector<bool> kinds;
    uint32_t next = 0;
    for (const UiRun& run : b.runs()) {
        EXPECT_EQ(run.first, next);
        EXPECT_GT(run.count, 0u);
        next += run.count;
        kinds.push_back(run.textured);
        const engine::Vec2 white = font->whiteUV();
        for (uint32_t i = run.first; i < run.first + run.count; ++i) {
            const UiVertex& v = b.vertices()[i];
            EXPECT_EQ(v.u == white.x && v.v == white.y, !run.textured) << "vertex " << i;
        }
    }
    EXPECT_EQ(next, b.vertices().size());
    EXPECT_EQ(kinds, (std::vector<bool>{false, true, false, true})) << "an empty label adds no run";

    // What covers no pixel of what was added since its kind's last run joins that run: a row of
    // cards with their names is two runs, and a card laid over a name still draws after it.
    auto at = [](engine::UiElement e, float x) {
        e.rect.x = x;
        return e;
    };
    UiBatch row(*font);
    row.Add({at(cardEl, 0), at(nameEl, 0), at(cardEl, 300), at(nameEl, 300), at(cardEl, 600), at(nameEl, 600)}, 0, nullptr);
    ASSERT_EQ(row.runs().size(), 2u);
    EXPECT_FALSE(row.runs()[0].textured);
    engine::UiElement over = at(cardEl, 300);
    over.color = Color(0.2f, 0.9f, 0.3f);
    row.AddElement(over, 0, nullptr);
    ASSERT_EQ(row.runs().size(), 3u);
    EXPECT_FALSE(row.runs()[2].textured) << "after the names it covers";
    EXPECT_NEAR(Extent(row, over.color).x, 300, 0.01f);
}

// Only a panel that paints every pixel of the screen at full alpha hides what is under it: a
// panel a little see-through (the mode screen's), a pixel short, or with rounded corners leaves
// some of the 3D view to see.
TEST_F(UiBatchTest, OnlyAnOpaquePanelOverTheWholeScreenHidesWhatIsUnder) {
    const Rect screen{0, 0, 540, 960};
    engine::Image plain, card;
    card.sprite = "Panel"; // drawn by code as a rounded card
    engine::Text hud;
    auto panel = [&](const Rect& r, float alpha, engine::Image& img) {
        engine::UiElement e = Element(r);
        e.image = &img;
        e.color = Color(0.07f, 0.08f, 0.12f, alpha);
        return e;
    };
    engine::UiElement label = LabelElement(hud, "Level 3", 30, {100, 800, 340, 80});
    struct Case {
        const char* what;
        std::vector<engine::UiElement> elements;
        bool hides;
    };
    const Case cases[] = {
        {"an opaque panel over the screen", {panel(screen, 1, plain)}, true},
        {"under a label and over one", {label, panel(screen, 1, plain), label}, true},
        {"the canvas's rounding, under a quarter pixel", {panel({-0.1f, 0.2f, 540.05f, 959.75f}, 1, plain)}, true},
        {"larger than the screen", {panel({-20, -20, 580, 1000}, 1, plain)}, true},
        {"97% opaque", {panel(screen, 0.97f, plain)}, false},
        {"a pixel short at the top", {panel({0, 0, 540, 959}, 1, plain)}, false},
        {"rounded corners", {panel(screen, 1, card)}, false},
        {"two halves", {panel({0, 0, 540, 480}, 1, plain), panel({0, 480, 540, 480}, 1, plain)}, false},
        {"nothing but a label", {label}, false},
    };
    UiBatch b(*font);
    for (const Case& c : cases) {
        b.Clear();
        b.Add(c.elements, 0, nullptr);
        EXPECT_EQ(b.CoversOpaquely(screen), c.hides) << c.what;
    }
    b.Clear();
    EXPECT_FALSE(b.CoversOpaquely(screen)) << "a new frame starts with nothing over the screen";
}

// Light text on a button gets a dark drop shadow under it, for contrast on bright colours.
TEST_F(UiBatchTest, LightTextHasADarkShadowAndDarkTextNone) {
    engine::Text t;
    engine::UiElement e = LabelElement(t, "Restart", 24, {0, 0, 200, 60});
    UiBatch light(*font);
    light.AddElement(e, 0, nullptr);
    e.color = Color(0.1f, 0.1f, 0.1f);
    UiBatch dark(*font);
    dark.AddElement(e, 0, nullptr);
    EXPECT_EQ(light.vertices().size(), 2 * dark.vertices().size());
    const UiVertex& shadow = light.vertices().front();
    EXPECT_LT(shadow.r + shadow.g + shadow.b, 0.5f);
}

} // namespace
