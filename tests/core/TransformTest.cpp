#include "platform/core/Core.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectSameRotation(Quat a, Quat b, float degrees = 0.05f) { EXPECT_LT(Quat::Angle(a, b), degrees); }

} // namespace

TEST(Transform, ChildWorldPoseComposesParentPose) {
    World world;
    GameObject& parent = world.CreateObject("p");
    parent.transform().SetPosition({1, 2, 3});
    parent.transform().SetRotation(Quat::Euler(0, 90, 0));
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = world.CreateObject("c", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 1});
    // +Z turned 90° about Y is +X, scaled by 2.
    ExpectNear(child.transform().position(), {3, 2, 3});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});
    parent.transform().SetPosition({0, 0, 0});
    ExpectNear(child.transform().position(), {2, 0, 0});
    ExpectNear(parent.transform().InverseTransformPoint(child.transform().position()), {0, 0, 1});
}

struct ReparentCase {
    bool worldPositionStays;
    Vec3 expectedWorld;
    Vec3 expectedLocal;
};

class Reparent : public ::testing::TestWithParam<ReparentCase> {};

TEST_P(Reparent, KeepsOrDropsTheWorldPoseAsAsked) {
    World world;
    GameObject& newParent = world.CreateObject("np");
    newParent.transform().SetPosition({10, 0, 0});
    newParent.transform().SetRotation(Quat::Euler(0, 0, 90));
    GameObject& obj = world.CreateObject("o");
    obj.transform().SetPosition({1, 1, 0});
    Quat before = obj.transform().rotation();
    obj.transform().SetParent(&newParent.transform(), GetParam().worldPositionStays);
    ExpectNear(obj.transform().position(), GetParam().expectedWorld);
    ExpectNear(obj.transform().localPosition(), GetParam().expectedLocal);
    if (GetParam().worldPositionStays) ExpectSameRotation(obj.transform().rotation(), before);
    else ExpectSameRotation(obj.transform().localRotation(), before);
}

// The new parent sits at (10,0,0) turned 90° about Z, which takes local +X to world +Y.
INSTANTIATE_TEST_SUITE_P(Transform, Reparent,
                         ::testing::Values(ReparentCase{true, {1, 1, 0}, {1, 9, 0}}, ReparentCase{false, {9, 1, 0}, {1, 1, 0}}));

TEST(Transform, ChildrenBySiblingIndexAndName) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& a = world.CreateObject("a", &root.transform());
    GameObject& b = world.CreateObject("b", &root.transform());
    GameObject& c = world.CreateObject("c", &b.transform());
    EXPECT_EQ(root.transform().childCount(), 2);
    EXPECT_EQ(root.transform().GetChild(1), &b.transform());
    EXPECT_EQ(root.transform().GetChild(2), nullptr);
    EXPECT_EQ(b.transform().GetSiblingIndex(), 1);
    b.transform().SetAsFirstSibling();
    EXPECT_EQ(root.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    EXPECT_EQ(root.transform().Find("b/c"), &c.transform());
    EXPECT_EQ(root.transform().Find("c"), nullptr);
    EXPECT_EQ(root.transform().FindDeep("c"), &c.transform());
    // A transform cannot become its own descendant's child.
    root.transform().SetParent(&c.transform());
    EXPECT_EQ(root.transform().parent(), nullptr);
}

