// The cache of shared primitive shapes: equal descriptions share, and it does not grow without
// end while shapes come and go.

#include "platform/physics/detail/ShapeCache.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine::physics_detail {
namespace {

using Kind = PrimitiveShape::Kind;

TEST(ShapeCache, EqualDescriptionsShareOneShapeAndAnyDifferenceMakesAnother) {
    ShapeCache cache;
    const PrimitiveShape box{Kind::Box, btVector3(0.5f, 1, 0.5f), 0.04f};
    auto a = cache.Get(box);
    EXPECT_EQ(cache.Get(box), a);
    const PrimitiveShape others[] = {
        {Kind::Box, btVector3(0.5f, 1, 0.5f), 0.02f},     // margin
        {Kind::Box, btVector3(0.5f, 1.01f, 0.5f), 0.04f}, // size
        {Kind::CapsuleX, btVector3(0.5f, 1, 0), 0},       // kind
        {Kind::CapsuleY, btVector3(0.5f, 1, 0), 0},       {Kind::Sphere, btVector3(0.5f, 0, 0), 0},
    };
    std::vector<std::shared_ptr<btCollisionShape>> held;
    for (const PrimitiveShape& o : others) {
        held.push_back(cache.Get(o));
        EXPECT_NE(held.back(), a);
    }
    for (size_t i = 0; i < held.size(); ++i)
        for (size_t j = i + 1; j < held.size(); ++j) EXPECT_NE(held[i], held[j]);
    // What Bullet sees is what was asked for.
    btVector3 lo, hi;
    held[3]->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_NEAR(hi.y(), 1.0f, 1e-5f); // half the cylinder plus the radius
    EXPECT_NEAR(hi.x(), 0.5f, 1e-5f);
}

TEST(ShapeCache, ShapesNobodyHoldsAreFreedAndTheirEntriesSwept) {
    ShapeCache cache;
    std::weak_ptr<btCollisionShape> first = cache.Get({Kind::Sphere, btVector3(1, 0, 0), 0});
    EXPECT_TRUE(first.expired());
    // A sphere that grows every frame: one size at a time is alive.
    std::shared_ptr<btCollisionShape> current;
    for (int i = 1; i <= 1000; ++i) current = cache.Get({Kind::Sphere, btVector3(1 + 0.001f * static_cast<float>(i), 0, 0), 0});
    EXPECT_LT(cache.entryCount(), 130u);
    EXPECT_EQ(cache.Get({Kind::Sphere, btVector3(2, 0, 0), 0}), current);
}

TEST(ShapeCache, ASizeThatIsNotANumberGetsAShapeOfItsOwn) {
    ShapeCache cache;
    const PrimitiveShape bad{Kind::Box, btVector3(std::nanf(""), 1, 1), 0.04f};
    auto a = cache.Get(bad);
    auto b = cache.Get(bad);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.entryCount(), 0u);
}

} // namespace
} // namespace engine::physics_detail
