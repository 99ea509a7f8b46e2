// The humanoid's generated looks: a body skinned to the fifteen bones that stands where the
// colliders stand, and a head around the head's collider.
#include "platform/physanim/HumanoidLook.hpp"

#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::humanoid;

namespace {

// Built on first use and shared by the tests, which saves generating the mesh each time.
const Mesh& Body() {
    static const std::shared_ptr<Mesh> body = MakeBodyMesh();
    return *body;
}

// The body skinned to the standing pose: every physical bone at rest, unturned.
std::vector<Vec3> Standing(const Mesh& body) {
    // The right-hand factor applies first: the bind pose takes a vertex from the mesh into the
    // bone's space, and the rest placement then puts it where that bone stands.
    std::vector<Mat4> skin;
    for (int i = 0; i < kPhysicalBoneCount; ++i)
        skin.push_back(Mat4::TRS(PhysicalBoneRestPosition(i), Quat::Identity(), Vec3::One()) *
                       body.bindposes()[static_cast<size_t>(i)]);
    std::vector<Vec3> out;
    SkinVertices(body, skin, out);
    return out;
}

// Of the bones 0 to 14, numbers 0, 7 and 8 are on neither side's list; they form the middle of the
// body, 8 being the head.
bool IsLeft(int bone) { return bone == 1 || bone == 2 || bone == 3 || bone == 9 || bone == 10 || bone == 11; }
bool IsRight(int bone) { return bone == 4 || bone == 5 || bone == 6 || bone == 12 || bone == 13 || bone == 14; }

} // namespace

TEST(HumanoidLook, TheBodyIsSkinnedToTheFifteenBonesAndStandsOnItsFeet) {
    const Mesh& body = Body();
    ASSERT_TRUE(body.IsDrawable());
    ASSERT_TRUE(body.isSkinned());
    ASSERT_EQ(body.bindposes().size(), static_cast<size_t>(kPhysicalBoneCount));
    const std::vector<Vec3> standing = Standing(body);
    // Start values well outside a standing body, so the first vertex replaces both.
    float lowest = 10, highest = -10;
    int leftHand = 0;
    for (size_t v = 0; v < standing.size(); ++v) {
        lowest = std::min(lowest, standing[v].y);
        highest = std::max(highest, standing[v].y);
        const BoneWeight& w = body.boneWeights()[v];
        // Takes only vertices that follow bone 11 completely. Those blended with a neighbouring
        // bone could lie outside the hand's box without being wrong. The left side is negative x.
        if (w.bone[0] == 11 && w.weight[0] == 1.0f) {
            ++leftHand;
            // Made with the arms held out, the hand hangs at the left side when standing.
            EXPECT_GT(standing[v].x, -0.32f);
            EXPECT_LT(standing[v].x, -0.12f);
            EXPECT_GT(standing[v].y, 0.62f);
            EXPECT_LT(standing[v].y, 0.92f);
        }
    }
    // Without this count, a body with no such vertices would pass the box checks above without one
    // being made.
    EXPECT_GT(leftHand, 20);
    EXPECT_NEAR(lowest, 0.0f, 0.02f) << "the soles at the ground";
    EXPECT_GT(highest, PhysicalBoneRestPosition(8).y) << "the neck reaches into the head";
    EXPECT_LT(highest, PhysicalBoneRestPosition(8).y + 0.11f) << "and stays inside it";
}

TEST(HumanoidLook, NoLimbVertexFollowsBonesOfTheOtherSide) {
    const Mesh& body = Body();
    int crossed = 0;
    for (const BoneWeight& w : body.boneWeights()) {
        // Sorts a vertex by its first slot alone; one whose first bone is in the middle of the
        // body is passed over.
        if (!IsLeft(w.bone[0]) && !IsRight(w.bone[0])) continue; // the hips and chest may hold both (the crotch)
        bool left = false, right = false;
        for (int k = 0; k < BoneWeight::kSlots; ++k)
            if (w.weight[k] > 0) {
                // Slots without weight are left out, because the bone number in them has no effect
                // on the vertex.
                left |= IsLeft(w.bone[k]);
                right |= IsRight(w.bone[k]);
            }
        if (left && right) ++crossed;
    }
    EXPECT_EQ(crossed, 0) << "a hand never pulls at the other hand, a thigh at the other thigh";
}

TEST(HumanoidLook, TheHeadSitsAroundItsColliderAndTheShadowBodyHasTheSameBones) {
    auto head = MakeHeadMesh();
    ASSERT_TRUE(head->IsDrawable());
    EXPECT_FALSE(head->isSkinned());
    const Bounds b = head->bounds();
    // The mesh is made around its own origin, so its centre has to stay close to zero for the head
    // to sit on its collider.
    EXPECT_LT(b.center.Length(), 0.04f);
    // Half the head's height must lie between 1 and 1.4 collider radii: enough to cover the
    // sphere, but not so much that the visible head reaches far beyond what can be hit.
    EXPECT_GT(b.extents.y, PhysicalBone(8).radius);
    EXPECT_LT(b.extents.y, PhysicalBone(8).radius * 1.4f);

    // The shadow body must come out with fewer than half the vertices, yet keep the same number of
    // bind poses, so that one list of bone matrices fits both.
    auto shadow = MakeBodyMesh(kShadowCell);
    ASSERT_TRUE(shadow->isSkinned());
    EXPECT_EQ(shadow->bindposes().size(), Body().bindposes().size());
    EXPECT_LT(shadow->vertexCount(), Body().vertexCount() / 2);
}