TEST(Transform, ALargeFamilyKeepsItsOrderThroughMovesAndDepartures) {
    // More children than fit inside the transform, so the list moves to the heap on the way.
    World world;
    GameObject& root = world.CreateObject("root");
    std::vector<Transform*> kids;
    for (int i = 0; i < 9; ++i) kids.push_back(&world.CreateObject(std::to_string(i), &root.transform()).transform());
    auto order = [&] {
        std::string s;
        for (Transform* t : root.transform().children()) s += t->gameObject().name;
        return s;
    };
    EXPECT_EQ(order(), "012345678");
    kids[8]->SetAsFirstSibling();
    kids[0]->SetSiblingIndex(4);
    EXPECT_EQ(order(), "812304567");
    EXPECT_EQ(kids[0]->GetSiblingIndex(), 4);
    kids[3]->SetParent(nullptr);
    world.DestroyImmediate(&kids[5]->gameObject());
    EXPECT_EQ(order(), "8120467");
    EXPECT_EQ(root.transform().childCount(), 7);
    EXPECT_EQ(root.transform().FindDeep("7"), kids[7]);
    // Moving the parent reaches every child, inline or not.
    root.transform().SetPosition({0, 5, 0});
    for (Transform* t : root.transform().children()) EXPECT_FLOAT_EQ(t->position().y, 5);
}

TEST(Transform, EveryChildFollowsItsParentAsTheFamilyGrowsAndShrinks) {
    // A parent's only child is kept apart from its list: it must always be the one there is.
    World world;
    Transform& parent = world.CreateObject("p").transform();
    Transform& a = world.CreateObject("a", &parent).transform();
    Transform& b = world.CreateObject("b").transform();
    Transform& c = world.CreateObject("c").transform();
    float x = 0;
    // Moves the parent after every child's pose was read (the children clean), then checks
    // that each child below it moved along.
    auto movesAlong = [&](std::initializer_list<Transform*> children) {
        for (Transform* t : children) (void)t->position();
        parent.SetPosition({++x, 0, 0});
        for (Transform* t : children) EXPECT_FLOAT_EQ(t->position().x, x) << t->gameObject().name;
    };
    movesAlong({&a});
    b.SetParent(&parent, false);
    movesAlong({&a, &b});
    a.SetParent(nullptr); // the first leaves: b is the only one
    movesAlong({&b});
    c.SetParent(&parent, false);
    c.SetAsFirstSibling();
    movesAlong({&b, &c});
    world.DestroyImmediate(&b.gameObject());
    movesAlong({&c});
    c.SetParent(nullptr);
    (void)parent.position();
    parent.SetPosition({0, 1, 0}); // no child left to mark
    EXPECT_FLOAT_EQ(parent.position().y, 1);
}

TEST(Transform, AScaleOfOneAndOtherScalesComposeAsSet) {
    World world;
    Transform& parent = world.CreateObject("p").transform();
    Transform& child = world.CreateObject("c", &parent).transform();
    child.SetLocalPosition({1, 0, 0});
    parent.SetLocalScale({2, 3, 4});
    ExpectNear(child.lossyScale(), {2, 3, 4});
    child.SetLocalScale({0.5f, 1, 1});
    ExpectNear(child.lossyScale(), {1, 3, 4});
    child.SetLocalScale(Vec3::One());
    ExpectNear(child.lossyScale(), {2, 3, 4});
    parent.SetLocalScale(Vec3::One());
    ExpectNear(child.lossyScale(), Vec3::One());
    ExpectNear(child.position(), {1, 0, 0});
    // Kept through a reparent that keeps the world pose, and through a copy.
    parent.SetLocalScale({2, 2, 2});
    child.SetParent(nullptr);
    ExpectNear(child.localScale(), {2, 2, 2});
    GameObject& copy = *world.Instantiate(child.gameObject());
    ExpectNear(copy.transform().lossyScale(), {2, 2, 2});
    copy.transform().SetPositionAndRotation({0, 0, 0}, Quat::Identity());
    ExpectNear(copy.transform().lossyScale(), {2, 2, 2});
}

TEST(Transform, ReparentingUnderAnInactiveParentDeactivates) {
    World world;
    GameObject& off = world.CreateObject("off");
    off.SetActive(false);
    GameObject& obj = world.CreateObject("obj");
    EXPECT_TRUE(obj.activeInHierarchy());
    obj.transform().SetParent(&off.transform());
    EXPECT_FALSE(obj.activeInHierarchy());
    obj.transform().SetParent(nullptr);
    EXPECT_TRUE(obj.activeInHierarchy());
    EXPECT_EQ(world.roots().back(), &obj);
}

