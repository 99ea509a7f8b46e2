// The ribbon a line is drawn as: its width and colour from start to end, turned to the eye, and a
// band that keeps its width around bends.

#include "platform/render/LineRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// The band's width at vertex pair k of a straight or bent strip: the distance between the two
// corners made for point k.
float WidthAt(const std::vector<RibbonVertex>& tris, size_t k) {
    // Quad k-1 -> k holds (prevA, prevB, a, prevB, b, a): a and b of point k are at 2 and 4.
    const size_t quad = k == 0 ? 0 : k - 1;
    const Vec3 a = k == 0 ? tris[quad * 6].position : tris[quad * 6 + 2].position;
    const Vec3 b = k == 0 ? tris[quad * 6 + 1].position : tris[quad * 6 + 4].position;
    return Vec3::Distance(a, b);
}

TEST(LineRibbonTest, AStraightLineIsABandOfItsWidthFacingTheEye) {
    const std::vector<Vec3> points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    LineDraw style;
    style.startWidth = 0.2f;
    style.endWidth = 0.1f;
    style.startColor = Color::Red();
    style.endColor = Color::Blue();
    std::vector<RibbonVertex> tris;
    BuildLineRibbon(points, style, {1, 0, -5}, tris);
    ASSERT_EQ(tris.size(), 12u) << "two quads";
    EXPECT_NEAR(WidthAt(tris, 0), 0.2f, 1e-5f);
    EXPECT_NEAR(WidthAt(tris, 1), 0.15f, 1e-5f);
    EXPECT_NEAR(WidthAt(tris, 2), 0.1f, 1e-5f);
    for (const RibbonVertex& v : tris) EXPECT_NEAR(v.position.z, 0, 1e-5f) << "the band lies across the view";
    EXPECT_EQ(tris[0].color, Color::Red());
    EXPECT_EQ(tris[10].color, Color::Blue());
}

TEST(LineRibbonTest, ABendKeepsTheBandsWidthAndFewerThanTwoPointsDrawNothing) {
    // A right angle seen from straight above: each leg keeps its width through the corner.
    const std::vector<Vec3> corner{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    LineDraw style;
    style.startWidth = style.endWidth = 0.2f;
    std::vector<RibbonVertex> tris;
    BuildLineRibbon(corner, style, {1, 10, 0}, tris);
    ASSERT_EQ(tris.size(), 12u);
    EXPECT_NEAR(WidthAt(tris, 1), 0.2f * std::sqrt(2.0f), 1e-4f) << "mitred";
    // The corner's outer vertex lies 0.1 outside both legs.
    const Vec3 a = tris[2].position, b = tris[4].position;
    const Vec3 outer = a.x > b.x ? a : b;
    EXPECT_NEAR(outer.x, 1.1f, 1e-4f);
    EXPECT_NEAR(outer.z, -0.1f, 1e-4f);

    tris.clear();
    BuildLineRibbon(std::vector<Vec3>{{0, 0, 0}}, style, {0, 0, -5}, tris);
    EXPECT_TRUE(tris.empty());
}

TEST(LineRibbonTest, ALoopClosesAndALineSeenEndOnStillHasWidth) {
    const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    LineDraw style;
    style.loop = true;
    std::vector<RibbonVertex> tris;
    BuildLineRibbon(square, style, {0.5f, 0.5f, -5}, tris);
    EXPECT_EQ(tris.size(), 24u) << "four sides";

    tris.clear();
    style.loop = false;
    BuildLineRibbon(std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}}, style, {0, 0, -5}, tris);
    ASSERT_EQ(tris.size(), 6u);
    EXPECT_NEAR(WidthAt(tris, 0), 0.1f, 1e-5f);
    for (const RibbonVertex& v : tris) EXPECT_TRUE(v.position.IsFinite());
}

} // namespace
