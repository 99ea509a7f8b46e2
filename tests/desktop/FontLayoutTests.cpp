/*
 * Lays out short strings with the shared default font and checks what comes back: glyph quads,
 * line count, width, height, line height and caret, in pixels with y growing upward. Other checks
 * cover failed loads, UTF-8 decoding and the glyph sizes baked into the atlas. The fixture's font
 * is one object for the whole suite, so sizes baked by one test are still there for the next, and
 * checks on the atlas have to hold in whatever order the tests run.
 */
#include "frontends/desktop/Font.hpp"

#include "desktop/SharedFont.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ragdoll::desktop;
using engine::Rect;
using engine::TextAnchor;

namespace {

struct FontTest : SharedFontTest {
    // Starts from an inverted box that the first quad replaces. With no glyphs the result is a
    // rectangle of negative size, so a caller makes sure there are glyphs first.
    static Rect Bounds(const TextLayout& l) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const GlyphQuad& q : l.glyphs) {
            x0 = std::min(x0, q.x0);
            y0 = std::min(y0, q.y0);
            x1 = std::max(x1, q.x1);
            y1 = std::max(y1, q.y1);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(FontTest, MissingOrBrokenFontFilesAreNamed) {
    std::string error;
    EXPECT_EQ(Font::Load("/no/such/font.ttf", error), nullptr);
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos) << error;
    // This path can be opened on a usual Linux machine, so the load gets past opening and has to
    // fail on the contents.
    EXPECT_EQ(Font::Load("/etc/hostname", error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

TEST_F(FontTest, AlignmentPlacesTheTextInTheBox) {
    const Rect box{100, 200, 400, 100};
    struct Case {
        TextAnchor anchor;
        int col, row; // 0 left/upper, 1 centre/middle, 2 right/lower
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2},
                          {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::MiddleLeft, 0, 1},   {TextAnchor::LowerCenter, 1, 2}};
    for (const Case& c : cases) {
        TextLayout l = font->Layout("LEVEL 1", box, 40, c.anchor);
        // Seven characters give six quads. This also guards Bounds against an empty layout.
        ASSERT_EQ(l.glyphs.size(), 6u) << "the space draws nothing";
        Rect b = Bounds(l);
        EXPECT_GE(b.x, box.x - 4);
        EXPECT_LE(b.xMax(), box.xMax() + 4);
        float cx = b.Center().x;
        if (c.col == 0) {
            EXPECT_NEAR(b.x, box.x, 6);
        }
        if (c.col == 1) {
            EXPECT_NEAR(cx, box.Center().x, 3);
        }
        if (c.col == 2) {
            EXPECT_NEAR(b.xMax(), box.xMax(), 6);
        }
        // Upper means the high y end: in this box, spanning 200 to 300, the top of the text lies
        // within one line height of 300.
        if (c.row == 0) {
            EXPECT_GT(b.yMax(), box.yMax() - l.lineHeight);
        }
        if (c.row == 1) {
            EXPECT_NEAR(b.Center().y, box.Center().y, l.lineHeight * 0.25f);
        }
        if (c.row == 2) {
            EXPECT_LT(b.y, box.y + l.lineHeight);
        }
    }
}

TEST_F(FontTest, WrapsAtSpacesAndBreaksAtNewlines) {
    TextLayout one = font->Layout("one two three", {0, 0, 1000, 100}, 20, TextAnchor::UpperLeft);
    EXPECT_EQ(one.lineCount, 1);
    // At 60 px wide no two of the words fit side by side, so each takes its own line.
    TextLayout wrapped = font->Layout("one two three", {0, 0, 60, 100}, 20, TextAnchor::UpperLeft);
    EXPECT_EQ(wrapped.lineCount, 3);
    EXPECT_LE(wrapped.width, 60.5f);
    EXPECT_NEAR(wrapped.height, wrapped.lineHeight * 3, 1e-3f);
    // The empty line between the two adjacent newlines counts too: a, b, nothing, c.
    TextLayout broken = font->Layout("a\nb\n\nc", {0, 0, 1000, 100}, 20, TextAnchor::UpperLeft);
    EXPECT_EQ(broken.lineCount, 4);
    // The last argument turns wrapping off, so the same narrow box now keeps one line.
    TextLayout unwrapped = font->Layout("one two three", {0, 0, 60, 100}, 20, TextAnchor::UpperLeft, false);
    EXPECT_EQ(unwrapped.lineCount, 1);
    // A word longer than the box stays whole on its own line.
    TextLayout longWord = font->Layout("supercalifragilistic", {0, 0, 30, 100}, 20, TextAnchor::UpperLeft);
    EXPECT_EQ(longWord.lineCount, 1);
}

TEST_F(FontTest, SizeScalesTheGlyphsAndTheCaretFollowsTheText) {
    TextLayout small = font->Layout("Kick", {0, 0, 1000, 200}, 20, TextAnchor::LowerLeft);
    TextLayout big = font->Layout("Kick", {0, 0, 1000, 200}, 60, TextAnchor::LowerLeft);
    EXPECT_NEAR(big.width / small.width, 3.0f, 0.15f);
    EXPECT_NEAR(big.lineHeight / small.lineHeight, 3.0f, 0.05f);
    // The box starts at x 0, so the caret's position can be compared directly with the text's
    // width.
    EXPECT_NEAR(small.caret.x, small.width, 2.0f);
    TextLayout empty = font->Layout("", {10, 0, 100, 50}, 20, TextAnchor::UpperLeft);
    EXPECT_TRUE(empty.glyphs.empty());
    // With no text the caret waits at the box's left edge, x 10.
    EXPECT_FLOAT_EQ(empty.caret.x, 10);
}

TEST_F(FontTest, Utf8AccentsDrawAndUnknownCharactersShowAQuestionMark) {
    // The accented letter's two bytes decode to one code point, while 0xFF, which is never valid
    // in UTF-8, becomes the replacement character U+FFFD.
    EXPECT_EQ(DecodeUtf8("né\xff"), (std::vector<char32_t>{U'n', U'\u00e9', 0xFFFD}));
    TextLayout accented = font->Layout("Café", {0, 0, 500, 50}, 20, TextAnchor::UpperLeft);
    EXPECT_EQ(accented.glyphs.size(), 4u);
    TextLayout unknown = font->Layout("\u2713", {0, 0, 500, 50}, 20, TextAnchor::UpperLeft);
    TextLayout question = font->Layout("?", {0, 0, 500, 50}, 20, TextAnchor::UpperLeft);
    ASSERT_EQ(unknown.glyphs.size(), 1u);
    // The same left texture coordinate at the same size means both quads show the same atlas
    // glyph.
    EXPECT_FLOAT_EQ(unknown.glyphs[0].u0, question.glyphs[0].u0);
}

} // namespace

namespace {

// Text is rasterised at the size it is shown, once per size: a label on a window twice the
// default size gets glyphs of its own, not the small ones stretched.
TEST_F(FontTest, GlyphsAreRasterisedAtTheSizeTheyAreShown) {
    // Exact comparison works because the expected sizes are whole numbers that a float holds
    // exactly.
    auto baked = [](float s) {
        std::vector<float> sizes = font->bakedSizes();
        return std::find(sizes.begin(), sizes.end(), s) != sizes.end();
    };
    const Rect box{0, 0, 800, 200};
    struct Case {
        // The baked size can differ from the shown one: 37 uses 38, 23.4 uses 23, and both 97 and
        // 400 use 96, so very large text is still enlarged.
        float shown, baked;
    } cases[] = {{29, 29}, {37, 38}, {48, 48}, {23.4f, 23}, {61, 62}, {97, 96}, {400, 96}};
    for (const Case& c : cases) {
        font->Layout("Kick", box, c.shown, TextAnchor::MiddleCenter);
        EXPECT_TRUE(baked(c.baked)) << c.shown << " px text";
    }
    // Read after the loop, which has already baked 38 for 37 px text. The next string brings
    // letters "Kick" lacks, so an unchanged version shows they were baked along with the size.
    const uint64_t version = font->atlasVersion();
    font->Layout("Kick again", box, 37, TextAnchor::MiddleCenter);
    EXPECT_EQ(font->atlasVersion(), version) << "a size already baked is not baked again";

    // The glyphs' quads are as large as their texels (2x oversampled below 29 px): no stretching.
    const TextLayout big = font->Layout("K", box, 48, TextAnchor::MiddleCenter);
    const GlyphQuad& k = big.glyphs.at(0);
    // Texture coordinates are fractions of the atlas, so its width turns their span into texels.
    const float texels = (k.u1 - k.u0) * static_cast<float>(font->atlasWidth());
    EXPECT_NEAR(k.x1 - k.x0, texels, 0.5f);
}

} // namespace