TEST(Transform, ComponentQueriesSearchSelfParentsAndChildren) {
    struct Marker : Component {};
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& mid = world.CreateObject("mid", &root.transform());
    GameObject& leaf = world.CreateObject("leaf", &mid.transform());
    auto& rootMarker = root.AddComponent<Marker>();
    auto& leafMarker = leaf.AddComponent<Marker>();
    EXPECT_EQ(mid.GetComponentInParent<Marker>(), &rootMarker);
    EXPECT_EQ(leaf.GetComponentInParent<Marker>(), &leafMarker);
    EXPECT_EQ(mid.GetComponentInChildren<Marker>(), &leafMarker);
    leaf.SetActive(false);
    EXPECT_EQ(mid.GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(mid.GetComponentInChildren<Marker>(true), &leafMarker);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>(true).size(), 2u);
}

TEST(Transform, ChangeVersionGrowsWhenAnAncestorMoves) {
    World world;
    GameObject& p = world.CreateObject("p");
    GameObject& c = world.CreateObject("c", &p.transform());
    uint32_t v = c.transform().changeVersion();
    p.transform().SetPosition({0, 1, 0});
    EXPECT_GT(c.transform().changeVersion(), v);
}

// Marking stops at a child that is already dirty, so a grandchild that was never read since
// must still see every later move above it, and a move of a clean middle link too.
TEST(Transform, ChangeVersionSeesRepeatedMovesAboveAnUnreadSubtree) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& mid = world.CreateObject("mid", &root.transform());
    GameObject& leaf = world.CreateObject("leaf", &mid.transform());
    GameObject& sibling = world.CreateObject("sibling", &root.transform());
    uint32_t seen = leaf.transform().changeVersion();
    for (int i = 1; i <= 3; ++i) {
        root.transform().SetPosition({0, float(i), 0});
        uint32_t now = leaf.transform().changeVersion();
        EXPECT_NE(now, seen) << "move " << i;
        seen = now;
    }
    ExpectNear(leaf.transform().position(), {0, 3, 0});
    // Everything clean now; a pose set directly on the middle link reaches the leaf.
    mid.transform().SetPositionAndRotation({1, 0, 0}, Quat::Identity());
    EXPECT_NE(leaf.transform().changeVersion(), seen);
    seen = leaf.transform().changeVersion();
    EXPECT_EQ(leaf.transform().changeVersion(), seen) << "reading alone changes nothing";
    // A move of a sibling branch leaves the leaf's version alone.
    sibling.transform().SetLocalPosition({5, 0, 0});
    EXPECT_EQ(leaf.transform().changeVersion(), seen);
    ExpectNear(leaf.transform().position(), {1, 0, 0});
}

TEST(Transform, AWorldRotationDeepInAHierarchyStaysUnitAndExact) {
    // World rotations are products of the normalised locals above them, not renormalised:
    // rounding may grow with depth, and must stay far below anything visible.
    World world;
    Transform* t = &world.CreateObject("0").transform();
    Quat expected = Quat::Identity();
    for (int i = 1; i < 60; ++i) {
        Transform& child = world.CreateObject(std::to_string(i), t).transform();
        const Quat local = Quat::Euler(17.0f * static_cast<float>(i), 29.0f, -11.0f * static_cast<float>(i));
        child.SetLocalRotation(local);
        expected = (expected * local).Normalized();
        t = &child;
    }
    const Quat q = t->rotation();
    EXPECT_NEAR(Quat::Dot(q, q), 1.0f, 1e-5f);
    EXPECT_LT(Quat::Angle(q, expected), 0.01f);
    // Taking the deep transform out of the hierarchy keeps that rotation, normalised.
    t->SetParent(nullptr);
    EXPECT_NEAR(Quat::Dot(t->localRotation(), t->localRotation()), 1.0f, 1e-6f);
    EXPECT_LT(Quat::Angle(t->localRotation(), expected), 0.01f);
}
